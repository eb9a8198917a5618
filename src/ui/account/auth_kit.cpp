/*
 * Supplies the form widgets of the account dialogs with one shared field look: a styled line edit,
 * a password field with an eye toggle, a six-digit code field beside its send button, a
 * pill-shaped link button, an error box that can carry one action, a plain error line and a hint
 * label. fieldSheet and styleField give every field the same stylesheet, height and placeholder
 * colour. The password field reserves right padding so that its eye button can sit over the
 * field's end. refusalOf turns an API error into the message the error box shows.
 */
#include "account/auth_kit.h"

#include "account/account_style.h"
#include "api/errors.h"
#include "i18n/i18n.h"
#include "logic/account_rules.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace plodwise {
namespace {

namespace st = account_style;

// Inner paddings of the send button, the link button and the error box.
constexpr int kSendPaddingX = 14;
constexpr int kLinkPaddingX = 10;
constexpr int kLinkPaddingY = 4;
constexpr int kErrorPadding = 10;

// Stylesheet padding runs top, right, bottom, left, so rightPadding fills %5 and the usual inset
// %6. The focus state widens the border to the focus ring's width and colour.
QString fieldSheet(int rightPadding) {
    return QStringLiteral("QLineEdit{color:%1;background:%2;border:1px solid %3;"
                          "border-radius:%4px;padding:0 %5px 0 %6px;font-size:%7px;"
                          "selection-background-color:%8;lineedit-password-character:8226;}"
                          "QLineEdit:focus{border:%9px solid %10;}")
        .arg(theme::textPrimary.name(), st::fieldFill.name(), theme::cardOutline.name())
        .arg(theme::buttonRadius)
        .arg(rightPadding)
        .arg(st::fieldPaddingX)
        .arg(theme::bodyFontSize)
        .arg(theme::accentBlue.name())
        .arg(theme::focusRingWidth)
        .arg(theme::focusRing.name());
}

// The placeholder doubles as the accessible name. Its colour is set through the palette because
// the sheet sets none.
void styleField(QLineEdit* edit, const QString& hint, int rightPadding = st::fieldPaddingX) {
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    edit->setFixedHeight(st::fieldHeight);
    edit->setStyleSheet(fieldSheet(rightPadding));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, theme::placeholder);
    edit->setPalette(palette);
}

} // namespace

AuthField::AuthField(const QString& hint, Kind kind, QWidget* parent)
    : QLineEdit(parent) {
    styleField(this, hint);
    if (kind == Kind::email)
        setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
}

PasswordField::PasswordField(const QString& hint, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this)) {
    // Right padding of 30 + 12 = 42 keeps typed text clear of the eye.
    styleField(m_edit, hint, st::eyeButtonSize + st::fieldPaddingX);
    IconButtonStyle style;
    style.icon = icons::eyeClosed;
    style.iconSize = st::eyeIconSize;
    style.iconColour = theme::textMuted;
    style.iconHot = theme::textPrimary;
    style.radius = theme::highlightRadius;
    m_eye = new IconButton(style, QSize(st::eyeButtonSize, st::eyeButtonSize), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    setFixedHeight(st::fieldHeight);
    // Lets setFocus on the whole field, as the sign-in dialog's resume does, land in the line
    // edit.
    setFocusProxy(m_edit);
    // Starts hidden, which also sets the icon, the input hints and the eye's accessible name.
    setRevealed(false);
    connect(m_eye, &QAbstractButton::clicked, this, [this] { setRevealed(!isRevealed()); });
    connect(m_edit, &QLineEdit::returnPressed, this, &PasswordField::returnPressed);
    setTabOrder(m_edit, m_eye);
}

PasswordField::~PasswordField() {
    // The text goes with the dialog; nothing of it is kept in a buffer that outlives it.
    m_edit->clear();
}

QString PasswordField::text() const {
    return m_edit->text();
}

void PasswordField::clear() {
    m_edit->clear();
}

bool PasswordField::isRevealed() const {
    return m_edit->echoMode() == QLineEdit::Normal;
}

void PasswordField::setRevealed(bool revealed) {
    m_edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    const Qt::InputMethodHints secret =
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    // Hidden text asks input methods for hidden, sensitive input with no prediction or capitals;
    // revealed text drops only the hidden and capitals hints.
    m_edit->setInputMethodHints(revealed ? Qt::ImhSensitiveData | Qt::ImhNoPredictiveText : secret);
    // A shown password still may not be dragged out to another program.
    m_edit->setDragEnabled(false);
    m_eye->setIcon(revealed ? icons::eyeOpen : icons::eyeClosed);
    retranslate();
}

void PasswordField::retranslate() {
    m_eye->setAccessibleName(I18n::t(isRevealed() ? QStringLiteral("auth.hidePassword")
                                                  : QStringLiteral("auth.showPassword")));
}

void PasswordField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PasswordField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The eye sits inside the field's right end, over the padding kept free for it.
    const int side = st::eyeButtonSize;
    // Example: a field 300 wide and 42 high gives x = 300 − 30 − 6 = 264 and y = 6, the same inset
    // from the right as from the top. raise keeps the eye above the edit, which spans the full
    // width.
    m_eye->setGeometry(width() - side - (st::fieldHeight - side) / 2, (height() - side) / 2, side,
                       side);
    m_eye->raise();
}

