/*
 * Draws the gradient add button and drives its press and hover effects. AddButtonEffect, the drop
 * shadow installed as the button's graphics effect, widens its bounds by the focus ring's reach
 * and draws the ring after the shadow and button, so both can extend outside the widget. The hover
 * value reaches updateShadow through hoverStep and sets the shadow's blur, offset and colour. The
 * pressed and released signals run m_press from the current scale to kPressedScale or 1.
 * paintEvent then scales the body around its centre by that value.
 */
#include "home/add_button.h"

#include "i18n/i18n.h"
#include "kit/focus_ring.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

constexpr int kPaddingX = 20;
constexpr int kPaddingY = 12;
constexpr qreal kPlusSize = 10;
constexpr qreal kPlusGap = 10;
// The shadow at rest and under the pointer.
constexpr qreal kBlurRest = 14;
// The shadow eases between these values with the hover value. Halfway (t = 0.5) it has blur 20 and
// offset 5.
constexpr qreal kBlurHover = 26;
constexpr qreal kOffsetRest = 3;
constexpr qreal kOffsetHover = 7;

} // namespace

// The drop shadow, and the focus ring around the button's edge; both lie outside the button.
class AddButtonEffect : public QGraphicsDropShadowEffect {
public:
    explicit AddButtonEffect(AddButton* button)
        : QGraphicsDropShadowEffect(button)
        , m_button(button) {}

    // Without the ring's reach, the ring would be clipped wherever the shadow does not extend,
    // such as the top edge, since the offset pushes the shadow down.
    QRectF boundingRectFor(const QRectF& rect) const override {
        const qreal reach = theme::focusRingReach;
        return QGraphicsDropShadowEffect::boundingRectFor(rect).united(
            rect.adjusted(-reach, -reach, reach, reach));
    }

protected:
    void draw(QPainter* painter) override {
        // The shadow and button are drawn first, and the ring goes on top.
        QGraphicsDropShadowEffect::draw(painter);
        if (!m_button->showsFocusRing())
            return;
        // The source's box in the painter's coordinates; the button's own rect is its origin.
        const QPointF at = sourceBoundingRect(Qt::LogicalCoordinates).topLeft();
        paintFocusRing(*painter, m_button->bodyRect().translated(at), m_button->bodyRadius(),
                       m_button->ringBounds().translated(at));
    }

private:
    AddButton* m_button;
};

AddButton::AddButton(QWidget* parent)
    : HoverButton(parent)
    , m_shadow(new AddButtonEffect(this)) {
    setFont(theme::uiFont(theme::bodyFontSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setGraphicsEffect(m_shadow);
    m_press.setDuration(theme::pressDuration);
    m_press.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        update();
    });
    // pressTo starts from the current scale, so releasing mid-shrink turns the animation back
    // smoothly.
    connect(this, &QAbstractButton::pressed, this, [this] { pressTo(kPressedScale); });
    // Released over the button or beside it (a cancelled press) alike.
    connect(this, &QAbstractButton::released, this, [this] { pressTo(1.0); });
    retranslate();
    // Sets the resting shadow before any hover has happened.
    updateShadow();
}

void AddButton::retranslate() {
    setText(I18n::t(QStringLiteral("hero.addNewTask")));
    setAccessibleName(text());
    setFont(theme::uiFont(theme::bodyFontSize, QFont::DemiBold));
    // sizeHint depends on the text's width, so the layout is asked again.
    updateGeometry();
}

void AddButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    HoverButton::changeEvent(event);
}

void AddButton::pressTo(qreal scale) {
    m_press.stop();
    m_press.setStartValue(m_scale);
    m_press.setEndValue(scale);
    m_press.start();
}

qreal AddButton::shadowBlur() const {
    return m_shadow->blurRadius();
}

QColor AddButton::shadowColour() const {
    return m_shadow->color();
}

void AddButton::updateShadow() {
    const qreal t = hoverProgress();
    m_shadow->setBlurRadius(kBlurRest + (kBlurHover - kBlurRest) * t);
    m_shadow->setOffset(0, kOffsetRest + (kOffsetHover - kOffsetRest) * t);
    m_shadow->setColor(mixColour(theme::primaryShadow, theme::primaryShadowHover, t));
}

QSize AddButton::sizeHint() const {
    const QFontMetrics fm(font());
    // With text 80 px wide: 80 + 10 + 10 + 2 × 20 = 140 px across.
    return {int(fm.horizontalAdvance(text()) + kPlusSize + kPlusGap) + 2 * kPaddingX,
            fm.height() + 2 * kPaddingY};
}

QRectF AddButton::ringBounds() const {
    const qreal reach = theme::focusRingReach;
    return QRectF(rect()).adjusted(-reach, -reach, reach, reach);
}

qreal AddButton::bodyRadius() const {
    return theme::tileRadius;
}

void AddButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    p.save();
    // Scaling about the centre shrinks the body evenly. A 200-px body at 0.97 becomes 194 px,
    // losing 3 px on each side.
    p.translate(body.center());
    p.scale(m_scale, m_scale);
    p.translate(-body.center());
    QPainterPath path;
    path.addRoundedRect(body, bodyRadius(), bodyRadius());
    QLinearGradient g(body.topLeft(), body.bottomRight());
    g.setColorAt(0, theme::primaryGradientStart);
    g.setColorAt(1, theme::primaryGradientEnd);
    p.fillPath(path, g);
    const QFontMetricsF fm(font());
    const qreal contentWidth = kPlusSize + kPlusGap + fm.horizontalAdvance(text());
    // The plus and the text are centred together as one group.
    const qreal left = body.center().x() - contentWidth / 2;
    const QPointF plus(left + kPlusSize / 2, body.center().y());
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(plus - QPointF(kPlusSize / 2, 0), plus + QPointF(kPlusSize / 2, 0));
    p.drawLine(plus - QPointF(0, kPlusSize / 2), plus + QPointF(0, kPlusSize / 2));
    p.setFont(font());
    p.drawText(QRectF(left + kPlusSize + kPlusGap, body.top(), body.width(), body.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    p.restore();
}

} // namespace plodwise
