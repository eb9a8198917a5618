/*
 * Builds the reminder toast: a card that slides in from the right while fading in, swings a bell
 * in a loop, and on close slides back out before emitting gone. The text is laid out once, in the
 * constructor, into at most two title lines and one body line. The static parts are painted into a
 * pixmap cache, so each frame of the swing redraws only the bell box. An auto-close timer runs
 * while the pointer is away from the card. showReminderToast puts the card in the window's overlay
 * host at the bottom right, offset by the slide. It relays the layer out on every slide step and
 * closes the layer once the card is gone.
 */
#include "reminders/reminder_card.h"

#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "kit/window_front.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <array>
#include <cmath>

namespace plodwise {
namespace {

using namespace theme;

// One eased swing between two angles in degrees, taking weight hundredths of the cycle.
struct SwingStep {
    qreal from;
    qreal to;
    qreal weight;
};

// Degrees; the weights are shares of the cycle and add up to 100.
constexpr std::array<SwingStep, 8> kCardSwing{{{0, 15, 6},
                                               {15, -12, 8},
                                               {-12, 9, 8},
                                               {9, -6, 8},
                                               {-6, 3, 8},
                                               {3, -1, 8},
                                               {-1, 0, 12},
                                               {0, 0, 42}}};

// How far right the card starts, as a share of its width.
constexpr qreal kSlideReach = 1.16;
// Where the bell hangs from: near its top, as a share of its half height above the centre.
constexpr qreal kBellPivot = 0.72;

// Built once and shared by every call of cardBellAngle.
const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

// A one-segment Bézier easing from (0, 0) to (1, 1) through the two control points.
QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return c;
}

// The message row: the whole row takes the tap and shows the focus ring; the card draws it.
class MessageButton : public HoverButton {
public:
    using HoverButton::HoverButton;
    qreal bodyRadius() const override { return highlightRadius; }

protected:
    // Draws only the focus ring; the card's cached pixmap supplies the row's look beneath this
    // button.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintFocusRing(p);
    }
};

} // namespace

qreal cardBellAngle(qreal cycleProgress) {
    // The position in hundredths walks the steps. For example, 0.1 gives 10, which is past the
    // first step (6) and 4 of 8 into the second. That is halfway under the symmetric ease, so 15 +
    // (-27) * 0.5 = 1.5 degrees.
    qreal at = std::clamp<qreal>(cycleProgress, 0, 1) * 100;
    // The last step holds at 0 for 42 hundredths, so the bell hangs still for almost half of each
    // cycle.
    for (const SwingStep& step : kCardSwing) {
        if (at <= step.weight)
            return step.from +
                   (step.to - step.from) * easeInOut().valueForProgress(at / step.weight);
        at -= step.weight;
    }
    return 0;
}

SlidePose cardSlidePose(qreal v) {
    // At v 0 the card sits 1.16 card widths to the right and is transparent; at v 1 it is in place
    // and opaque. For example, v 0.5 shifts it by 0.58 widths at opacity 0.5.
    return {(1 - v) * reminderCardWidth * kSlideReach, std::clamp<qreal>(v, 0, 1)};
}