CodeField::CodeField(QWidget* parent)
    : QLineEdit(parent) {
    styleField(this, I18n::t(QStringLiteral("auth.verificationCodePlaceholder")));
    // Together with the validator only up to six digits are accepted, so pasted letters are
    // refused while a partial code stays valid during typing.
    setMaxLength(6);
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
    QFont mono = theme::monoFont(st::codeFontSize);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, st::codeLetterSpacing);
    setFont(mono);
}

VerifySendButton::VerifySendButton(QWidget* parent)
    : HoverButton(parent) {
    setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize VerifySendButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Wide enough for the longest of its labels, so the row does not jump while counting.
    int widest = fm.horizontalAdvance(text());
    // Measures the sending label, both idle labels and a countdown at 888 so the widest is known
    // up front; width = widest + 28, height matches the fields.
    for (const QString& label : {sendCodeLabel(true, 0, false), sendCodeLabel(false, 0, false),
                                 sendCodeLabel(false, 0, true), sendCodeLabel(false, 888, true)})
        widest = std::max(widest, fm.horizontalAdvance(label));
    return {widest + 2 * kSendPaddingX, st::fieldHeight};
}

QRectF VerifySendButton::bodyRect() const {
    // Insets 1 pixel; paintEvent insets another half pixel so the 1-pixel outline falls on pixel
    // centres.
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

qreal VerifySendButton::bodyRadius() const {
    return theme::buttonRadius;
}

void VerifySendButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(st::disabledOpacity);
    // A disabled button is drawn faded and ignores hover.
    const qreal t = isEnabled() ? hoverProgress() : 0;
    QPainterPath path;
    path.addRoundedRect(bodyRect().adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    p.fillPath(path, mixColour(theme::selectedFill, theme::raisedSurface, t));
    p.setPen(QPen(mixColour(theme::cardOutline, theme::hoverOutline, t), 1));
    p.drawPath(path);
    p.setPen(mixColour(theme::accentBluePale, theme::textPrimary, t));
    p.setFont(font());
    p.drawText(bodyRect(), Qt::AlignCenter, text());
    // Opacity is restored so the focus ring draws at full strength.
    p.setOpacity(1);
    paintFocusRing(p);
}

VerifyRow::VerifyRow(QWidget* parent)
    : QWidget(parent)
    , m_field(new CodeField(this))
    , m_send(new VerifySendButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_send);
    connect(m_send, &QAbstractButton::clicked, this, &VerifyRow::sendRequested);
    // Starts idle: no cooldown, nothing sending, no code sent yet.
    setState(0, false, false);
}

void VerifyRow::setState(qint64 cooldownSeconds, bool sending, bool codeSent) {
    m_send->setText(sendCodeLabel(sending, cooldownSeconds, codeSent));
    // Enabled only while nothing is sending and under one second remains; a cooldown of 1 still
    // disables it.
    m_send->setEnabled(!sending && cooldownSeconds < 1);
    m_send->update();
}

