#pragma once

#include "kit/tile_button.h"

#include <QVariantAnimation>

namespace plodwise {

// The hero's streak tile: completed days "/" days since the start, with a flame and warm
// colours while the streak is alive, and a calendar badge in its corner. Without a streak it
// shows a dash and does nothing; with one, it rises under the pointer and a press asks for
// the streak calendar.
class StreakTile : public TileButton {
    Q_OBJECT

public:
    explicit StreakTile(QWidget* parent = nullptr);

    // `value` is "—" while no streak is loaded.
    void setValue(const QString& value, bool alive);
    QString value() const { return m_value; }
    bool isAlive() const { return m_alive; }
    bool hasStreak() const;
    // The value as shown, the flame included.
    QString displayText() const;

signals:
    void calendarRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_value;
    bool m_alive = false;
};

} // namespace plodwise
