/*
 * Provides the small input widgets of the task editor: a segmented choice, weekday chips, a
 * two-digit number field, a text field with a length counter, a reminder checkbox, a spinner, and
 * two label factories. The buttons are HoverButton subclasses that paint themselves from their
 * check state and hover progress, and each sets its own body rect and radius. The text inputs are
 * styled through one shared style sheet instead. In SegmentedControl the owner decides the
 * selection: a click only emits chosen, and the check marks follow setSelected. Widgets that show
 * translated text rebuild it on a language change.
 */
#include "editor/editor_controls.h"

#include "kit/accessibility.h"

#include "editor/editor_style.h"
#include "i18n/date_format.h"
#include "i18n/i18n.h"
#include "logic/month_grid.h"
#include "logic/task_draft.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>

namespace plodwise {
namespace es = editorstyle;
namespace {

// The style of the editor's inputs; the focused one gets the focus blue.
QString inputStyle(const char* type, int padding) {
    // The first arg call fills %1 to %4 with the widget type and the text, fill and outline
    // colours. Each later arg fills the lowest number still open, so radius, padding, font size
    // and accent go to %5 to %8. The accent serves both as the selection colour and as the focused
    // border.
    return QStringLiteral("%1{color:%2;background:%3;border:1px solid %4;border-radius:%5px;"
                          "padding:%6px;font-size:%7px;selection-background-color:%8;}"
                          "%1:focus{border-color:%8;}")
        .arg(QLatin1String(type), theme::textPrimary.name(), es::inputFill.name(),
             es::inputOutline.name())
        .arg(theme::buttonRadius)
        .arg(padding)
        .arg(theme::bodyFontSize)
        .arg(theme::accentBlue.name());
}

} // namespace

// --- SegmentedControl ---------------------------------------------------------------------

SegmentItem::SegmentItem(const QString& key, const QString& label, QWidget* parent)
    : HoverButton(parent)
    , m_key(key) {
    setCheckable(true);
    setAccessibleRole(this, QAccessible::RadioButton); // one of an exclusive set
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF SegmentItem::bodyRect() const {
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

qreal SegmentItem::bodyRadius() const {
    return theme::highlightRadius;
}

void SegmentItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        QPainterPath path;
        path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
        p.fillPath(path, es::segmentSelected);
    }
    // A checked item has white text on the selected fill; the others mix from idle to hot text by
    // the hover progress.
    p.setPen(isChecked() ? QColor(Qt::white)
                         : mixColour(es::segmentIdleText, es::segmentHotText, hoverProgress()));
    p.setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    // A 4-pixel side inset and a single line, so a long label is clipped rather than wrapped.
    p.drawText(bodyRect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
    paintFocusRing(p);
}

SegmentedControl::SegmentedControl(const QList<QPair<QString, QString>>& options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setFixedHeight(es::segmentHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const auto& [key, label] : options) {
        // The label is kept in m_options as a translation key and translated here and again in
        // retranslate.
        auto* item = new SegmentItem(key, I18n::t(label), this);
        connect(item, &QAbstractButton::clicked, this, [this, item] {
            // The click has already toggled the item. This sets its check back to match
            // m_selected, so the item looks selected only once the owner calls setSelected with
            // its key.
            item->setChecked(item->key() == m_selected); // the owner decides
            emit chosen(item->key());
        });
        row->addWidget(item);
        m_items.append(item);
    }
}

void SegmentedControl::setSelected(const QString& key) {
    // A key that matches no item leaves every item unchecked.
    m_selected = key;
    for (SegmentItem* item : m_items)
        item->setChecked(item->key() == key);
}

SegmentItem* SegmentedControl::item(const QString& key) const {
    for (SegmentItem* i : m_items) {
        if (i->key() == key)
            return i;
    }
    return nullptr;
}

void SegmentedControl::retranslate() {
    // Items and m_options share one order, so index i pairs each item with its label key.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setText(I18n::t(m_options[i].second));
}

void SegmentedControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::buttonRadius,
                        theme::buttonRadius);
    p.fillPath(path, es::inputFill);
    p.setPen(QPen(es::inputOutline, 1));
    p.drawPath(path);
}

// --- WeekdayChip --------------------------------------------------------------------------

WeekdayChip::WeekdayChip(int weekday, QWidget* parent)
    : HoverButton(parent)
    , m_weekday(weekday) {
    setCheckable(true);
    // Fixed to the square chip size given by sizeHint.
    setFixedSize(sizeHint());
    retranslate();
}

void WeekdayChip::retranslate() {
    const QString intl = I18n::intlLocale();
    // The chip shows the narrowest weekday form, while the full name serves as its accessible
    // name.
    setText(dateformat::bySkeleton(weekdaySample(m_weekday), QStringLiteral("EEEEE"), intl));
    setAccessibleName(
        dateformat::bySkeleton(weekdaySample(m_weekday), QStringLiteral("EEEE"), intl));
    update();
}

void WeekdayChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    HoverButton::changeEvent(event);
}

QSize WeekdayChip::sizeHint() const {
    return {es::weekdayChipSize, es::weekdayChipSize};
}

