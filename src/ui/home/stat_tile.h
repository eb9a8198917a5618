#pragma once

#include "kit/hover_button.h"
#include "logic/day_summary.h"

namespace plodwise {

// The body shared by the stat tiles and the streak tile: the value centred in a box near the
// top, and under it the label in upper case, small, bold, letter-spaced, on one line.
void paintStatTileBody(QPainter& painter, const QRectF& body, const QString& value,
                       const QString& label, const QColor& valueColour, const QColor& outline);

// One of the hero's counts (overdue, to do, done). Pressing it brings its section into view.
class StatTile : public HoverButton {
    Q_OBJECT

public:
    StatTile(SectionKind kind, const char* labelKey, const QColor& colour,
             QWidget* parent = nullptr);

    SectionKind kind() const { return m_kind; }
    void setValue(int value);
    int value() const { return m_value; }
    QString label() const;

    QSize sizeHint() const override;

signals:
    void sectionRequested(SectionKind kind);

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    SectionKind m_kind;
    const char* m_labelKey;
    QColor m_colour;
    int m_value = 0;
};

// The streak tile: completed days "/" days since the start, amber while the streak is alive.
class StreakTile : public QWidget {
    Q_OBJECT

public:
    explicit StreakTile(QWidget* parent = nullptr);

    void setValue(const QString& value, bool alive);
    QString value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_value;
    bool m_alive = false;
};

} // namespace plodwise
