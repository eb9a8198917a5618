#pragma once

#include "logic/day_summary.h"

#include <QWidget>

namespace plodwise {

class StatTile;
class StreakTile;

// The summary card of the day: title, date, motivation pill, the three stat tiles and the
// streak tile, the progress line and bar. It shows a DaySummary; it decides nothing itself.
class HeroCard : public QWidget {
    Q_OBJECT

public:
    explicit HeroCard(QWidget* parent = nullptr);

    void setSummary(DaySummary summary, const QString& dateText);
    const DaySummary& summary() const { return m_summary; }
    QString dateText() const { return m_dateText; }
    QList<StatTile*> statTiles() const { return m_tiles; }
    StreakTile* streakTile() const { return m_streak; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

signals:
    // A stat tile was pressed: show that section.
    void sectionRequested(SectionKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeTiles();
    void retranslate();

    DaySummary m_summary;
    QString m_dateText;
    QList<StatTile*> m_tiles;
    StreakTile* m_streak = nullptr;
};

} // namespace plodwise
