/*
 * Shows a date in a button-like field and, when pressed, opens a CalendarPanel as a popover layer
 * of the window's overlay host. The field keeps only the value it was given, the minimum day, and
 * a handle to the open layer. Picking or clearing in the panel closes the layer and reports the
 * result through changed; the owner then calls setValue. The panel's rectangle is worked out by a
 * callback from the field's position in host coordinates and the host's size.
 */
#include "editor/date_field.h"

#include "editor/calendar_panel.h"
#include "editor/editor_style.h"
#include "i18n/i18n.h"
#include "logic/picker_rules.h"
#include "platform/clock.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace es = editorstyle;
namespace {

constexpr int kIconLeft = 12;
constexpr int kTextLeft = kIconLeft + es::fieldIconSize + 10;

} // namespace

QPoint hostPosition(const QWidget* widget) {
    // The host lies over the window but need not be an ancestor of the widget: go through the
    // window, which is an ancestor of both.
    QWidget* window = widget->window();
    // The field's origin in window coordinates. It is mapped on into the host when one is found,
    // and returned as is otherwise.
    const QPoint inWindow = widget->mapTo(window, QPoint());
    const OverlayHost* host = OverlayHost::find(const_cast<QWidget*>(widget));
    return host ? host->mapFrom(window, inWindow) : inWindow;
}

DateField::DateField(const Clock& clock, QWidget* parent)
    : HoverButton(parent)
    , m_clock(clock)
    , m_min(clock.now().date()) {
    setFixedHeight(es::fieldHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &DateField::openPanel);
    retranslate();
}

DateField::~DateField() {
    // The panel goes with its field, unless the whole overlay is going (then it takes the
    // panel along and must not be called while it is half gone).
    if (OverlayHost::find(this))
        m_panel.close();
}

void DateField::setValue(std::optional<QDate> value) {
    m_value = value;
    // Only refreshes the accessible name and the painting; setValue does not emit changed.
    retranslate();
}

void DateField::setMin(QDate min) {
    // Read only when the panel opens, so a panel that is already open keeps the old minimum.
    m_min = min;
}

QString DateField::shownText() const {
    // A fixed pattern, the same in every language.
    return m_value ? m_value->toString(QStringLiteral("MM/dd/yyyy"))
                   : I18n::t(QStringLiteral("toast.pickDate"));
}

void DateField::retranslate() {
    setAccessibleName(shownText());
    update();
}

void DateField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    HoverButton::changeEvent(event);
}

CalendarPanel* DateField::panel() const {
    return qobject_cast<CalendarPanel*>(m_panel.content());
}

void DateField::openPanel() {
    // Any previous panel layer is closed first, so a field has at most one open.
    m_panel.close();
    OverlayHost* host = OverlayHost::of(this);
    // Without an overlay host the press does nothing.
    if (!host)
        return;
    auto* panel = new CalendarPanel(m_value, m_min, m_clock.now().date());
    // QPointer lets the callbacks notice a deleted field: placement then returns an empty rect,
    // and the close callback skips the repaint.
    const QPointer<DateField> self(this);
    LayerOptions options = LayerOptions::popover([self](QSize hostSize, QWidget*) {
        if (!self)
            return QRect();
        const QRect field(hostPosition(self), self->size());
        return picker::datePanelRect(field, hostSize);
    });
    // Keyboard focus starts on the selected day, or else on the first selectable day of the shown
    // month.
    options.initialFocus = panel->startCell();
    options.onClosed = [self] {
        if (self)
            self->update();
    };
    // The pick is not stored here. The owner receives it through changed and writes it back with
    // setValue.
    connect(panel, &CalendarPanel::picked, this, [this](QDate day) {
        m_panel.close();
        emit changed(day);
    });
    connect(panel, &CalendarPanel::cleared, this, [this] {
        m_panel.close();
        emit changed(std::nullopt);
    });
    m_panel = host->addLayer(panel, options);
    // Repaints so the outline turns blue while the panel is open.
    update();
}

QSize DateField::sizeHint() const {
    const QFontMetrics fm(theme::uiFont(theme::bodyFontSize));
    // Leaves room for the wider of a sample date and the placeholder, so the field keeps its width
    // when a date is set or cleared.
    const int text = std::max(fm.horizontalAdvance(QStringLiteral("00/00/0000")),
                              fm.horizontalAdvance(I18n::t(QStringLiteral("toast.pickDate"))));
    return {kTextLeft + text + 18, es::fieldHeight};
}

QRectF DateField::bodyRect() const {
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

qreal DateField::bodyRadius() const {
    return theme::buttonRadius;
}

void DateField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    QPainterPath path;
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    p.fillPath(path, es::inputFill);
    const bool open = m_panel.isOpen();
    // The outline is blue while the panel is open; otherwise it mixes towards the hover colour by
    // the hover progress.
    p.setPen(QPen(open ? theme::accentBlue
                       : mixColour(es::inputOutline, theme::hoverOutline, hoverProgress()),
                  1));
    p.drawPath(path);
    StrokeIcon(es::calendarIcon, es::fieldIconSize, theme::textTertiary)
        .paint(p, QPointF(body.left() + kIconLeft,
                          std::round(body.center().y() - es::fieldIconSize / 2.0)));
    p.setPen(m_value ? theme::textPrimary : theme::placeholder);
    p.setFont(theme::uiFont(theme::bodyFontSize));
    p.drawText(body.adjusted(kTextLeft, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    paintFocusRing(p);
}

} // namespace plodwise
