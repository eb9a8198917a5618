#pragma once

#include "services.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <optional>

namespace plodwise {

class AppState;

// One operation that waits in the offline queue.
struct SyncOp {
    QString kind;                       // "check" or "streak"
    std::optional<qint64> taskId;       // check: the task
    std::optional<qint64> checkedCount; // check: the count, already within 0 … target
    std::optional<QJsonObject> payload; // streak: the whole record

    static SyncOp check(qint64 taskId, qint64 checkedCount);
    static SyncOp streak(QJsonObject record);

    QJsonObject toJson() const;
    // Throws ParseError when "kind" is not a string or a member has the wrong type.
    static SyncOp fromJson(const QJsonObject& json);
};

// The queue of check-offs and streak uploads the server could not take when they were made,
// kept on disk and replayed oldest first.
class SyncQueueController : public QObject {
    Q_OBJECT

public:
    explicit SyncQueueController(AppState& app);

    // Operations still waiting as far as this controller knows: 0 until the first enqueue or
    // drain of this run.
    int count() const { return m_count; }

    // Appends the operation; it is on disk when this completes.
    QCoro::Task<void> enqueue(SyncOp op);
    // Replays the queue oldest first. An entry the server cannot take now (isTransientFailure)
    // stops the replay and stays with everything behind it; a definitely refused or unreadable
    // entry is dropped. Never fails; a drain asked for while one runs does nothing.
    QCoro::Task<void> drain();

signals:
    void countChanged(int count);

private:
    QCoro::Task<void> runDrain();
    QCoro::Task<void> execute(ServicesPtr services, SyncOp op);
    void setCount(int count);

    AppState& m_app;
    int m_count = 0;
    bool m_draining = false;
};

} // namespace plodwise