ReminderCard::ReminderCard(const QString& title, const QString& body, ReminderCardTiming timing,
                           QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_body(body)
    , m_timing(timing) {
    // Only the width is fixed; the height comes from sizeHint, which follows the laid-out text.
    setFixedWidth(reminderCardWidth);
    setAttribute(Qt::WA_Hover);
    // Laid out once: the text and the width never change, and the bell's swing asks for the
    // geometry on every frame.
    m_lines = layOutText(reminderCardWidth - 2 * reminderCardPadding - reminderCardAccentWidth -
                         2 * reminderCardGapInside - reminderCardBellBox);
    setAccessibleName(title);
    setAccessibleDescription(body);

    IconButtonStyle closeStyle;
    closeStyle.icon = icons::cross;
    closeStyle.iconSize = menuIconSize - 4;
    closeStyle.iconColour = textTertiary;
    closeStyle.iconHot = textPrimary;
    closeStyle.fillHot = raisedSurface;
    closeStyle.radius = highlightRadius / 2;
    // resizeEvent places the close button at the right of the header.
    m_close = new IconButton(closeStyle, QSize(reminderCardClose, reminderCardClose), this);
    m_close->setAccessibleName(I18n::t(QStringLiteral("titlebar.close")));
    connect(m_close, &QAbstractButton::clicked, this, &ReminderCard::close);

    m_message = new MessageButton(this);
    // Read out as the title, then the body when there is one.
    m_message->setAccessibleName(body.isEmpty() ? title : title + QStringLiteral(", ") + body);
    connect(m_message, &QAbstractButton::clicked, this, &ReminderCard::tapped);

    m_fade = new QGraphicsOpacityEffect(this);
    // Starts invisible; the slide animation raises the opacity.
    m_fade->setOpacity(0);
    setGraphicsEffect(m_fade);

    connect(&m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_slide = v.toReal();
        const SlidePose pose = cardSlidePose(m_slide);
        m_fade->setOpacity(pose.opacity);
        // Drawn without the effect once in place: the swing then repaints only the card.
        m_fade->setEnabled(pose.opacity < 1);
        // Lets the host move the layer to the new shift.
        emit slideChanged();
    });
    // The same animation runs in and out; only an outward run, flagged by m_closing, ends in gone.
    connect(&m_slideAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            emit gone();
    });
    m_slideAnimation.setStartValue(0.0);
    m_slideAnimation.setEndValue(1.0);
    m_slideAnimation.setDuration(m_timing.slideInMs);
    m_slideAnimation.setEasingCurve(bezier(QPointF(0.2, 0.85), QPointF(0.2, 1.0)));
    // Starts at once, before the card is placed in a layer.
    m_slideAnimation.start();

    m_ring.setStartValue(0.0);
    m_ring.setEndValue(1.0);
    m_ring.setDuration(reminderCardSwingCycle);
    m_ring.setLoopCount(-1);
    // Each frame repaints only the bell box; everything else comes from the cache.
    connect(&m_ring, &QVariantAnimation::valueChanged, this, [this] { update(bellBoxRect()); });
    m_ring.start();

    m_autoClose.setSingleShot(true);
    connect(&m_autoClose, &QTimer::timeout, this, &ReminderCard::close);
    // The card closes itself after visibleMs unless the pointer is over it.
    m_autoClose.start(m_timing.visibleMs);
}

void ReminderCard::close() {
    // A second close, such as the timer firing during a slide-out, is ignored.
    if (m_closing)
        return;
    m_closing = true;
    m_autoClose.stop();
    // A hidden card skips the slide-out and reports gone at once.
    if (!isVisible()) {
        emit gone();
        return;
    }
    m_slideAnimation.stop();
    // Slides out from wherever the slide is now, so closing during the entry reverses smoothly
    // instead of jumping to fully shown.
    m_slideAnimation.setStartValue(m_slide);
    m_slideAnimation.setEndValue(0.0);
    m_slideAnimation.setDuration(m_timing.slideOutMs);
    // An ease-in: the card leaves slowly and speeds up at the end.
    m_slideAnimation.setEasingCurve(bezier(QPointF(0.42, 0), QPointF(1, 1)));
    m_slideAnimation.start();
}

