#pragma once

#include "kit/tile_button.h"
#include "logic/day_summary.h"

namespace plodwise {

// One of the hero's counts (overdue, to do, done). Pressing it brings its section into view.
class StatTile : public TileButton {
    Q_OBJECT

public:
    StatTile(SectionKind kind, const char* labelKey, const QColor& colour,
             QWidget* parent = nullptr);

    SectionKind kind() const { return m_kind; }
    void setValue(int value);
    int value() const { return m_value; }
    QString label() const;

signals:
    void sectionRequested(SectionKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    SectionKind m_kind;
    const char* m_labelKey;
    QColor m_colour;
    int m_value = 0;
};

} // namespace plodwise
