/*
 * Paints the streak tile and turns its presses into a calendar request. setValue derives the alive
 * flag, the enabled state and the accessible description from the text, then repaints; paintEvent
 * combines those fields with TileButton's hover progress to lift the tile, blend its outline and
 * grow the corner badge. The dash doubles as the no-streak marker, and every check of it goes
 * through hasStreak.
 */
#include "streak/streak_tile.h"

#include "i18n/i18n.h"
#include "streak/streak_style.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/stroke_icon.h"

#include <QEvent>
#include <QPainter>

namespace plodwise {
namespace ss = streakstyle;
namespace {

const QString kNoStreak = QStringLiteral("\u2014");
const QString kFlame = QStringLiteral(" \U0001F525");

} // namespace

StreakTile::StreakTile(QWidget* parent)
    : TileButton(parent) {
    // The guard repeats the enabled state: a click asks for the calendar only while a value other
    // than the dash is held.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (hasStreak())
            emit calendarRequested();
    });
    setValue(kNoStreak, false);
    retranslate();
}

bool StreakTile::hasStreak() const {
    // Any text but the dash counts as a streak, an empty string included.
    return m_value != kNoStreak;
}

QString StreakTile::displayText() const {
    return m_alive ? m_value + kFlame : m_value;
}

void StreakTile::setValue(const QString& value, bool alive) {
    m_value = value;
    // A dash can never be alive, so it never gets the flame or the warm colours.
    m_alive = alive && hasStreak();
    // Without a streak there is nothing to open: a plain pointer, no press.
    setEnabled(hasStreak());
    setAccessibleDescription(displayText());
    update();
}

void StreakTile::retranslate() {
    setAccessibleName(I18n::t(QStringLiteral("hero.statStreak")));
    update();
}

void StreakTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    TileButton::changeEvent(event);
}

void StreakTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a streak t stays 0: no rise, no outline blend, no badge growth.
    const qreal t = hasStreak() ? hoverProgress() : 0;
    p.translate(0, -ss::hoverRise * t);
    const QColor rest = m_alive ? ss::aliveOutline : theme::cardOutline;
    paintStatTileBody(
        p, bodyRect(), m_value, I18n::t(QStringLiteral("hero.statStreak")),
        m_alive ? theme::amber : theme::textMuted, mixColour(rest, ss::hoverOutline, t),
        m_alive ? ss::aliveFill : theme::pageBackground, m_alive ? kFlame : QString());
    if (hasStreak()) {
        // The badge sits in the corner.
        const qreal side = ss::badgeSize * (1 + ss::badgeGrowth * t);
        const QRectF body = bodyRect();
        const QPointF centre(body.right() - 9, body.bottom() - 9);
        const QRectF badge(centre.x() - side / 2, centre.y() - side / 2, side, side);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ss::badgeOutline, 1));
        p.setBrush(ss::badgeFill);
        p.drawEllipse(badge);
        // The icon grows the same way: qRound(12 × 1.08 = 12.96) gives 13 px.
        const int icon = qRound(ss::badgeIconSize * (1 + ss::badgeGrowth * t));
        StrokeIcon(icons::streakCalendar, icon, ss::badgeIcon)
            .paint(p, QPointF(std::round(centre.x() - icon / 2.0),
                              std::round(centre.y() - icon / 2.0)));
    }
    // The focus ring is drawn without the hover lift, so it stays where the tile rests.
    p.resetTransform();
    paintFocusRing(p);
}

} // namespace plodwise
