#pragma once

#include "platform/global_shortcut.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace plodwise {

// The desktop portal's GlobalShortcuts interface: the desktop owns the key (and may let the
// user pick another); we ask for ours in a session and hear Activated.
class PortalGlobalShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    explicit PortalGlobalShortcut(QObject* parent = nullptr);
    ~PortalGlobalShortcut() override;

    // The interface's version on the session bus; 0 when no portal offers it.
    static QCoro::Task<uint> version();

    QCoro::Task<Result> bind(QKeyCombination key) override;
    void unbind() override;

private slots:
    // Activated(o session, s id, t timestamp, a{sv} options), read from the message itself.
    void onActivated(const QDBusMessage& message);

private:
    QString m_session;  // the open session's object path
    int m_requests = 0; // for unique request tokens
};

} // namespace plodwise
