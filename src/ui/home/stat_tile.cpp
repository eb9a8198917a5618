#include "home/stat_tile.h"

#include "i18n/i18n.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

constexpr qreal kValueTop = 12;
constexpr qreal kLabelTop = 44;
constexpr qreal kLabelHeight = 16;
constexpr qreal kLabelSpacing = 0.8;

} // namespace

QRectF statTileBody(const QWidget* tile) {
    const qreal reach = theme::focusRingReach;
    return QRectF(tile->rect()).adjusted(reach, reach, -reach, -reach);
}

QSize statTileSize() {
    const int reach = theme::focusRingReach;
    return {theme::statTileMinWidth + 2 * reach, theme::statTileHeight + 2 * reach};
}

void paintStatTileBody(QPainter& p, const QRectF& r, const QString& value, const QString& label,
                       const QColor& valueColour, const QColor& outline, const QColor& fill,
                       const QString& emoji) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), theme::tileRadius, theme::tileRadius);
    p.fillPath(path, fill);
    p.setPen(QPen(outline, 1));
    p.drawPath(path);
    p.setPen(valueColour);
    const QFont figure = theme::uiFont(theme::figureFontSize, QFont::Bold);
    const QRectF valueBox(r.left(), r.top() + kValueTop, r.width(), theme::statValueHeight);
    if (emoji.isEmpty()) {
        p.setFont(figure);
        p.drawText(valueBox, Qt::AlignCenter, value);
    } else {
        // The value and the emoji centred together, each in its own face.
        const QFont face = theme::emojiFont(theme::figureFontSize - 6);
        const qreal valueWidth = QFontMetricsF(figure).horizontalAdvance(value);
        const qreal emojiWidth = QFontMetricsF(face).horizontalAdvance(emoji);
        const qreal left = valueBox.center().x() - (valueWidth + emojiWidth) / 2;
        p.setFont(figure);
        p.drawText(QRectF(left, valueBox.top(), valueWidth + 1, valueBox.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, value);
        p.setFont(face);
        p.drawText(QRectF(left + valueWidth, valueBox.top(), emojiWidth + 1, valueBox.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, emoji);
    }
    QFont small = theme::uiFont(theme::tileLabelFontSize, QFont::Bold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, kLabelSpacing);
    p.setFont(small);
    p.setPen(theme::textTertiary);
    p.drawText(QRectF(r.left() + 4, r.top() + kLabelTop, r.width() - 8, kLabelHeight),
               Qt::AlignCenter | Qt::TextSingleLine, label.toUpper());
}

// --- StatTile ---------------------------------------------------------------------------

StatTile::StatTile(SectionKind kind, const char* labelKey, const QColor& colour, QWidget* parent)
    : HoverButton(parent)
    , m_kind(kind)
    , m_labelKey(labelKey)
    , m_colour(colour) {
    setFixedSize(statTileSize());
    connect(this, &QAbstractButton::clicked, this, [this] { emit sectionRequested(m_kind); });
    retranslate();
    setValue(0);
}

QString StatTile::label() const {
    return I18n::t(QLatin1String(m_labelKey));
}

void StatTile::setValue(int value) {
    m_value = value;
    setAccessibleDescription(QString::number(value));
    update();
}

void StatTile::retranslate() {
    setAccessibleName(label());
    update();
}

void StatTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    HoverButton::changeEvent(event);
}

QSize StatTile::sizeHint() const {
    return statTileSize();
}

QRectF StatTile::bodyRect() const {
    return statTileBody(this);
}

qreal StatTile::bodyRadius() const {
    return theme::tileRadius;
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStatTileBody(p, bodyRect(), QString::number(m_value), label(), m_colour,
                      mixColour(theme::cardOutline, theme::hoverOutline, hoverProgress()));
    paintFocusRing(p);
}

} // namespace plodwise
