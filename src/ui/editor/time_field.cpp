/*
 * Draws the time field and its two chips, and runs the popover list each chip opens. The field
 * owns the text value: setValue reads it through picker::readTime and passes the hour and minute
 * to the chips, which only display them. A chip's click calls openPanel. That closes any open
 * list, builds a TimePanel of the values the validator allows given the other part, and adds it as
 * a layer on the overlay host. A pick closes the layer and emits changed with the new text, but
 * does not call setValue itself. m_panel holds the one open layer and turns the outline to the
 * accent colour while it is open.
 */
#include "editor/time_field.h"

#include "editor/date_field.h"
#include "editor/editor_style.h"
#include "editor/time_panel.h"
#include "i18n/i18n.h"
#include "logic/dates.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace es = editorstyle;
namespace {

// Space kept between the border and the chips on each side, and the width of the gap that holds
// the colon.
constexpr int kSidePad = 4;
constexpr int kColonWidth = 10;

} // namespace

// --- TimeChip -----------------------------------------------------------------------------

TimeChip::TimeChip(bool hours, QWidget* parent)
    : HoverButton(parent)
    , m_hours(hours) {
    // Fixed at the chip size, because placeChips positions the chips by hand rather than through a
    // layout.
    setFixedSize(sizeHint());
    retranslate();
}

void TimeChip::setValue(int value) {
    m_value = value;
    // The accessible name carries the value, so it is rebuilt with the text.
    setText(two(value));
    retranslate();
}

void TimeChip::retranslate() {
    setAccessibleName(
        I18n::t(m_hours ? QStringLiteral("picker.hourValue") : QStringLiteral("picker.minuteValue"),
                {{QStringLiteral("value"), two(m_value)}}));
    update();
}

void TimeChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    HoverButton::changeEvent(event);
}

QSize TimeChip::sizeHint() const {
    return {es::timeChipWidth, es::timeChipHeight};
}

QRectF TimeChip::bodyRect() const {
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

qreal TimeChip::bodyRadius() const {
    return theme::highlightRadius - 2;
}

void TimeChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(es::disabledOpacity);
    // A disabled chip ignores hover: t stays 0, so there is no fill and the text keeps its plain
    // colour.
    const qreal t = isEnabled() ? hoverProgress() : 0;
    if (t > 0) {
        QPainterPath path;
        path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
        QColor fill = theme::selectedFill;
        // The fill fades in with the hover value, from clear at 0 to full at 1.
        fill.setAlphaF(float(t));
        p.fillPath(path, fill);
    }
    QFont font = theme::uiFont(theme::bodyFontSize, QFont::DemiBold);
    p.setFont(font);
    p.setPen(mixColour(theme::textPrimary, theme::accentBluePale, t));
    p.drawText(bodyRect(), Qt::AlignCenter, text());
    // Opacity goes back to 1, so the focus ring is drawn at full strength even on a faded chip.
    p.setOpacity(1);
    paintFocusRing(p);
}

// --- TimeField ----------------------------------------------------------------------------

TimeField::TimeField(QWidget* parent)
    : QWidget(parent)
    , m_isValid([](int, int) { return true; }) {
    m_hour = new TimeChip(true, this);
    m_minute = new TimeChip(false, this);
    setFixedHeight(es::timeFieldHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_hour, &QAbstractButton::clicked, this, [this] { openPanel(true); });
    connect(m_minute, &QAbstractButton::clicked, this, [this] { openPanel(false); });
    setValue(QStringLiteral("09:00"));
}

TimeField::~TimeField() {
    // The panel goes with its field, unless the whole overlay is going (then it takes the
    // panel along and must not be called while it is half gone).
    if (OverlayHost::find(this))
        m_panel.close();
}

void TimeField::setValue(const QString& value) {
    m_value = value;
    const picker::HourMinute t = picker::readTime(value);
    m_hour->setValue(t.hour);
    m_minute->setValue(t.minute);
    update();
}

void TimeField::setValidator(picker::TimeValidator isValid) {
    // An empty validator is replaced by one that accepts every time, so m_isValid can always be
    // called.
    m_isValid = isValid ? std::move(isValid) : [](int, int) {
        return true;
    };
}

