#include "home/lang_pill.h"

#include "i18n/i18n.h"
#include "kit/overlay_host.h"
#include "kit/panel.h"
#include "state/app_state.h"
#include "theme/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plodwise {
namespace {

constexpr int kMenuMinWidth = 96;
constexpr int kMenuGap = 6;
constexpr int kRowHeight = 34;

// One language of the menu.
class LangOption : public QWidget {
public:
    LangOption(const QString& code, bool current, std::function<void()> choose, QWidget* parent)
        : QWidget(parent)
        , m_code(code)
        , m_current(current)
        , m_choose(std::move(choose)) {
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(I18n::nativeName(code));
    }

protected:
    void enterEvent(QEnterEvent*) override {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hovered = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_choose();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_current || m_hovered) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
            p.fillPath(path, theme::selectedFill);
        }
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(m_current ? QFont::Bold : QFont::Normal);
        p.setFont(f);
        p.setPen(m_current ? theme::textPrimary : theme::textSecondary);
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   I18n::nativeName(m_code));
    }

private:
    QString m_code;
    bool m_current;
    bool m_hovered = false;
    std::function<void()> m_choose;
};

// The six languages, the current one marked.
class LangMenu : public QWidget {
public:
    LangMenu(AppState& app, std::function<void()> closeMenu) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(0);
        const QString current = app.locale().code();
        for (const QString& code : I18n::supportedCodes()) {
            layout->addWidget(new LangOption(
                code, code == current,
                [&app, code, closeMenu] {
                    app.locale().set(code);
                    closeMenu();
                },
                this));
        }
        setMinimumWidth(kMenuMinWidth + 40);
        setAccessibleName(QStringLiteral("Languages"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintPanel(p, rect(), 12);
    }
};

} // namespace

LangPill::LangPill(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Language"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&app.locale(), &LocaleController::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QSize LangPill::sizeHint() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    const int label = QFontMetrics(f).horizontalAdvance(I18n::shortLabel(m_app.locale().code()));
    return {30 + label + 14, 32};
}

void LangPill::open() {
    close();
    OverlayHost* host = OverlayHost::of(this);
    // Centred under the pill, a little below it.
    const QPoint anchor = mapTo(window(), QPoint(width() / 2, height() + kMenuGap));
    const QPoint at = host->mapFrom(window(), anchor);
    auto* menu = new LangMenu(m_app, [this] { close(); });
    m_menu = host->addLayer(menu, LayerOptions::popover([at](QSize, QWidget* content) {
                                const QSize size =
                                    content->sizeHint().expandedTo(content->minimumSize());
                                return QRect(QPoint(at.x() - size.width() / 2, at.y()), size);
                            }));
}

void LangPill::close() {
    m_menu.close();
}

void LangPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, m_hovered ? theme::selectedFill : theme::raisedSurface);
    p.setPen(QPen(m_hovered ? theme::hoverOutline : theme::cardOutline, 1));
    p.drawPath(path);
    // Globe.
    const QRectF globe(12, height() / 2.0 - 7, 14, 14);
    p.setPen(QPen(theme::textTertiary, 1.4));
    p.drawEllipse(globe);
    p.drawEllipse(globe.adjusted(3.5, 0, -3.5, 0));
    p.drawLine(QPointF(globe.left(), globe.center().y()),
               QPointF(globe.right(), globe.center().y()));
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(theme::textSecondary);
    p.drawText(QRectF(30, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft,
               I18n::shortLabel(m_app.locale().code()));
}

void LangPill::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void LangPill::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void LangPill::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        open();
}

void LangPill::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
        open();
    else if (e->key() == Qt::Key_Escape && isOpen())
        close();
    else
        QWidget::keyPressEvent(e);
}

} // namespace plodwise
