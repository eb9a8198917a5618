/*
 * Draws a pill-shaped button with a globe icon and the current locale's short label, and on click
 * opens a popover menu with one row per supported locale code. The pill anchors the menu centred
 * under its body, converted into the overlay host's coordinates. Choosing a row sets the locale
 * and closes the menu through the pill; the locale's changed signal then relabels and resizes the
 * pill. The layer handle in m_menu decides whether the pill paints as lit, and the destructor
 * closes it.
 */
#include "home/lang_pill.h"

#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/menu_panel.h"
#include "state/app_state.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

// Horizontal layout of the pill in pixels: left padding, globe, gap, label, right padding, summed
// by sizeHint.
constexpr int kGlobeSize = 14;
constexpr int kPadLeft = 12;
constexpr int kLabelGap = 6;
constexpr int kPadRight = 14;
// Menu rows inset their highlight from the row's edges, and their text is padded further in from
// the row's sides.
constexpr int kOptionInsetX = 4;
constexpr int kOptionInsetY = 2;
constexpr int kOptionTextPad = 16;

// One language of the menu, its name in its own language and script.
class LangOption : public HoverButton {
public:
    LangOption(const QString& code, bool current, QWidget* parent)
        : HoverButton(parent)
        , m_code(code)
        , m_current(current) {
        // The font is chosen for this row's own code so each native name is drawn in a face for
        // its script, bold for the current locale.
        markAsMenuItem(this);
        setFixedHeight(theme::langOptionHeight);
        setText(I18n::nativeName(code));
        setAccessibleName(text());
        setFont(
            theme::uiFontFor(code, theme::smallFontSize, current ? QFont::Bold : QFont::Normal));
    }

    const QString& code() const { return m_code; }
    // Width is the name's advance plus text padding and highlight inset on both sides; the height
    // is fixed.
    QSize sizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * kOptionTextPad +
                    2 * kOptionInsetX,
                theme::langOptionHeight};
    }

protected:
    QRectF bodyRect() const override {
        return QRectF(rect()).adjusted(kOptionInsetX, kOptionInsetY, -kOptionInsetX,
                                       -kOptionInsetY);
    }
    qreal bodyRadius() const override { return theme::highlightRadius; }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The current row is always fully lit; the others follow hover progress from 0 to 1, and
        // at 0 no fill is drawn.
        const qreal lit = m_current ? 1.0 : hoverProgress();
        if (lit > 0) {
            QPainterPath path;
            path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
            p.fillPath(path, mixColour(Qt::transparent, theme::selectedFill, lit));
        }
        p.setFont(font());
        p.setPen(m_current ? theme::textPrimary : theme::textSecondary);
        p.drawText(rect().adjusted(kOptionTextPad, 0, -kOptionTextPad, 0),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
        paintFocusRing(p);
    }

private:
    QString m_code;
    bool m_current;
};

// The six languages, the current one marked.
class LangMenu : public MenuPanel {
public:
    LangMenu(AppState& app, const std::function<void()>& closeMenu) {
        const QString current = app.locale().code();
        for (const QString& code : I18n::supportedCodes()) {
            auto* option = new LangOption(code, code == current, this);
            // The code is captured by value so each row sets its own locale; closeMenu closes the
            // layer through the pill.
            connect(option, &QAbstractButton::clicked, this, [&app, code, closeMenu] {
                app.locale().set(code);
                closeMenu();
            });
            addRow(option);
            // If the current code is not among the supported codes, m_current stays null.
            if (code == current)
                m_current = option;
        }
        setMinimumWidth(theme::langMenuMinWidth);
        setAccessibleName(I18n::t(QStringLiteral("topbar.language")));
    }

    // Falls back to the first row when no row matched the current code; used as the menu's initial
    // focus.
    QWidget* currentOption() const { return m_current ? m_current : rows().front(); }

private:
    LangOption* m_current = nullptr;
};

} // namespace

