/*
 * Draws the day's summary card and places its four child tiles: three StatTiles and a StreakTile.
 * setSummary stores a DaySummary and a date text, pushes the counts into the tiles and repaints.
 * paintEvent then draws the title, date, motivation pill and progress bar from those stored
 * values. Width decides the layout. Below heroNarrowWidth the tiles drop under the text block and
 * heightForWidth grows the card to fit them; otherwise they sit in a row against the right edge.
 */
#include "home/hero_card.h"

#include "home/stat_tile.h"
#include "i18n/i18n.h"
#include "streak/streak_tile.h"
#include "theme/app_theme.h"
#include "theme/gradient_text.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/tier_style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

constexpr int kPad = theme::heroPadding;
// The width of the row of four tiles at their minimum width, with three gaps between them; on wide
// cards both placeTiles and paintEvent reserve this much at the right.
constexpr qreal kTilesWidth = 4 * theme::statTileMinWidth + 3 * theme::statTileGap;
// Where the date and the motivation pill sit below the top padding.
constexpr qreal kDateTop = 38;
constexpr qreal kPillTop = 70;
constexpr qreal kPillMinHeight = 30;
constexpr qreal kPillPadX = 12;
constexpr qreal kPillPadY = 6;
// The title's box, and the height of one line of the date and progress texts.
constexpr qreal kTitleHeight = 32;
constexpr qreal kLineHeight = 20;
// Space between the text block and the tiles beside it.
constexpr qreal kTextToTiles = 16;
// The progress line's top, above the bar.
constexpr qreal kProgressLineAbove = 28;
// Narrow cards put the tiles this far down, under the title block.
constexpr qreal kNarrowTilesTop = 110;

// One threshold shared by heightForWidth, placeTiles and paintEvent, so the reserved height, the
// tile positions and the text width always agree.
bool isNarrow(int width) {
    return width < theme::heroNarrowWidth;
}

} // namespace

HeroCard::HeroCard(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Height-for-width lets the parent layout ask heightForWidth, so a narrow card gets the extra
    // room for its tile row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const struct {
        SectionKind kind;
        const char* key;
        QColor colour;
    } tiles[] = {{SectionKind::overdue, "hero.statOverdue", theme::dangerRed},
                 {SectionKind::today, "hero.statTodo", theme::accentBlueLight},
                 {SectionKind::done, "hero.statDone", theme::accentGreenLight}};
    for (const auto& t : tiles) {
        auto* tile = new StatTile(t.kind, t.key, t.colour, this);
        connect(tile, &StatTile::sectionRequested, this, &HeroCard::sectionRequested);
        m_tiles.append(tile);
    }
    // placeTiles appends this after the three stat tiles, so it takes the fourth slot in the row.
    m_streak = new StreakTile(this);
    retranslate();
    // An empty day until the screen gives the real one.
    setSummary(summarizeDay({}, nullptr, QDateTime()), QString());
}

void HeroCard::setSummary(DaySummary summary, const QString& dateText) {
    m_summary = std::move(summary);
    m_dateText = dateText;
    // These indices follow the order of the tiles array in the constructor.
    m_tiles[0]->setValue(m_summary.overdue);
    m_tiles[1]->setValue(m_summary.todo);
    m_tiles[2]->setValue(m_summary.done);
    m_streak->setValue(m_summary.streakValue, m_summary.streakAlive);
    // The pill is only painted, not a widget, so its translated motivation text becomes the card's
    // accessible description.
    setAccessibleDescription(I18n::t(QStringLiteral("motivation.") + m_summary.motivation.id));
    update();
}

void HeroCard::retranslate() {
    setAccessibleName(I18n::t(QStringLiteral("hero.title")));
    // Re-reads the stored motivation id, so a language change updates the description without
    // needing a new summary.
    setAccessibleDescription(I18n::t(QStringLiteral("motivation.") + m_summary.motivation.id));
    update();
}

void HeroCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QSize HeroCard::sizeHint() const {
    return {theme::contentMaxWidth, theme::heroHeight};
}

// For example, a narrow card is heroHeight plus one tile height plus a 16 px gap, while a wide
// card is just heroHeight.
int HeroCard::heightForWidth(int width) const {
    // Narrow cards put the tiles under the title block.
    return isNarrow(width) ? theme::heroHeight + theme::statTileHeight + 16 : theme::heroHeight;
}

void HeroCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tiles are positioned by hand rather than by a layout, so every resize must place them
    // again.
    placeTiles();
}

void HeroCard::placeTiles() {
    const bool narrow = isNarrow(width());
    const qreal top = narrow ? kPad + kNarrowTilesTop : kPad;
    // On a wide card the row ends kPad from the right edge, since kTilesWidth spans the whole row.
    // On a narrow card it starts at the left padding, kNarrowTilesTop below the top padding.
    const qreal left = narrow ? kPad : width() - kPad - kTilesWidth;
    const int reach = theme::focusRingReach;
    QList<QWidget*> all(m_tiles.begin(), m_tiles.end());
    all.append(m_streak);
    for (int i = 0; i < all.size(); ++i) {
        // Slots are one minimum tile width plus one gap apart; slot 2, for example, starts at left
        // + 2 × (statTileMinWidth + statTileGap).
        const int x = qRound(left + i * (theme::statTileMinWidth + theme::statTileGap));
        // Each tile is placed focusRingReach up and to the left of its slot, the same allowance
        // that the column and the header make for focus rings.
        all[i]->move(x - reach, qRound(top) - reach);
    }
}

void HeroCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The rect is inset by half a pixel, so the 1 px outline is centred on whole pixels and stays
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, theme::cardRadius, theme::cardRadius);
    p.fillPath(cardPath, theme::raisedSurface);
    p.setPen(QPen(theme::cardOutline, 1));
    p.drawPath(cardPath);

    const DaySummary& d = m_summary;
    const qreal left = kPad;
    // Narrow cards give the text the full inner width; wide ones also leave room for the tile row
    // and kTextToTiles.
    const qreal textWidth =
        isNarrow(width()) ? width() - 2 * kPad : width() - 2 * kPad - kTilesWidth - kTextToTiles;

    // Title, date, motivation.
    paintGradientText(p, QRectF(left, kPad, textWidth, kTitleHeight), Qt::AlignLeft | Qt::AlignTop,
                      I18n::t(QStringLiteral("hero.title")),
                      theme::uiFont(theme::titleFontSize, QFont::Bold),
                      {{0.0, theme::titleGradientStart}, {1.0, theme::titleGradientEnd}});
    p.setFont(theme::uiFont(theme::smallFontSize));
    p.setPen(theme::textTertiary);
    p.drawText(QRectF(left, kPad + kDateTop, textWidth, kLineHeight),
               Qt::AlignLeft | Qt::AlignVCenter, m_dateText);

    const TierStyle tier = tierStyle(d.motivation.tier);
    const QString pillText = I18n::t(QStringLiteral("motivation.") + d.motivation.id);
    const QFont pillFont = theme::uiFont(theme::smallFontSize, QFont::DemiBold);
    QFont emojiFont = pillFont;
    emojiFont.setFamilies(theme::emojiFontFamilies());
    const QFontMetricsF pm(pillFont);
    const QFontMetricsF em(emojiFont);
    // The emoji's advance plus 6 px of space before the text.
    const qreal emojiWidth = em.horizontalAdvance(d.motivation.emoji) + 6;
    // The text column is the smaller of what fits inside textWidth and the text's one-line width
    // plus 1 px. Short texts therefore get a tight pill, and long ones wrap.
    const qreal pillInner =
        std::min<qreal>(textWidth - 2 * kPillPadX - emojiWidth, pm.horizontalAdvance(pillText) + 1);
    // Measures the wrapped text at that width to learn how tall the pill must be; the height
    // passed here is only an upper bound.
    const QRectF textBox = pm.boundingRect(QRectF(0, 0, pillInner, height()),
                                           Qt::TextWordWrap | Qt::AlignLeft, pillText);
    // The pill grows past kPillMinHeight only when the wrapped text plus the vertical padding
    // needs more. For example, two 16 px lines give 32 + 12 = 44.
    const QRectF pill(left, kPad + kPillTop, pillInner + emojiWidth + 2 * kPillPadX,
                      std::max<qreal>(kPillMinHeight, textBox.height() + 2 * kPillPadY));
    QPainterPath pillPath;
    // The radius stays at half the minimum height, so a one-line pill has fully round ends and a
    // taller pill keeps the same corners.
    const qreal pillRadius = kPillMinHeight / 2;
    pillPath.addRoundedRect(pill, pillRadius, pillRadius);
    p.fillPath(pillPath, tier.background);
    p.setPen(QPen(tier.border, 1));
    p.drawPath(pillPath);
    p.setFont(emojiFont);
    p.setPen(tier.foreground);
    p.drawText(QRectF(pill.left() + kPillPadX, pill.top(), emojiWidth, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, d.motivation.emoji);
    p.setFont(pillFont);
    // Drawn with the same width and wrap flag used for measuring, so the lines break exactly as
    // measured.
    p.drawText(QRectF(pill.left() + kPillPadX + emojiWidth, pill.top() + kPillPadY, pillInner,
                      pill.height() - 2 * kPillPadY),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, pillText);

    // Progress line and bar.
    const qreal barHeight = theme::progressBarHeight;
    // The bar is anchored to the bottom padding and the progress line sits kProgressLineAbove
    // above it, so both follow the card's height in either layout.
    const qreal barTop = height() - kPad - barHeight;
    const QRectF line(left, barTop - kProgressLineAbove, width() - 2 * kPad, kLineHeight);
    p.setFont(theme::uiFont(theme::smallFontSize));
    p.setPen(theme::textSecondary);
    // The label and the percentage share one rect, the label aligned left and the percentage
    // aligned right.
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, I18n::t(d.progress.key, d.progress.params));
    p.setFont(theme::uiFont(theme::smallFontSize, QFont::Bold));
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(d.pct));
    const QRectF bar(left, barTop, width() - 2 * kPad, barHeight);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, theme::barRadius, theme::barRadius);
    p.fillPath(barPath, theme::pageBackground);
    // Clamped, so a percentage outside 0–100 neither overflows the track nor produces a negative
    // fill.
    const qreal fraction = std::clamp(d.pct / 100.0, 0.0, 1.0);
    // At zero no fill is drawn at all, rather than a zero-width rounded rect.
    if (fraction > 0) {
        const QRectF fill(bar.left(), bar.top(), bar.width() * fraction, bar.height());
        QLinearGradient g(fill.topLeft(), fill.topRight());
        // A complete day switches the fill gradient from blue–violet to amber–green.
        g.setColorAt(0, d.dayComplete ? theme::amber : theme::accentBlue);
        g.setColorAt(1, d.dayComplete ? theme::accentGreenLight : theme::accentViolet);
        QPainterPath fillPath;
        fillPath.addRoundedRect(fill, theme::barRadius, theme::barRadius);
        p.fillPath(fillPath, g);
    }
}

} // namespace plodwise