QRectF WeekdayChip::bodyRect() const {
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

qreal WeekdayChip::bodyRadius() const {
    return theme::highlightRadius;
}

void WeekdayChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Fill and outline sit 1 pixel inside the body, leaving room for the 1.5-pixel outline of a
    // checked chip.
    path.addRoundedRect(bodyRect().adjusted(1, 1, -1, -1), bodyRadius(), bodyRadius());
    const qreal t = hoverProgress();
    if (isChecked()) {
        p.fillPath(path, es::chipSelectedFill);
        p.setPen(QPen(theme::accentBlue, 1.5));
    } else {
        p.fillPath(path, es::inputFill);
        p.setPen(QPen(mixColour(es::inputOutline, theme::hoverOutline, t), 1));
    }
    p.drawPath(path);
    p.setPen(isChecked() ? theme::accentBlueLight
                         : mixColour(theme::textMuted, theme::textSecondary, t));
    p.setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    p.drawText(bodyRect(), Qt::AlignCenter, text());
    paintFocusRing(p);
}

// --- NumberField --------------------------------------------------------------------------

NumberField::NumberField(int max, QWidget* parent)
    : QLineEdit(parent)
    , m_max(max) {
    setFixedSize(es::numFieldWidth, es::numFieldHeight);
    // Two characters and a digits-only validator keep input between 0 and 99, or empty, since the
    // validator also accepts empty text.
    setMaxLength(2);
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setStyleSheet(inputStyle("QLineEdit", 4));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Edits emit only when numFieldValue accepts the text against m_max; otherwise nothing is
        // reported until Return.
        if (const auto n = numFieldValue(text, m_max))
            emit valueChanged(*n);
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Return settles the text to a definite number, writes it back and leaves the field.
        // setText does not fire textEdited, so the value goes out once, through the emit below.
        const int n = numFieldSettled(this->text(), m_max);
        setText(QString::number(n));
        clearFocus();
        emit valueChanged(n);
    });
}

// --- CountedTextField ---------------------------------------------------------------------

CountedTextField::CountedTextField(int max, int lines, QWidget* parent)
    : QWidget(parent)
    , m_max(max) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One line or fewer gives a QLineEdit whose Return emits submitted. More lines give a
    // QPlainTextEdit in which Tab moves focus instead of typing.
    if (lines <= 1) {
        m_line = new QLineEdit(this);
        m_line->setFixedHeight(es::fieldHeight + 4);
        // The extra right padding keeps typed text clear of the counter drawn over the field's
        // right end.
        m_line->setStyleSheet(inputStyle("QLineEdit", 10) +
                              QStringLiteral("QLineEdit{padding-right:56px;}"));
        layout->addWidget(m_line);
        connect(m_line, &QLineEdit::textChanged, this, &CountedTextField::enforce);
        connect(m_line, &QLineEdit::returnPressed, this, &CountedTextField::submitted);
    } else {
        m_multi = new QPlainTextEdit(this);
        m_multi->setTabChangesFocus(true);
        m_multi->setStyleSheet(inputStyle("QPlainTextEdit", 6));
        theme::styleScrollBars(m_multi);
        const QFontMetrics fm(theme::uiFont(theme::bodyFontSize));
        // Three and a half lines: enough to see that there may be more.
        m_multi->setFixedHeight(int(fm.lineSpacing() * (lines - 0.5)) + 22);
        layout->addWidget(m_multi);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &CountedTextField::enforce);
    }
    m_counter = new QLabel(this);
    // The counter floats over the input and lets clicks pass through to it.
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counter->hide();
}

QWidget* CountedTextField::input() const {
    // Exactly one of m_line and m_multi exists, chosen by the constructor.
    return m_line ? static_cast<QWidget*>(m_line) : m_multi;
}