LangPill::LangPill(AppState& app, QWidget* parent)
    : HoverButton(parent)
    , m_app(app) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &LangPill::open);
    // The label's width changes with the locale, so the layout is asked to read sizeHint again.
    connect(&app.locale(), &LocaleController::changed, this, [this] {
        retranslate();
        updateGeometry();
    });
    retranslate();
}

void LangPill::retranslate() {
    setText(I18n::shortLabel(m_app.locale().code()));
    setAccessibleName(I18n::t(QStringLiteral("topbar.language")));
    setAccessibleDescription(I18n::nativeName(m_app.locale().code()));
    setFont(theme::uiFont(theme::pillFontSize, QFont::DemiBold));
    update();
}

void LangPill::changeEvent(QEvent* event) {
    // A LanguageChange event relabels the pill too, on top of the locale controller's signal.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    HoverButton::changeEvent(event);
}

QSize LangPill::sizeHint() const {
    const int label = QFontMetrics(font()).horizontalAdvance(text());
    // The focus ring reaches outside the body, so the hint adds that reach on every side and
    // bodyRect takes it back off.
    const int reach = theme::focusRingReach;
    return {kPadLeft + kGlobeSize + kLabelGap + label + kPadRight + 2 * reach,
            theme::langPillHeight + 2 * reach};
}

QRectF LangPill::bodyRect() const {
    const qreal reach = theme::focusRingReach;
    return QRectF(rect()).adjusted(reach, reach, -reach, -reach);
}

qreal LangPill::bodyRadius() const {
    // Half the height gives fully round ends.
    return bodyRect().height() / 2;
}

void LangPill::open() {
    // Closing first means a second open never leaves two menus stacked.
    close();
    OverlayHost* host = OverlayHost::of(this);
    // Centred under the pill's body, a little below it.
    const QRectF body = bodyRect();
    // The anchor is the body's bottom centre pushed down by the menu gap, mapped into window
    // coordinates and then into the host's.
    const QPoint anchor = mapTo(window(), QPointF(body.center().x(), body.bottom()).toPoint() +
                                              QPoint(0, theme::langMenuGap));
    const QPoint at = host->mapFrom(window(), anchor);
    auto* menu = new LangMenu(m_app, [this] { close(); });
    LayerOptions options = LayerOptions::popover([at](QSize, QWidget* content) {
        const QSize size = content->sizeHint().expandedTo(content->minimumSize());
        // The offered size is ignored: the menu takes its size hint, at least its minimum size,
        // and is centred on the anchor; for a width of 160 at x 300 its left edge is 220.
        return QRect(QPoint(at.x() - size.width() / 2, at.y()), size);
    });
    options.initialFocus = menu->currentOption();
    // The guarded pointer skips the repaint if the pill has already been destroyed when the layer
    // closes.
    options.onClosed = [self = QPointer<LangPill>(this)] {
        if (self)
            self->update();
    };
    m_menu = host->addLayer(menu, options);
    update();
}

void LangPill::close() {
    m_menu.close();
}

void LangPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // While the menu is open the pill stays fully lit regardless of hover.
    const qreal lit = isOpen() ? 1.0 : hoverProgress();
    const QRectF body = bodyRect();
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres.
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    p.fillPath(path, mixColour(theme::raisedSurface, theme::selectedFill, lit));
    p.setPen(QPen(mixColour(theme::cardOutline, theme::hoverOutline, lit), 1));
    p.drawPath(path);
    const qreal x = body.left() + kPadLeft;
    StrokeIcon(icons::language, kGlobeSize, theme::textTertiary)
        .paint(p, QPointF(x, std::round(body.center().y() - kGlobeSize / 2.0)));
    p.setFont(font());
    p.setPen(theme::textSecondary);
    // The label starts after the globe and its gap.
    p.drawText(QRectF(x + kGlobeSize + kLabelGap, body.top(), body.width(), body.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(p);
}

} // namespace plodwise
