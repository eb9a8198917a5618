/*
 * Paints the sign-in dialog's smaller pieces by hand: a centred word between two rules, wide
 * buttons in a light or outlined look, small text links, and a helper that turns strong runs into
 * rich text. The buttons take their hover progress, focus ring and body rectangle from
 * HoverButton. Each paint mixes its colours by the hover progress, so a state fades in rather than
 * jumping.
 */
#include "account/auth_parts.h"

#include "account/account_style.h"
#include "i18n/i18n.h"
#include "logic/account_rules.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/stroke_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

namespace st = account_style;

// Side of the mark icon on the light button and the gap after it; both also count in the width of
// the centred mark-and-label group.
constexpr int kMarkSize = 18;
constexpr int kMarkGap = 10;
// Space left between each rule's end and the word.
constexpr int kDividerGap = 10;

} // namespace

OrDivider::OrDivider(QWidget* parent)
    : QWidget(parent) {
    setFont(theme::uiFont(theme::sectionFontSize, QFont::DemiBold));
}

QSize OrDivider::sizeHint() const {
    return {100, QFontMetrics(font()).height() + 4};
}

void OrDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(f);
    const QString word = I18n::t(QStringLiteral("auth.or")).toUpper();
    // Measured with the spaced font, so the letter spacing is part of w.
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(word);
    const int mid = height() / 2;
    // Each rule stops kDividerGap short of the word. With a width of 300 and a word 20 wide, left
    // = 140 − 10 = 130 and right = 160 + 10 = 170, so the rules cover 0–130 and 170–300; std::max
    // keeps a width of zero when the word is wider than the widget.
    const int left = (width() - w) / 2 - kDividerGap;
    const int right = (width() + w) / 2 + kDividerGap;
    p.fillRect(QRect(0, mid, std::max(0, left), 1), theme::cardOutline);
    p.fillRect(QRect(right, mid, std::max(0, width() - right), 1), theme::cardOutline);
    p.setPen(theme::textMuted);
    p.drawText(rect(), Qt::AlignCenter, word);
}

WideButton::WideButton(Look look, const QString& text, QWidget* parent)
    : HoverButton(parent)
    , m_look(look) {
    setText(text);
    setFont(theme::uiFont(theme::bodyFontSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WideButton::sizeHint() const {
    const int reach = theme::focusRingReach;
    // Label, mark, 48 px of padding and the focus-ring margin on both sides; the mark is counted
    // for the outlined look too.
    return {QFontMetrics(font()).horizontalAdvance(text()) + kMarkSize + 48 + 2 * reach,
            st::fieldHeight + 2 * reach};
}

QRectF WideButton::bodyRect() const {
    const qreal reach = theme::focusRingReach;
    // The inset leaves room around the body for the focus ring, which is painted last.
    return QRectF(rect()).adjusted(reach, reach, -reach, -reach);
}

qreal WideButton::bodyRadius() const {
    return theme::buttonRadius;
}

void WideButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(st::busyOpacity);
    // A disabled button shows no hover, so a fade still in progress does not show through.
    const qreal t = isEnabled() ? hoverProgress() : 0;
    const QRectF body = bodyRect();
    QPainterPath path;
    // The half-pixel inset puts the 1 px outline on whole pixels.
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), bodyRadius(), bodyRadius());
    p.setFont(font());
    const QFontMetrics fm(font());
    if (m_look == Look::light) {
        p.fillPath(path, mixColour(Qt::white, theme::textPrimary, t));
        const int textWidth = fm.horizontalAdvance(text());
        // Mark and label are centred as one group. With a centre of 150 and a label 100 wide, the
        // group is 18 + 10 + 100 = 128, so the mark starts at 86 and the label at 114.
        const qreal x = body.center().x() - (kMarkSize + kMarkGap + textWidth) / 2.0;
        const QPixmap mark =
            StrokeIcon::originalPixmap(icons::google, kMarkSize, devicePixelRatioF());
        p.drawPixmap(QPointF(x, body.center().y() - kMarkSize / 2.0), mark);
        p.setPen(theme::dialogBackground);
        // Two spare pixels keep rounding from clipping the last glyph.
        p.drawText(QRectF(x + kMarkSize + kMarkGap, body.top(), textWidth + 2, body.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    } else {
        p.fillPath(path, mixColour(Qt::transparent, theme::raisedSurface, t));
        p.setPen(QPen(mixColour(theme::cardOutline, theme::hoverOutline, t), 1));
        p.drawPath(path);
        p.setPen(mixColour(theme::textSecondary, theme::textPrimary, t));
        p.drawText(body, Qt::AlignCenter, text());
    }
    // Opacity is restored so the focus ring is drawn at full strength even on a faded button.
    p.setOpacity(1);
    paintFocusRing(p);
}

TextLink::TextLink(const QString& text, QWidget* parent)
    : HoverButton(parent) {
    setText(text);
    setFont(theme::uiFont(theme::smallFontSize - 1));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextLink::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 8, fm.height() + 6};
}

void TextLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    // The underline switches on past half of the hover fade, while the colour fades smoothly.
    f.setUnderline(hoverProgress() > 0.5);
    p.setFont(f);
    p.setPen(mixColour(theme::textMuted, theme::accentBlueLight, hoverProgress()));
    p.drawText(rect(), Qt::AlignCenter, text());
    paintFocusRing(p);
}

QString strongRunsHtml(const QString& text, const QColor& plain, const QColor& bold) {
    QString html = QStringLiteral("<span style=\"color:%1\">").arg(plain.name());
    for (const TextRun& run : strongRuns(text)) {
        const QString escaped =
            run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (run.bold)
            html += QStringLiteral("<b style=\"color:%1\">%2</b>").arg(bold.name(), escaped);
        else
            html += escaped;
    }
    return html + QStringLiteral("</span>");
}

} // namespace plodwise