void TimeField::setExpand(bool expand) {
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

TimePanel* TimeField::panel() const {
    return qobject_cast<TimePanel*>(m_panel.content());
}

void TimeField::openPanel(bool hours) {
    // Any open list closes first, so the field never has two. A disabled field, or one with no
    // overlay host, then returns with none open.
    m_panel.close();
    if (!isEnabled())
        return;
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        return;
    // Each list is filtered against the other part as currently shown: hours against the shown
    // minute, minutes against the shown hour.
    const picker::HourMinute t = shown();
    const QList<int> values = hours ? picker::offeredHours(m_isValid, t.minute)
                                    : picker::offeredMinutes(m_isValid, t.hour);
    auto* panel = new TimePanel(hours, values, hours ? t.hour : t.minute);
    // The placement callback can run after the chip is gone. The QPointer lets it return an empty
    // rect in that case.
    const QPointer<TimeChip> chip(hours ? m_hour : m_minute);
    LayerOptions options = LayerOptions::popover([chip](QSize hostSize, QWidget* content) {
        if (!chip)
            return QRect();
        const QRect at(hostPosition(chip), chip->size());
        QRect r = picker::timePanelRect(at, hostSize);
        // A short list that opens above its chip keeps to the chip rather than to the top of
        // the tallest list.
        if (r.top() < at.top())
            r.moveTop(std::max(picker::panelEdgeGap,
                               at.top() - picker::panelFieldGap - content->height()));
        // The panel's fixed height is kept, and already capped by TimePanel, so only the position
        // comes from picker::timePanelRect.
        r.setHeight(content->height());
        return r;
    });
    options.initialFocus = panel->startItem();
    const QPointer<TimeField> self(this);
    // Repaints on close so the outline leaves the accent colour. The guard covers a field
    // destroyed first.
    options.onClosed = [self] {
        if (self)
            self->update();
    };
    connect(panel, &TimePanel::picked, this, [this, hours](int value) {
        // The other part is read at pick time. For example, picking hour 7 while the value reads
        // 09:30 emits timeText(7, 30).
        const picker::HourMinute now = shown();
        // The layer closes before changed is emitted, so listeners find no list open.
        m_panel.close();
        emit changed(hours ? picker::timeText(value, now.minute)
                           : picker::timeText(now.hour, value));
    });
    m_panel = host->addLayer(panel, options);
    update();
}

QSize TimeField::sizeHint() const {
    // Chip width W gives 8 + 2W + 10 + 2; the final 2 covers the 1-px border on each side.
    return {2 * kSidePad + 2 * es::timeChipWidth + kColonWidth + 2, es::timeFieldHeight};
}

void TimeField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChips();
}

void TimeField::placeChips() {
    const int used = 2 * es::timeChipWidth + kColonWidth;
    // Centres the chips but keeps them clear of the left border and padding. With width 100 and
    // chip width 30, used is 70 and left is 15.
    const int left = std::max(kSidePad + 1, (width() - used) / 2);
    const int top = (height() - es::timeChipHeight) / 2;
    m_hour->move(left, top);
    m_minute->move(left + es::timeChipWidth + kColonWidth, top);
}

void TimeField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Disabling closes the list, and both directions repaint for the faded look.
        if (!isEnabled())
            m_panel.close();
        update();
    }
    QWidget::changeEvent(event);
}

void TimeField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(es::disabledOpacity);
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    // The extra half-pixel inset puts the 1-px outline on whole device pixels.
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), theme::buttonRadius,
                        theme::buttonRadius);
    p.fillPath(path, es::inputFill);
    p.setPen(QPen(m_panel.isOpen() ? theme::accentBlue : es::inputOutline, 1));
    p.drawPath(path);
    p.setPen(theme::textTertiary);
    p.setFont(theme::uiFont(theme::bodyFontSize, QFont::DemiBold));
    // The colon sits in the gap that starts just right of the hour chip.
    p.drawText(QRect(m_hour->geometry().right() + 1, 0, kColonWidth, height() - 2), Qt::AlignCenter,
               QStringLiteral(":"));
}

} // namespace plodwise