QString CountedTextField::text() const {
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void CountedTextField::setText(const QString& text) {
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

void CountedTextField::setPlaceholder(const QString& text) {
    if (m_line)
        m_line->setPlaceholderText(text);
    else
        m_multi->setPlaceholderText(text);
    // The placeholder also becomes the input's accessible name.
    input()->setAccessibleName(text);
}

QString CountedTextField::counterText() const {
    return m_counter->isHidden() ? QString() : m_counter->text();
}

bool CountedTextField::counterAtLimit() const {
    // Counts graphemes, as enforce does, so a letter with combining marks counts once.
    return graphemeCount(text()) >= m_max;
}

void CountedTextField::enforce() {
    if (m_enforcing)
        return;
    QString current = text();
    if (graphemeCount(current) > m_max) {
        // Input stops at the limit: what went past it is dropped, the cursor stays at the end
        // of what was kept.
        m_enforcing = true;
        const QString clipped = clipGraphemes(current, m_max);
        if (m_line) {
            // The cursor keeps its position unless it lay beyond the kept text.
            const int cursor = std::min<int>(m_line->cursorPosition(), int(clipped.size()));
            m_line->setText(clipped);
            m_line->setCursorPosition(cursor);
        } else {
            m_multi->setPlainText(clipped);
            m_multi->moveCursor(QTextCursor::End);
        }
        m_enforcing = false;
        current = clipped;
    }
    const int length = graphemeCount(current);
    const int remaining = m_max - length;
    // The counter appears only near the limit. With m_max 100 and a threshold of 10, typing the
    // 90th grapheme shows "90/100".
    if (remaining <= es::counterThreshold) {
        // At the limit the counter turns bold and switches to the full colour.
        const bool full = remaining <= 0;
        m_counter->setText(QStringLiteral("%1/%2").arg(length).arg(m_max));
        m_counter->setFont(
            theme::uiFont(theme::tileLabelFontSize + 1, full ? QFont::Bold : QFont::Medium));
        m_counter->setStyleSheet(QStringLiteral("color:%1;background:transparent;")
                                     .arg((full ? es::counterFull : es::counterNear).name()));
        // The label is resized to its new text before placeCounter uses its size.
        m_counter->adjustSize();
        m_counter->show();
        m_counter->raise();
        placeCounter();
    } else {
        m_counter->hide();
    }
    // Emitted on every change, with the kept text after any clipping.
    emit textChanged(current);
}

void CountedTextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCounter();
}

void CountedTextField::placeCounter() {
    // Bottom-right corner, 10 pixels from the right edge and 5 from the bottom.
    m_counter->move(width() - m_counter->width() - 10, height() - m_counter->height() - 5);
}

// --- ReminderToggle -----------------------------------------------------------------------

ReminderToggle::ReminderToggle(QWidget* parent)
    : HoverButton(parent) {
    setCheckable(true);
    setFixedSize(sizeHint());
}

QSize ReminderToggle::sizeHint() const {
    return {es::toggleBoxSize + es::fieldIconSize + 18, es::timeFieldHeight};
}

QRectF ReminderToggle::bodyRect() const {
    return QRectF(rect()).adjusted(2, 4, -2, -4);
}

qreal ReminderToggle::bodyRadius() const {
    return theme::highlightRadius;
}

void ReminderToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = hoverProgress();
    // A box 5 pixels from the left edge, centred vertically.
    const QRectF box(5, std::round((height() - es::toggleBoxSize) / 2.0), es::toggleBoxSize,
                     es::toggleBoxSize);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (isChecked()) {
        p.fillPath(boxPath, theme::accentBlue);
        // The check mark is inset 3 pixels on each side of the box.
        StrokeIcon(icons::check, es::toggleBoxSize - 6, Qt::white)
            .paint(p, box.topLeft() + QPointF(3, 3));
    } else {
        p.setPen(QPen(mixColour(theme::textMuted, theme::textSecondary, t), 1.5));
        p.drawPath(boxPath);
    }
    // The bell sits 8 pixels right of the box, centred vertically. It uses bellRinging when
    // checked and bellOff otherwise.
    const QPointF bell(box.right() + 8, std::round((height() - es::fieldIconSize) / 2.0));
    if (isChecked())
        StrokeIcon(icons::bellRinging, es::fieldIconSize, es::bellOn).paint(p, bell);
    else
        StrokeIcon(icons::bellOff, es::fieldIconSize,
                   mixColour(theme::textMuted, theme::textTertiary, t))
            .paint(p, bell);
    paintFocusRing(p);
}

// --- BusyArc ------------------------------------------------------------------------------

BusyArc::BusyArc(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(theme::spinnerTurnDuration);
    // A loop count of -1 repeats the turn without end. The show and hide events start and stop it,
    // so it runs only while the widget is visible.
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusyArc::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_turn.start();
}

void BusyArc::hideEvent(QHideEvent* event) {
    m_turn.stop();
    QWidget::hideEvent(event);
}

void BusyArc::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A square 4 pixels smaller than the shorter side, centred in the widget.
    const qreal side = std::min(width(), height()) - 4;
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from 3 o'clock. At a
    // turn of 0 the start is 90 degrees, which is 12 o'clock, and as the turn grows the start
    // moves clockwise.
    const int start = int(90 - m_turn.currentValue().toDouble()) * 16;
    // A negative span draws the 100-degree arc clockwise from its start.
    p.drawArc(r, start, -100 * 16);
}

// --- Labels -------------------------------------------------------------------------------

QLabel* fieldLabel(const QString& key, QWidget* parent) {
    auto* label = new QLabel(I18n::t(key).toUpper(), parent);
    // The translation key and the uppercase flag are stored on the label; the label itself does
    // not react to language changes.
    label->setProperty("i18nKey", key);
    label->setProperty("i18nUpper", true);
    QFont font = theme::uiFont(theme::tileLabelFontSize + 1, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(es::labelText.name()));
    return label;
}

QLabel* editorHint(const QString& key, QWidget* parent) {
    auto* label = new QLabel(I18n::t(key), parent);
    label->setProperty("i18nKey", key);
    label->setWordWrap(true);
    // One size below small text, and wrapped to the available width.
    label->setFont(theme::uiFont(theme::smallFontSize - 1));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(es::hintText.name()));
    return label;
}

} // namespace plodwise
