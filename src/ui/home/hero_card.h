#pragma once

#include "logic/task_sections.h"

#include <QWidget>

namespace plodwise {

// The summary card of the day: title, date, motivation pill, the three stat tiles and the
// streak tile, the progress line and bar.
class HeroCard : public QWidget {
    Q_OBJECT

public:
    struct Figures {
        DaySections sections;
        Motivation motivation;
        QString dateText;
        int streakDays = 0; // completed days
        int streakSpan = 0; // days since the streak's start
        bool streakAlive = false;
    };

    explicit HeroCard(QWidget* parent = nullptr);

    void setFigures(Figures figures);
    const Figures& figures() const { return m_figures; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Figures m_figures;
};

} // namespace plodwise
