/*
 * Delivers reminder alerts outside the window: a chime through a ChimePlayer, and toasts sent as
 * Notify calls to the freedesktop notification service on a D-Bus connection, with a tray balloon
 * as the fallback. init() probes the service, learns whether it shows actions and subscribes once
 * to its ActionInvoked and NotificationClosed signals. deliverToast() runs init() first whenever
 * the notifier is not ready. Each notification that carries actions is kept in m_shown with its
 * task ids until the service reports it closed, so a pressed Done or Snooze is routed back to
 * those tasks.
 */
#include "reminders/reminder_notifier.h"

#include "i18n/i18n.h"
#include "platform/dbus_reply.h"
#include "reminders/chime_player.h"
#include "state/fire_and_forget.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVariantMap>
#include <coroutine>

namespace plodwise {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Plodwise");
const QString kChimeUrl = QStringLiteral("qrc:/assets/reminder_chime.wav");
const QString kLogoResource = QStringLiteral(":/assets/app_logo.png");

// The first reminders wait for the set-up, so a hung service must not hold it for long.
constexpr int kSetupTimeoutMs = 3000;
// How long a Notify call may wait for its reply.
constexpr int kNotifyTimeoutMs = 10000;
// Display time in ms asked of the tray for a balloon.
constexpr int kTrayMessageMs = 10000;

// Formats a failed reply as "message (name)", or just the name when the reply carries no message.
QString errorText(const QDBusMessage& reply) {
    if (reply.errorMessage().isEmpty())
        return reply.errorName();
    return QStringLiteral("%1 (%2)").arg(reply.errorMessage(), reply.errorName());
}

// The service is gone, not just unhappy with one call.
bool serviceMissing(const QDBusMessage& reply) {
    // These three names mean nobody owns the service name or the bus itself is gone; any other
    // error is a failure of that one call and leaves the set-up in place.
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

} // namespace

ReminderNotifier::ReminderNotifier(QObject* parent)
    : ReminderNotifier(QDBusConnection::sessionBus(), nullptr, parent) {}

ReminderNotifier::ReminderNotifier(const QDBusConnection& bus, std::unique_ptr<ChimePlayer> player,
                                   QObject* parent)
    : QObject(parent)
    , m_bus(bus) {
    // With no injected player, the chime comes from the bundled resource.
    if (!player)
        player = std::make_unique<SoundEffectPlayer>(QUrl(kChimeUrl));
    // Ownership moves from the unique_ptr to the Qt parent, so the player is deleted with this
    // notifier.
    m_player = player.release();
    m_player->setParent(this);
    // A failed playback is reported by the player and answered with the system alert in
    // onChimeFailed().
    connect(m_player, &ChimePlayer::failed, this, &ReminderNotifier::onChimeFailed);
}

ReminderNotifier::~ReminderNotifier() = default;

void ReminderNotifier::setTrayFallback(QSystemTrayIcon* tray) {
    // Drops every connection from the previous tray to this object, so its balloon clicks stop
    // opening the window.
    if (m_tray)
        disconnect(m_tray, nullptr, this, nullptr);
    m_tray = tray;
    if (tray)
        connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // Nothing happens until setOpenHandler() has given a handler.
            if (m_open)
                m_open();
        });
}

QCoro::Task<void> ReminderNotifier::init() {
    if (m_ready)
        co_return;
    // With no session bus the notifier stays not ready, so toasts go to the tray and the next
    // toast calls init() again.
    if (!m_bus.isConnected()) {
        const QString reason = m_bus.lastError().isValid() ? m_bus.lastError().message()
                                                           : QStringLiteral("no D-Bus session bus");
        qDebug().noquote() << QStringLiteral("localNotifier setup failed: ") + reason;
        co_return;
    }
    // The object may be destroyed while a call is pending; after each await this guard is checked
    // before any member is touched.
    QPointer<ReminderNotifier> self(this);
    // Asking for the server's identity also starts a service that is only activatable.
    const QDBusMessage question =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetServerInformation");
    const QDBusMessage reply = co_await DBusReply(m_bus.asyncCall(question, kSetupTimeoutMs));
    if (!self)
        co_return;
    // An error reply or a timeout leaves m_ready false, so the next toast retries the whole
    // set-up.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qDebug().noquote() << QStringLiteral("localNotifier setup failed: ") + errorText(reply);
        co_return;
    }
    m_appIconPath = ensureAppIcon();
    // Ready is set before the capabilities reply arrives, so a toast sent while it is pending is
    // built with m_offersActions at its previous value.
    m_ready = true;

    const QDBusMessage capabilities = co_await DBusReply(m_bus.asyncCall(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities"),
        kSetupTimeoutMs));
    if (!self)
        co_return;
    // The reply's first argument is the list of capability names; an error reply or an empty
    // answer means no actions.
    m_offersActions =
        capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty() &&
        capabilities.arguments().constFirst().toStringList().contains(QLatin1String("actions"));
    // The subscriptions are made once across retries; m_listening becomes true only when both
    // succeed, and the second is not tried if the first fails.
    if (!m_listening) {
        m_listening =
            m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                          SLOT(onActionInvoked(uint, QString))) &&
            m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                          SLOT(onNotificationClosed(uint, uint)));
    }
}

