#pragma once

#include "logic/task_sections.h"

#include <QWidget>

class QVBoxLayout;

namespace plodwise {

// The day's tasks by section, read-only for now: each section's title and its tasks with
// their progress.
class SectionList : public QWidget {
    Q_OBJECT

public:
    explicit SectionList(QWidget* parent = nullptr);
    void setSections(const DaySections& sections);

private:
    QVBoxLayout* m_layout;
};

} // namespace plodwise
