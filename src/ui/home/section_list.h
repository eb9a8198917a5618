#pragma once

#include "logic/day_summary.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace plodwise {

// The day's tasks by section, read-only for now: each shown section's title and its tasks
// with their progress.
class SectionList : public QWidget {
    Q_OBJECT

public:
    explicit SectionList(QWidget* parent = nullptr);
    void setSections(const QList<ShownSection>& sections);

    // The header of a shown section, or nullptr when the section is not shown.
    QWidget* sectionHeader(SectionKind kind) const { return m_headers.value(int(kind)); }

private:
    QVBoxLayout* m_layout;
    QHash<int, QWidget*> m_headers;
};

} // namespace plodwise