void ReminderNotifier::onActionInvoked(uint id, const QString& actionKey) {
    // The signal arrives for every notification the service shows, so ids missing from m_shown are
    // ignored.
    const auto it = m_shown.constFind(id);
    if (it == m_shown.cend())
        return; // another program's notification
    // The entry stays in m_shown here; only onNotificationClosed() removes it. Action keys other
    // than these three are ignored.
    const QList<qint64> tasks = *it;
    if (actionKey == QLatin1String("done"))
        act(ReminderAction::done, tasks);
    else if (actionKey == QLatin1String("snooze"))
        act(ReminderAction::snooze, tasks);
    else if (actionKey == QLatin1String("default") && m_open)
        m_open();
}

void ReminderNotifier::onNotificationClosed(uint id, uint) {
    // The close reason is not used; removing an id that was never stored does nothing.
    m_shown.remove(id);
}

void ReminderNotifier::chime() {
    // A chime still sounding is cut off, so overlapping reminders never ring twice at once.
    m_player->stop();
    m_player->play();
}

void ReminderNotifier::onChimeFailed(const QString& error) {
    qDebug().noquote() << QStringLiteral("chime playback failed, falling back to system alert: ") +
                              error;
    QApplication::beep();
}

void ReminderNotifier::showToast(const QString& title, const QString& body,
                                 const QList<qint64>& taskIds) {
    // The route is discarded; the caller does not wait for delivery.
    fireAndForget(deliverToast(title, body, taskIds), "showToast");
}

QCoro::Task<ReminderNotifier::ToastRoute>
ReminderNotifier::deliverToast(QString title, QString body, QList<qint64> taskIds) {
    qDebug().noquote() << QStringLiteral("REMINDER toast: ") + title + QStringLiteral(" \u2014 ") +
                              body;
    QPointer<ReminderNotifier> self(this);
    // A notifier that was never set up, or was reset after the service vanished, runs the set-up
    // again first.
    if (!m_ready) {
        co_await init();
        if (!self)
            co_return ToastRoute::Dropped;
    }
    // The set-up still failed, so the tray balloon is the only route left.
    if (!m_ready)
        co_return showOnTray(title, body);

    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The service takes the icon as a file URL; with no icon written the field is sent empty.
    const QString icon =
        m_appIconPath.isEmpty() ? QString() : QUrl::fromLocalFile(m_appIconPath).toString();
    // Pairs of action key and label; "default" is a click on the notification itself.
    QStringList actions;
    if (m_offersActions) {
        // The default action is labelled with the title; Done and Snooze follow only when the
        // toast names tasks. Example: a toast for tasks 4 and 9 sends the default, done and snooze
        // pairs, six strings in all.
        actions << QStringLiteral("default") << title;
        if (!taskIds.isEmpty())
            actions << QStringLiteral("done") << I18n::t(QStringLiteral("reminder.done"))
                    << QStringLiteral("snooze") << I18n::t(QStringLiteral("reminder.snooze"));
    }
    // Arguments in Notify's order: app name, replaced id 0 for a new notification, icon, summary,
    // body, actions, no hints, and -1 to let the server choose the expiry.
    notify << kAppName << uint(0) << icon << title << body << actions << QVariantMap()
           << qint32(-1);
    const QDBusMessage reply = co_await DBusReply(m_bus.asyncCall(notify, kNotifyTimeoutMs));
    if (!self)
        co_return ToastRoute::Dropped;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // Only notifications with actions are remembered, since only they can raise ActionInvoked;
        // the reply's first argument is the new notification's id.
        if (!actions.isEmpty() && !reply.arguments().isEmpty())
            m_shown.insert(reply.arguments().constFirst().toUInt(), taskIds);
        co_return ToastRoute::Service;
    }

    qDebug().noquote() << QStringLiteral("notification show failed: ") + errorText(reply);
    // Once the service is gone, m_ready is cleared so the next toast runs init() again, and this
    // one goes to the tray.
    if (serviceMissing(reply)) {
        // Set it up again next time; until then the tray speaks for it.
        m_ready = false;
        co_return showOnTray(title, body);
    }
    // Any other error drops the toast without trying the tray.
    co_return ToastRoute::Dropped;
}

ReminderNotifier::ToastRoute ReminderNotifier::showOnTray(const QString& title,
                                                          const QString& body) {
    // m_tray is a QPointer, so a deleted tray reads as null here and the toast is dropped.
    if (!m_tray)
        return ToastRoute::Dropped;
    m_tray->showMessage(title, body, m_tray->icon(), kTrayMessageMs);
    return ToastRoute::Tray;
}

// The notification service wants the icon as a file; the logo lives in the resource, so it
// is written once into the cache folder.
QString ReminderNotifier::ensureAppIcon() const {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Plodwise";
    const QString path = dir + "/app_logo.png";
    QFile resource(kLogoResource);
    // A cached file whose size matches the resource is reused without writing it again.
    if (QFileInfo(path).size() == resource.size())
        return path;
    if (!QDir().mkpath(dir) || !resource.open(QIODevice::ReadOnly))
        return {};
    QFile::remove(path);
    QFile out(path);
    // A failed or short write deletes the file and returns an empty path, so notifications are
    // sent with an empty icon field.
    if (!out.open(QIODevice::WriteOnly) || out.write(resource.readAll()) != resource.size()) {
        out.remove();
        return {};
    }
    return path;
}

} // namespace plodwise
