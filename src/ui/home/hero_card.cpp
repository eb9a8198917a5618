#include "home/hero_card.h"

#include "i18n/i18n.h"
#include "theme/app_theme.h"
#include "theme/gradient_text.h"
#include "theme/palette.h"
#include "theme/tier_style.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

constexpr int kPadding = 22;
constexpr int kTileWidth = 90;
constexpr int kTileHeight = 74;
constexpr int kTileGap = 10;
constexpr int kTitleSize = 23;
constexpr int kHeight = 200;

void drawTile(QPainter& p, const QRectF& r, const QString& value, const QString& label,
              const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    p.fillPath(path, theme::pageBackground);
    p.setPen(QPen(theme::cardOutline, 1));
    p.drawPath(path);
    p.setPen(colour);
    p.setFont(theme::uiFont(22, QFont::Bold));
    p.drawText(QRectF(r.left(), r.top() + 12, r.width(), 25), Qt::AlignCenter, value);
    QFont small = theme::uiFont(10, QFont::Bold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    p.setFont(small);
    p.setPen(theme::textTertiary);
    p.drawText(QRectF(r.left() + 4, r.top() + 44, r.width() - 8, 16), Qt::AlignCenter,
               label.toUpper());
}

} // namespace

HeroCard::HeroCard(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Today"));
}

void HeroCard::setFigures(Figures figures) {
    m_figures = std::move(figures);
    setAccessibleDescription(I18n::t(QStringLiteral("motivation.") + m_figures.motivation.id));
    updateGeometry();
    update();
}

QSize HeroCard::sizeHint() const {
    return {880, kHeight};
}

int HeroCard::heightForWidth(int width) const {
    // Narrow windows put the tiles under the title block.
    return width < 720 ? kHeight + kTileHeight + 16 : kHeight;
}

void HeroCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 18, 18);
    p.fillPath(cardPath, theme::raisedSurface);
    p.setPen(QPen(theme::cardOutline, 1));
    p.drawPath(cardPath);

    const DaySections& s = m_figures.sections;
    const bool narrow = width() < 720;
    const qreal tilesWidth = 4 * kTileWidth + 3 * kTileGap;
    const qreal left = kPadding;
    const qreal textWidth =
        narrow ? width() - 2 * kPadding : width() - 2 * kPadding - tilesWidth - 16;

    // Title, date, motivation.
    const QString title = I18n::t(QStringLiteral("hero.title"));
    QFont titleFont = theme::uiFont(kTitleSize, QFont::Bold);
    paintGradientText(p, QRectF(left, kPadding, textWidth, 32), Qt::AlignLeft | Qt::AlignTop, title,
                      titleFont,
                      {{0.0, theme::titleGradientStart}, {1.0, theme::titleGradientEnd}});
    p.setFont(theme::uiFont(13));
    p.setPen(theme::textTertiary);
    p.drawText(QRectF(left, kPadding + 38, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               m_figures.dateText);

    const TierStyle tier = tierStyle(m_figures.motivation.tier);
    const QString pillText = I18n::t(QStringLiteral("motivation.") + m_figures.motivation.id);
    QFont pillFont = theme::uiFont(13, QFont::DemiBold);
    QFont emojiFont = pillFont;
    emojiFont.setFamilies(theme::emojiFontFamilies());
    const QFontMetricsF pm(pillFont);
    const QFontMetricsF em(emojiFont);
    const qreal emojiWidth = em.horizontalAdvance(m_figures.motivation.emoji) + 6;
    const qreal pillInner =
        std::min<qreal>(textWidth - 24 - emojiWidth, pm.horizontalAdvance(pillText) + 1);
    const QRectF textBox =
        pm.boundingRect(QRectF(0, 0, pillInner, 200), Qt::TextWordWrap | Qt::AlignLeft, pillText);
    const QRectF pill(left, kPadding + 70, pillInner + emojiWidth + 24,
                      std::max<qreal>(30, textBox.height() + 12));
    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, pill.height() / 2 > 15 ? 15 : pill.height() / 2, 15);
    p.fillPath(pillPath, tier.background);
    p.setPen(QPen(tier.border, 1));
    p.drawPath(pillPath);
    p.setFont(emojiFont);
    p.setPen(tier.foreground);
    p.drawText(QRectF(pill.left() + 12, pill.top(), emojiWidth, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_figures.motivation.emoji);
    p.setFont(pillFont);
    p.drawText(QRectF(pill.left() + 12 + emojiWidth, pill.top() + 6, pillInner, pill.height() - 12),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, pillText);

    // Tiles.
    const qreal tilesTop = narrow ? kPadding + 110 : kPadding;
    const qreal tilesLeft = narrow ? left : width() - kPadding - tilesWidth;
    const struct {
        qsizetype value;
        const char* key;
        QColor colour;
    } tiles[] = {{s.overdue.size(), "hero.statOverdue", theme::dangerRed},
                 {s.today.size(), "hero.statTodo", theme::accentBlueLight},
                 {s.done.size(), "hero.statDone", theme::accentGreenLight}};
    for (int i = 0; i < 3; ++i)
        drawTile(
            p, QRectF(tilesLeft + i * (kTileWidth + kTileGap), tilesTop, kTileWidth, kTileHeight),
            QString::number(tiles[i].value), I18n::t(QLatin1String(tiles[i].key)), tiles[i].colour);
    drawTile(p, QRectF(tilesLeft + 3 * (kTileWidth + kTileGap), tilesTop, kTileWidth, kTileHeight),
             QStringLiteral("%1/%2").arg(m_figures.streakDays).arg(m_figures.streakSpan),
             I18n::t(QStringLiteral("hero.statStreak")),
             m_figures.streakAlive ? theme::amber : theme::textMuted);

    // Progress line and bar.
    const qsizetype total = s.overdue.size() + s.today.size() + s.done.size();
    const QString progress = total > 0
                                 ? I18n::t(QStringLiteral("hero.progressCount"),
                                           {{QStringLiteral("done"), qlonglong(s.done.size())},
                                            {QStringLiteral("total"), qlonglong(total)}})
                                 : I18n::t(QStringLiteral("hero.progressNone"));
    const qreal barTop = height() - kPadding - 8;
    p.setFont(theme::uiFont(13));
    p.setPen(theme::textSecondary);
    p.drawText(QRectF(left, barTop - 28, width() - 2 * kPadding, 20),
               Qt::AlignLeft | Qt::AlignVCenter, progress);
    p.setFont(theme::uiFont(13, QFont::Bold));
    p.drawText(QRectF(left, barTop - 28, width() - 2 * kPadding, 20),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(s.pct()));
    const QRectF bar(left, barTop, width() - 2 * kPadding, 8);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, 4, 4);
    p.fillPath(barPath, theme::pageBackground);
    const qreal fraction = std::clamp(s.pct() / 100.0, 0.0, 1.0);
    if (fraction > 0) {
        const QRectF fill(bar.left(), bar.top(), bar.width() * fraction, bar.height());
        QLinearGradient g(fill.topLeft(), fill.topRight());
        const bool complete = s.isDayComplete();
        g.setColorAt(0, complete ? theme::amber : theme::accentBlue);
        g.setColorAt(1, complete ? theme::accentGreenLight : theme::accentViolet);
        QPainterPath fillPath;
        fillPath.addRoundedRect(fill, 4, 4);
        p.fillPath(fillPath, g);
    }
}

} // namespace plodwise
