#pragma once

#include "api_fixture.h"
#include "berlin.h"
#include "state/app_state.h"

#include <QJsonArray>

// Destroys a state once its work is done, so no background work resumes into a destroyed one.
struct DeleteWhenIdle {
    void operator()(plodwise::AppState* app) const {
        testing::await(app->whenIdle(), 30000);
        delete app;
    }
};
using StatePtr = std::unique_ptr<plodwise::AppState, DeleteWhenIdle>;

// Points the process's local store at a fresh one in `dir`.
inline void
useStoreIn(const QTemporaryDir& dir,
           std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>()) {
    plodwise::LocalStore::configure(
        {{dir.filePath("preferences.json"), dir.filePath("Plodwise")}, std::move(secrets)});
}

// A fresh local store of someone who chose to go on as a guest.
struct GuestStore {
    QTemporaryDir dir;
    GuestStore() {
        useStoreIn(dir);
        plodwise::LocalStore::open().setGuestChosen(true);
    }
};

// A program state talking to the server at `base` (an API base URL).
inline StatePtr stateAt(const QUrl& base, const plodwise::Clock* clock = nullptr,
                        plodwise::Notifier* notifier = nullptr) {
    plodwise::AppState::Config config;
    config.settings = ApiFixture::settingsFor(base);
    if (clock)
        config.clock = clock;
    if (notifier)
        config.notifier = notifier;
    return StatePtr(new plodwise::AppState(config));
}

// Records what the reminder scheduler asks of the desktop, and plays the user's choices on
// a notification.
struct RecordingNotifier final : plodwise::Notifier {
    int chimes = 0;
    QList<QPair<QString, QString>> toasts;
    QList<QList<qint64>> toastTasks;
    void chime() override { ++chimes; }
    void showToast(const QString& title, const QString& body,
                   const QList<qint64>& taskIds) override {
        toasts.append({title, body});
        toastTasks.append(taskIds);
    }
    void choose(plodwise::ReminderAction action, const QList<qint64>& taskIds) const {
        act(action, taskIds);
    }
};

// An AppState over a fresh local store, a fake server that knows the account routes, and a
// clock standing still in Berlin.
struct StateFixture : ApiFixture {
    static constexpr std::chrono::milliseconds kRingDuration{100};

    plodwise::ManualClock clock{berlinAt(2025, 3, 10, 9, 0), berlin()};
    RecordingNotifier notifier;
    bool focused = false;
    std::unique_ptr<plodwise::AppState> app;

    explicit StateFixture(plodwise::ApiClient::Timeouts timeouts = {},
                          plodwise::PeriodicJobs::Periods periods = {})
        : ApiFixture(timeouts) {
        serveNewGuest();
        plodwise::AppState::Config config;
        config.clock = &clock;
        config.settings = settingsFor(server.baseUrl());
        config.timeouts = timeouts;
        config.notifier = &notifier;
        config.windowFocused = [this] {
            return focused;
        };
        config.ringDuration = kRingDuration;
        config.periods = periods;
        app = std::make_unique<plodwise::AppState>(config);
    }

    ~StateFixture() {
        // Background work (version anchoring, settling, uploads) must finish before the state
        // goes, or it would resume into a destroyed state.
        testing::await(app->whenIdle());
        app.reset();
    }

    // Signs in with a stored token and loads the list the server gives.
    QList<plodwise::Task> signedInWith(const QJsonArray& tasks) {
        setToken("user-1");
        server.setFor("GET /api/tasks", FakeHttpServer::Reply::json(200, tasks));
        return testing::await(app->tasks().holder().future());
    }

    QList<plodwise::Task> list() const {
        const auto* v = app->tasks().holder().peek().valueOrNull();
        return v ? *v : QList<plodwise::Task>();
    }

    plodwise::Task taskWithId(qint64 id) const {
        for (const plodwise::Task& t : list()) {
            if (t->id == id)
                return t;
        }
        qFatal("no task %lld", static_cast<long long>(id));
    }

    static QJsonObject task(qint64 id, int checked = 0, int target = 1) {
        return {{"id", id},
                {"text", QStringLiteral("Task %1").arg(id)},
                {"checkedCount", checked},
                {"targetCount", target},
                {"dueDate", "2025-03-10"}};
    }
};
