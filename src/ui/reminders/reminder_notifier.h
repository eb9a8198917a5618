#pragma once

#include "platform/notifier.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace plodwise {

class ChimePlayer;

// The reminders' way out of the window: the chime, and a desktop notification through the
// freedesktop notification service on D-Bus, or a tray balloon when no such service answers.
// When the service offers actions, the notification carries "Done" and "Snooze"; a click on
// the notification (or the balloon) opens the window. Nothing here fails towards the caller:
// every fault ends as a debug line.
class ReminderNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    // Where a toast went.
    enum class ToastRoute { Service, Tray, Dropped };
    Q_ENUM(ToastRoute)

    // The session bus and the shipped chime.
    explicit ReminderNotifier(QObject* parent = nullptr);
    // Another bus, and another player (null: the shipped chime).
    ReminderNotifier(const QDBusConnection& bus, std::unique_ptr<ChimePlayer> player,
                     QObject* parent = nullptr);
    ~ReminderNotifier() override;

    // Sets up the notification service. Idempotent once it has succeeded; a failure is
    // logged and a later init() or toast tries again.
    QCoro::Task<void> init();
    bool isReady() const { return m_ready; }

    // The tray icon whose balloon shows toasts while no notification service answers.
    // Not owned; may be null.
    void setTrayFallback(QSystemTrayIcon* tray);

    // What a click on a notification or a balloon does (bring the window forward).
    void setOpenHandler(std::function<void()> open) { m_open = std::move(open); }
    // Whether the service said it shows actions (known once it is set up).
    bool offersActions() const { return m_offersActions; }

    void chime() override;
    // Fire and forget: runs deliverToast().
    void showToast(const QString& title, const QString& body,
                   const QList<qint64>& taskIds) override;
    // The same as an awaitable, telling where the toast went.
    QCoro::Task<ToastRoute> deliverToast(QString title, QString body, QList<qint64> taskIds = {});

    // Path of the notifications' app icon ("" until the service is set up, or when the
    // icon could not be written).
    QString appIconPath() const { return m_appIconPath; }

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void onChimeFailed(const QString& error);
    QString ensureAppIcon() const;
    ToastRoute showOnTray(const QString& title, const QString& body);

    QDBusConnection m_bus;
    ChimePlayer* m_player = nullptr; // owned as a child
    QPointer<QSystemTrayIcon> m_tray;
    QString m_appIconPath;
    bool m_ready = false;
    bool m_offersActions = false;
    bool m_listening = false;
    std::function<void()> m_open;
    // The tasks each shown notification speaks of, until it is closed.
    QHash<uint, QList<qint64>> m_shown;
};

} // namespace plodwise
