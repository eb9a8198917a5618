#include "shell/title_bar.h"

#include "theme/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace plodwise {
namespace {

constexpr int kMenuWidth = 42;
constexpr int kButtonWidth = 44;
constexpr int kIconSize = 15;

// The usual red of a window's close button under the pointer.
const QColor kCloseHover(0xe8, 0x11, 0x23);

} // namespace

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(kHeight);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Title bar"));
}

void TitleBar::setMaximized(bool maximized) {
    if (m_maximized == maximized)
        return;
    m_maximized = maximized;
    update();
}

QRect TitleBar::rectOf(Part part) const {
    const int w = width();
    switch (part) {
    case Part::menu:
        return {0, 0, kMenuWidth, kHeight};
    case Part::minimize:
        return {w - 3 * kButtonWidth, 0, kButtonWidth, kHeight};
    case Part::maximize:
        return {w - 2 * kButtonWidth, 0, kButtonWidth, kHeight};
    case Part::close:
        return {w - kButtonWidth, 0, kButtonWidth, kHeight};
    case Part::move:
        return {kMenuWidth, 0, w - kMenuWidth - 3 * kButtonWidth, kHeight};
    case Part::none:
        break;
    }
    return {};
}

TitleBar::Part TitleBar::partAt(QPoint pos) const {
    for (Part p : {Part::menu, Part::minimize, Part::maximize, Part::close, Part::move}) {
        if (rectOf(p).contains(pos))
            return p;
    }
    return Part::none;
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme::pageBackground);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::raisedSurface);

    const auto iconPen = [&](Part part) {
        const bool hot = m_hovered == part;
        QColor colour = hot ? Qt::white : theme::textTertiary;
        if (part == Part::menu && !hot)
            colour = theme::textTertiary;
        return QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    for (Part part : {Part::menu, Part::minimize, Part::maximize, Part::close}) {
        if (m_hovered == part) {
            QColor fill = part == Part::close  ? kCloseHover
                          : part == Part::menu ? QColor(255, 255, 255, 16)
                                               : theme::cardOutline;
            p.fillRect(rectOf(part), fill);
        }
    }

    const auto centred = [&](Part part) {
        const QRect r = rectOf(part);
        return QRectF(r.center().x() - kIconSize / 2.0 + 0.5,
                      r.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
    };
    // Menu: three lines.
    {
        p.setPen(iconPen(Part::menu));
        const QRectF r = centred(Part::menu).adjusted(1, 3, -1, -3);
        for (int i = 0; i < 3; ++i) {
            const qreal y = r.top() + i * r.height() / 2;
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
    }
    // Minimise: a bar.
    {
        p.setPen(iconPen(Part::minimize));
        const QRectF r = centred(Part::minimize);
        p.drawLine(QPointF(r.left() + 2, r.center().y()), QPointF(r.right() - 2, r.center().y()));
    }
    // Maximise: one square; restore: two.
    {
        p.setPen(iconPen(Part::maximize));
        const QRectF r = centred(Part::maximize).adjusted(2.5, 2.5, -2.5, -2.5);
        if (m_maximized) {
            p.drawRect(r.adjusted(0, 2.5, -2.5, 0));
            p.drawPolyline(
                QPolygonF({QPointF(r.left() + 2.5, r.top() + 2.5), QPointF(r.left() + 2.5, r.top()),
                           QPointF(r.right(), r.top()), QPointF(r.right(), r.bottom() - 2.5),
                           QPointF(r.right() - 2.5, r.bottom() - 2.5)}));
        } else {
            p.drawRect(r);
        }
    }
    // Close: a cross.
    {
        p.setPen(iconPen(Part::close));
        const QRectF r = centred(Part::close).adjusted(3, 3, -3, -3);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    const Part part = partAt(event->position().toPoint());
    if (part != m_hovered) {
        m_hovered = part;
        setCursor(part == Part::menu ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void TitleBar::leaveEvent(QEvent*) {
    m_hovered = Part::none;
    update();
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = partAt(event->position().toPoint());
    if (m_pressed == Part::move && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    const Part part = partAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || part != m_pressed)
        return;
    m_pressed = Part::none;
    switch (part) {
    case Part::menu:
        emit menuRequested(
            QRect(mapToGlobal(rectOf(Part::menu).topLeft()), rectOf(Part::menu).size()));
        break;
    case Part::minimize:
        emit minimizeRequested();
        break;
    case Part::maximize:
        emit maximizeToggled();
        break;
    case Part::close:
        emit closeRequested();
        break;
    default:
        break;
    }
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (partAt(event->position().toPoint()) == Part::move)
        emit maximizeToggled();
}

} // namespace plodwise