DeepLink::DeepLink(QWidget* parent)
    : HoverButton(parent) {
    setFont(theme::uiFont(theme::smallFontSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DeepLink::sizeHint() const {
    const QFontMetrics fm(font());
    const int reach = theme::focusRingReach;
    // Margins of the focus ring's reach on every side, so the ring drawn outside the body stays
    // within the widget.
    return {fm.horizontalAdvance(text()) + 2 * kLinkPaddingX + 2 * reach,
            fm.height() + 2 * kLinkPaddingY + 2 * reach};
}

QRectF DeepLink::bodyRect() const {
    const qreal reach = theme::focusRingReach;
    return QRectF(rect()).adjusted(reach, reach, -reach, -reach);
}

qreal DeepLink::bodyRadius() const {
    // Half the height gives round ends.
    return bodyRect().height() / 2;
}

void DeepLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = hoverProgress();
    QPainterPath path;
    path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
    // Hover blends the fill at most halfway toward the accent.
    p.fillPath(path, mixColour(theme::selectedFill, theme::accentBlue, t * 0.5));
    p.setPen(mixColour(theme::accentBlueLight, Qt::white, t));
    p.setFont(font());
    p.drawText(bodyRect(), Qt::AlignCenter, text());
    paintFocusRing(p);
}

AuthErrorBox::AuthErrorBox(QWidget* parent)
    : QFrame(parent)
    , m_message(new QLabel(this))
    , m_link(new DeepLink(this)) {
    setObjectName(QStringLiteral("authErrorBox"));
    setStyleSheet(
        QStringLiteral("#authErrorBox{background:%1;border:1px solid %2;"
                       "border-radius:%3px;}")
            .arg(st::errorFill.name(QColor::HexArgb), st::errorOutline.name(QColor::HexArgb))
            .arg(theme::buttonRadius));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(theme::uiFont(theme::smallFontSize));
    m_message->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;")
                                 .arg(theme::dangerRed.name()));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kErrorPadding, kErrorPadding, kErrorPadding, kErrorPadding);
    layout->setSpacing(6);
    layout->addWidget(m_message);
    layout->addWidget(m_link, 0, Qt::AlignLeft);
    connect(m_link, &QAbstractButton::clicked, this, [this] {
        // The action may close the dialog holding this box: run a copy.
        const std::function<void()> action = m_action;
        if (action)
            action();
    });
    setError(std::nullopt);
}

void AuthErrorBox::setError(std::optional<AuthErr> error) {
    // Clearing drops the action too, so a stale link can never run.
    if (!error) {
        m_action = nullptr;
        m_message->clear();
        hide();
        return;
    }
    m_message->setText(error->message);
    m_action = error->action;
    // The link shows only when there is both a label and an action.
    const bool hasLink = !error->actionLabel.isEmpty() && error->action;
    m_link->setText(error->actionLabel);
    m_link->setVisible(hasLink);
    m_link->updateGeometry();
    show();
}

QString AuthErrorBox::message() const {
    // Returns empty while hidden, so a cleared box reads as no message.
    return isHidden() ? QString() : m_message->text();
}

ErrorLine::ErrorLine(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(theme::uiFont(theme::smallFontSize));
    setContentsMargins(0, st::errorLineTop, 0, 0);
    setStyleSheet(QStringLiteral("color:%1;").arg(theme::dangerRed.name()));
    hide();
}

void ErrorLine::setMessage(const std::optional<QString>& message) {
    setText(message.value_or(QString()));
    // Only an absent message hides the line; an empty string keeps it shown.
    setVisible(message.has_value());
}

AuthErr refusalOf(const ApiException& error) {
    // Network failures get the translated network text; any other refusal shows the server's
    // message as it came, with no link.
    return {error.isNetworkError() ? I18n::t(QStringLiteral("auth.errorNetwork")) : error.message(),
            {},
            {}};
}

QLabel* hintLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text, so markup in a translation is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::uiFont(theme::smallFontSize - 1));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textMuted.name()));
    return label;
}

} // namespace plodwise
