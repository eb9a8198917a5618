// The home screen sorts the whole list on every redraw: categorize + pickMotivation.
#include "logic/task_sections.h"
#include "median.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <cstdio>

using namespace plodwise;

namespace {

QList<Task> mixedTasks(int count, const QDateTime& now) {
    // Every call seeds with 42, so both counts get the same mix run after run, and the first 1,000
    // tasks of the 10,000 list equal the 1,000 list.
    QRandomGenerator rng(42);
    QList<Task> tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i) {
        TaskFields f;
        f.id = i + 1;
        f.text = QStringLiteral("Task %1").arg(i);
        f.createdDate = QStringLiteral("2025-01-01");
        f.targetCount = 1 + rng.bounded(3);
        // bounded(n + 1) yields 0 … n, so with target 2 the count is 0, 1 or 2, and some tasks
        // come out complete.
        f.checkedCount = rng.bounded(int(f.targetCount) + 1);
        // The upper bound is exclusive: due dates run from five days before now to nine days
        // after, which mixes overdue, today and future tasks.
        const QDate due = now.date().addDays(rng.bounded(-5, 10));
        // Cases 0 and 1 make repeating tasks; 2 and 3 both fall to default, so about half are
        // one-off tasks with a due date.
        switch (rng.bounded(4)) {
        case 0:
            f.type = QStringLiteral("repeat");
            f.repeat = TaskRepeat{QStringLiteral("weekly"), QList<int>{1, 3, 5}, {}};
            break;
        case 1:
            f.type = QStringLiteral("repeat");
            f.repeat = TaskRepeat{QStringLiteral("monthly"), {}, int(rng.bounded(1, 32))};
            break;
        default:
            f.dueDate = due.toString(Qt::ISODate);
            // Only a task whose checked count reached its target gets a completed date, set to its
            // due date.
            if (f.checkedCount >= f.targetCount)
                f.completedDate = f.dueDate;
            f.completedAt = rng.bounded(1000000);
        }
        tasks.append(Task(std::move(f)));
    }
    return tasks;
}

} // namespace

int main() {
    // A fixed moment keeps the sections the same whatever day the bench runs.
    const QDateTime now(QDate(2025, 3, 10), QTime(15, 0), QTimeZone("Europe/Berlin"));
    for (int count : {1000, 10000}) {
        const QList<Task> tasks = mixedTasks(count, now);
        int sink = 0;
        const double micros = medianMicros(201, [&] {
            const DaySections s = categorize(tasks, now);
            const int total = int(s.overdue.size() + s.today.size() + s.done.size());
            sink +=
                pickMotivation(total, int(s.done.size()), int(s.overdue.size()), 4, 5).id.size() +
                s.pct();
        });
        // medianMicros gives microseconds per sample; dividing by 1,000 prints milliseconds.
        std::printf("categorize + pickMotivation, %5d tasks: median %.3f ms (%d)\n", count,
                    micros / 1000.0, sink % 10);
    }
    return 0;
}
