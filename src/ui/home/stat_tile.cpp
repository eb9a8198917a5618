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

QRectF tileBody(const QWidget* tile) {
    const qreal reach = theme::focusRingReach;
    return QRectF(tile->rect()).adjusted(reach, reach, -reach, -reach);
}

QSize tileSize() {
    const int reach = theme::focusRingReach;
    return {theme::statTileMinWidth + 2 * reach, theme::statTileHeight + 2 * reach};
}

} // namespace

void paintStatTileBody(QPainter& p, const QRectF& r, const QString& value, const QString& label,
                       const QColor& valueColour, const QColor& outline) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), theme::tileRadius, theme::tileRadius);
    p.fillPath(path, theme::pageBackground);
    p.setPen(QPen(outline, 1));
    p.drawPath(path);
    p.setPen(valueColour);
    p.setFont(theme::uiFont(theme::figureFontSize, QFont::Bold));
    p.drawText(QRectF(r.left(), r.top() + kValueTop, r.width(), theme::statValueHeight),
               Qt::AlignCenter, value);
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
    setFixedSize(tileSize());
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
    return tileSize();
}

QRectF StatTile::bodyRect() const {
    return tileBody(this);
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

// --- StreakTile -------------------------------------------------------------------------

StreakTile::StreakTile(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(tileSize());
    retranslate();
}

void StreakTile::setValue(const QString& value, bool alive) {
    m_value = value;
    m_alive = alive;
    setAccessibleDescription(value);
    update();
}

void StreakTile::retranslate() {
    setAccessibleName(I18n::t(QStringLiteral("hero.statStreak")));
    update();
}

void StreakTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QSize StreakTile::sizeHint() const {
    return tileSize();
}

void StreakTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStatTileBody(p, tileBody(this), m_value, I18n::t(QStringLiteral("hero.statStreak")),
                      m_alive ? theme::amber : theme::textMuted, theme::cardOutline);
}

} // namespace plodwise
