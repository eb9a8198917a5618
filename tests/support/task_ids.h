#pragma once

#include "models/task.h"

// The ids of a task list, in order: what most list assertions compare.
inline QList<qint64> ids(const QList<plodwise::Task>& tasks) {
    QList<qint64> out;
    for (const plodwise::Task& t : tasks)
        out.append(t->id);
    return out;
}
