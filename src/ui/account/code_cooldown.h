#pragma once

#include "auth/account_actions.h"

#include <QObject>
#include <QTimer>

namespace plodwise {

class AppState;

// The countdown of a code dialog's send button: counts down once a second while the dialog
// lives, and is kept across reopening and restarts for the one address it was started for.
class CodeCooldown : public QObject {
    Q_OBJECT

public:
    CodeCooldown(AppState& app, CodePurpose purpose, QObject* parent);

    qint64 seconds() const { return m_seconds; }
    // Starts counting down from `seconds` (a running countdown is replaced).
    void start(qint64 seconds);
    // Starts it and remembers it for `email`.
    void startFor(const QString& email, qint64 seconds);
    // Takes up the stored countdown when it belongs to `email` (trimmed); otherwise frees the
    // button at once.
    void restore(const QString& email);

signals:
    void changed();

private:
    void tick();

    AppState& m_app;
    CodePurpose m_purpose;
    qint64 m_seconds = 0;
    QTimer m_timer;
};

} // namespace plodwise