ReminderCard::Lines ReminderCard::layOutText(int textWidth) const {
    Lines lines;
    lines.width = textWidth;
    const QFont titleFont = uiFont(bodyFontSize, QFont::DemiBold);
    QTextLayout layout(m_title, titleFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Title lines are taken one at a time at the text width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        // At most two title lines. Once one line is stored, the next line's start marks the rest
        // of the title, which is elided into a single line, and the loop stops.
        if (lines.title.size() == 1) {
            // The second line takes the rest, cut with an ellipsis.
            lines.title.append(QFontMetrics(titleFont).elidedText(
                m_title.mid(line.textStart()).simplified(), Qt::ElideRight, textWidth));
            break;
        }
        // Trimmed so that spaces at the wrap point are not drawn.
        lines.title.append(m_title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // The body is flattened to one line with its whitespace simplified, then elided to the width.
    if (!m_body.isEmpty())
        lines.body = QFontMetrics(uiFont(smallFontSize))
                         .elidedText(m_body.simplified(), Qt::ElideRight, textWidth);
    // For example, two title lines of 18 px and a body line of 15 px give 2 * 18 + 15 + 2 = 53.
    lines.height = int(lines.title.size()) * QFontMetrics(titleFont).height() +
                   (lines.body.isEmpty() ? 0 : QFontMetrics(uiFont(smallFontSize)).height() + 2);
    return lines;
}

QRect ReminderCard::messageRect() const {
    // The message row starts below the header, which is as tall as the close button.
    const int top = reminderCardPadding + reminderCardClose + reminderCardGapInside;
    // At least as tall as the accent bar's minimum and the bell box, so that short text is centred
    // in the row.
    const int height = std::max({m_lines.height, reminderCardAccentMinHeight, reminderCardBellBox});
    return {reminderCardPadding, top, reminderCardWidth - 2 * reminderCardPadding, height};
}

QRect ReminderCard::bellBoxRect() const {
    const QRect row = messageRect();
    // Right-aligned in the row and centred vertically; right() + 1 is the row's right edge,
    // because QRect's right() lies one pixel inside it.
    return {row.right() + 1 - reminderCardBellBox,
            row.top() + (row.height() - reminderCardBellBox) / 2, reminderCardBellBox,
            reminderCardBellBox};
}

QSize ReminderCard::sizeHint() const {
    // bottom() + 1 is where the row ends, and the padding closes the card below it.
    return {reminderCardWidth, messageRect().bottom() + 1 + reminderCardPadding};
}

void ReminderCard::resizeEvent(QResizeEvent*) {
    m_close->move(width() - reminderCardPadding - reminderCardClose, reminderCardPadding);
    m_message->setGeometry(messageRect());
    // Any resize drops the cache, and the next paint rebuilds it.
    m_cache = QPixmap();
}

// Paints everything but the swinging bell at the device pixel ratio, so that paintEvent only has
// to copy it.
void ReminderCard::renderCache() {
    const qreal dpr = devicePixelRatioF();
    m_cache = QPixmap(size() * dpr);
    m_cache.setDevicePixelRatio(dpr);
    m_cache.fill(Qt::transparent);
    QPainter p(&m_cache);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath card;
    // Inset by half a pixel so the 1 px outline lies on whole pixels.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    p.fillPath(card, toastBackground);
    p.setPen(QPen(toastOutline, 1));
    p.drawPath(card);

    // Header: logo, brand word.
    const int headerMid = reminderCardPadding + reminderCardClose / 2;
    // The logo is centred vertically on the header's middle, the same line as the close button's
    // centre.
    p.drawPixmap(QPointF(reminderCardPadding, headerMid - reminderCardLogo / 2.0),
                 StrokeIcon::originalPixmap(icons::programLogo, reminderCardLogo, dpr));
    p.setFont(uiFont(smallFontSize, QFont::DemiBold));
    p.setPen(textPrimary);
    p.drawText(QRect(reminderCardPadding + reminderCardLogo + 8, reminderCardPadding, 200,
                     reminderCardClose),
               Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Plodwise"));

    // The green bar and the message.
    const QRect row = messageRect();
    const QRect bell = bellBoxRect();
    const int textLeft = row.left() + reminderCardAccentWidth + reminderCardGapInside;
    const Lines& lines = m_lines;
    const int textWidth = lines.width;
    const QFont titleFont = uiFont(bodyFontSize, QFont::DemiBold);
    const QFont bodyFont = uiFont(smallFontSize);
    const int textHeight = lines.height;
    // The bar grows with the text but never below its minimum, and is centred on the row like the
    // text.
    const int barHeight = std::max(textHeight, reminderCardAccentMinHeight);
    const QRectF bar(row.left(), row.center().y() - barHeight / 2.0, reminderCardAccentWidth,
                     barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(accentGreen);
    p.drawRoundedRect(bar, reminderCardAccentWidth / 2.0, reminderCardAccentWidth / 2.0);
    // The text block is centred on the row's middle.
    int y = row.center().y() - textHeight / 2;
    p.setFont(titleFont);
    p.setPen(textPrimary);
    for (const QString& line : lines.title) {
        p.drawText(QRect(textLeft, y, textWidth, QFontMetrics(titleFont).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += QFontMetrics(titleFont).height();
    }
    if (!lines.body.isEmpty()) {
        p.setFont(bodyFont);
        p.setPen(textTertiary);
        p.drawText(QRect(textLeft, y + 2, textWidth, QFontMetrics(bodyFont).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, lines.body);
    }

    // The amber square the bell swings in.
    QColor tint = amber;
    // The bell's square is amber at 14% opacity.
    tint.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(bell, highlightRadius + 4, highlightRadius + 4);
}

void ReminderCard::paintEvent(QPaintEvent*) {
    // Rebuilt when it has been dropped or when its logical size no longer matches the widget.
    if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != size())
        renderCache();
    QPainter p(this);
    p.drawPixmap(0, 0, m_cache);

    const QRectF box = bellBoxRect();
    // The bell hangs from a point 0.72 of its half height above the box's centre.
    const QPointF pivot(box.center().x(), box.center().y() - kBellPivot * reminderCardBell / 2.0);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(pivot);
    // The angle is read from the ring animation's current value, so any repaint draws the swing as
    // it stands.
    p.rotate(cardBellAngle(m_ring.currentValue().toReal()));
    p.translate(-pivot);
    StrokeIcon(icons::bellSolid, reminderCardBell, amber)
        .paint(p, box.center() - QPointF(reminderCardBell / 2.0, reminderCardBell / 2.0));
}

void ReminderCard::enterEvent(QEnterEvent* event) {
    // Hovering holds the card open.
    m_autoClose.stop();
    QWidget::enterEvent(event);
}

void ReminderCard::leaveEvent(QEvent* event) {
    // Leaving restarts the timer with lingerMs in place of visibleMs, unless the card is already
    // closing.
    if (!m_closing)
        m_autoClose.start(m_timing.lingerMs);
    QWidget::leaveEvent(event);
}

LayerHandle showReminderToast(QWidget* anyWidgetInWindow, const QString& title, const QString& body,
                              ReminderCardTiming timing, std::function<void()> bringToFront) {
    // A window with no overlay host gets no toast, and the returned handle is empty.
    OverlayHost* host = OverlayHost::of(anyWidgetInWindow);
    if (!host)
        return {};
    auto* card = new ReminderCard(title, body, timing);
    // The guard lets the placement and tap handlers cope with the card being deleted before they
    // run.
    const QPointer<ReminderCard> guard(card);
    LayerOptions options;
    // The toast leaves the focus where it is.
    options.takeFocus = false;
    options.placement = LayerPlacement::Custom;
    options.place = [guard](QSize hostSize, QWidget*) {
        if (!guard)
            return QRect();
        const QSize size = guard->sizeHint();
        // The slide's shift pushes the card right of its resting place, which is reminderCardGap
        // in from the host's right and bottom edges.
        const int shift = int(std::round(cardSlidePose(guard->slide()).shift));
        return QRect(hostSize.width() - reminderCardGap - size.width() + shift,
                     hostSize.height() - reminderCardGap - size.height(), size.width(),
                     size.height());
    };
    const LayerHandle layer = host->addLayer(card, std::move(options));
    // Each slide step relays the layer out so that the placement reads the new shift. The card is
    // the context object, so these connections end with it.
    QObject::connect(card, &ReminderCard::slideChanged, card, [layer] { layer.relayout(); });
    QObject::connect(card, &ReminderCard::gone, card, [layer] { layer.close(); });
    // Held weakly in case the window is gone by the time the card is tapped.
    const QPointer<QWidget> window = anyWidgetInWindow->window();
    QObject::connect(card, &ReminderCard::tapped, card,
                     [guard, window, bringToFront = std::move(bringToFront)] {
                         // A caller's own way of raising the window is used when given; otherwise
                         // the window is brought to the front directly.
                         if (bringToFront)
                             bringToFront();
                         else
                             bringWindowToFront(window);
                         // A tap also closes the card.
                         if (guard)
                             guard->close();
                     });
    return layer;
}

} // namespace plodwise
