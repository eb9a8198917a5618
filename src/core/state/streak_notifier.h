#pragma once

#include "models/streak.h"
#include "state/holder.h"
#include "state/services.h"

#include <QObject>

namespace plodwise {

class AppState;

// The account's streak record, kept in step with whether today is complete.
class StreakNotifier : public QObject {
    Q_OBJECT

public:
    explicit StreakNotifier(AppState& app);

    Holder<StreakData>& holder() { return m_holder; }
    const Holder<StreakData>& holder() const { return m_holder; }

    // Marks today completed or not: shown at once, then uploaded; when the server cannot take
    // it now (isTransientFailure) the upload is queued, a definite refusal reloads the record.
    QCoro::Task<void> reconcile(bool dayComplete);

private:
    QCoro::Task<StreakData> build();

    AppState& m_app;
    Holder<StreakData> m_holder;
};

} // namespace plodwise
