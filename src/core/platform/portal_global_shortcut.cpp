/*
 * Holds a system-wide key through the desktop portal's GlobalShortcuts interface on the session
 * bus. bind closes any earlier session, creates a new one, then binds the quick-add shortcut in
 * it. Each of those steps is a portal request whose result comes as a Response signal on a request
 * object, caught by a PortalRequest made before the call. unbind closes the session path kept in
 * m_session, and onActivated matches that path against the portal's Activated signal before
 * emitting activated(). m_requests numbers the tokens so that successive requests get distinct
 * paths.
 */
#include "platform/portal_global_shortcut.h"

#include "platform/dbus_reply.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <coroutine>

namespace plodwise::portal {

// The portal's shortcut structure as marshalled below: an id string followed by a map of
// properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

} // namespace plodwise::portal

// Lets QVariant carry the struct; the D-Bus type is registered in the constructor.
Q_DECLARE_METATYPE(plodwise::portal::PortalShortcut)

namespace plodwise {
namespace {

using portal::PortalShortcut;

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kShortcutId = QStringLiteral("quick-add");
// A portal may show the user a dialog before it answers.
constexpr int kAnswerWaitMs = 120'000;

} // namespace
} // namespace plodwise

namespace plodwise::portal {

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace plodwise::portal

namespace plodwise {
namespace {

// One portal request's Response signal, caught from before the call is made (it may come
// before the call's own reply) until it arrives or the wait ends.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    // Subscribes before any call is made, so a Response that arrives before the call's reply is
    // not lost. If the timer fires first, finish runs with no response recorded, which
    // answerFailure reports as "did not answer".
    explicit PortalRequest(const QString& path) {
        QDBusConnection::sessionBus().connect(
            kService, path, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(); });
    }

    // co_await answered(): resumes on the answer or at the end of the wait.
    struct Answer {
        PortalRequest& request;
        bool await_ready() const { return request.m_done; }
        // The timer starts only when the caller actually waits; an answer that has already come
        // makes await_ready true and skips the wait.
        void await_suspend(std::coroutine_handle<> waiting) {
            request.m_waiting = waiting;
            request.m_timer.start(kAnswerWaitMs);
        }
        void await_resume() const {}
    };
    Answer answered() { return Answer{*this}; }

    std::optional<uint> response() const { return m_response; }
    QVariantMap results() const { return m_results; }

public slots:
    void onResponse(uint response, const QVariantMap& results) {
        m_response = response;
        m_results = results;
        finish();
    }

private:
    // Clearing the handle with exchange resumes the waiting coroutine at most once, whether the
    // answer or the timeout comes first.
    void finish() {
        m_done = true;
        m_timer.stop();
        if (auto waiting = std::exchange(m_waiting, nullptr))
            waiting.resume();
    }

    QTimer m_timer;
    bool m_done = false;
    std::coroutine_handle<> m_waiting;
    std::optional<uint> m_response;
    QVariantMap m_results;
};

// Where the portal will put a request made with `token`.
QString requestPath(const QString& token) {
    // A unique bus name such as ":1.42" loses its colon and has its dots turned into underscores,
    // giving .../request/1_42/plodwise_1 for the token plodwise_1.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

QDBusMessage portalCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Checked in order: an error reply, then no Response within the wait, then a non-zero response
// code. All of these count as refused; only code 0 gives an empty, successful Result.
GlobalShortcut::Result answerFailure(const PortalRequest& request, const QDBusMessage& reply,
                                     const char* what) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {GlobalShortcut::Failure::refused,
                QStringLiteral("%1: %2").arg(QLatin1String(what), reply.errorMessage())};
    if (!request.response())
        return {GlobalShortcut::Failure::refused,
                QStringLiteral("%1: the portal did not answer").arg(QLatin1String(what))};
    if (*request.response() != 0)
        return {GlobalShortcut::Failure::refused, QStringLiteral("%1: the portal said no (%2)")
                                                      .arg(QLatin1String(what))
                                                      .arg(*request.response())};
    return {};
}

} // namespace

PortalGlobalShortcut::PortalGlobalShortcut(QObject* parent)
    : GlobalShortcut(parent) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    const bool listening = QDBusConnection::sessionBus().connect(kService, kPath, kInterface,
                                                                 QStringLiteral("Activated"), this,
                                                                 SLOT(onActivated(QDBusMessage)));
    if (!listening)
        qDebug() << "global shortcut: cannot listen to the portal's Activated signal";
}

// Closes the portal session on destruction, so the key is not left held by a session nobody
// listens to.
PortalGlobalShortcut::~PortalGlobalShortcut() {
    unbind();
}

// Reads the interface's version property; an error reply or a reply with no arguments gives 0.
QCoro::Task<uint> PortalGlobalShortcut::version() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = co_await DBusReply(QDBusConnection::sessionBus().asyncCall(get));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return 0u;
    co_return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
}

QCoro::Task<GlobalShortcut::Result> PortalGlobalShortcut::bind(QKeyCombination key) {
    // Closing the previous session first means a failed bind leaves no key at all.
    unbind();
    const std::optional<QString> trigger = portalTrigger(key);
    if (!trigger)
        co_return Result{Failure::badKey, QStringLiteral("the key has no portal name")};
    // The object may be deleted while a call or answer is awaited, so self is checked after each
    // resume before any member is touched.
    QPointer<PortalGlobalShortcut> self(this);

    const QString sessionToken = QStringLiteral("plodwise_quick_add");
    const QString createToken = QStringLiteral("plodwise_%1").arg(++m_requests);
    PortalRequest created(requestPath(createToken));
    QDBusMessage create = portalCall(QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), createToken},
                          {QStringLiteral("session_handle_token"), sessionToken}};
    const QDBusMessage createReply =
        co_await DBusReply(QDBusConnection::sessionBus().asyncCall(create));
    // An error reply means no Response will follow, so waiting would only run out the two-minute
    // limit.
    if (createReply.type() != QDBusMessage::ErrorMessage)
        co_await created.answered();
    if (!self)
        co_return Result{Failure::refused, QStringLiteral("gone")};
    if (Result failed = answerFailure(created, createReply, "creating a session"); !failed.ok())
        co_return failed;
    // Older portals give the handle as a string, newer ones as an object path.
    const QVariant handle = created.results().value(QStringLiteral("session_handle"));
    // E.g. a handle given as an object path and one given as the string
    // "/org/freedesktop/portal/desktop/session/1_42/plodwise_quick_add" both yield the same path.
    const QString session = handle.canConvert<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();
    if (session.isEmpty())
        co_return Result{Failure::refused, QStringLiteral("the portal gave no session")};
    // Stored before binding, so that the unbind calls below also close this session when binding
    // fails.
    m_session = session;

    const QString bindToken = QStringLiteral("plodwise_%1").arg(++m_requests);
    PortalRequest bound(requestPath(bindToken));
    QDBusMessage bindCall = portalCall(QStringLiteral("BindShortcuts"));
    const QList<PortalShortcut> shortcuts{
        {kShortcutId,
         {{QStringLiteral("description"), QStringLiteral("Quick add a task")},
          {QStringLiteral("preferred_trigger"), *trigger}}}};
    // BindShortcuts takes the session's object path, the shortcut list, a parent window identifier
    // (empty: none) and the options carrying the request token.
    bindCall << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts)
             << QString() << QVariantMap{{QStringLiteral("handle_token"), bindToken}};
    const QDBusMessage bindReply =
        co_await DBusReply(QDBusConnection::sessionBus().asyncCall(bindCall));
    if (bindReply.type() != QDBusMessage::ErrorMessage)
        co_await bound.answered();
    if (!self)
        co_return Result{Failure::refused, QStringLiteral("gone")};
    // unbind closes the session just created, so no half-bound session remains.
    if (Result failed = answerFailure(bound, bindReply, "binding the key"); !failed.ok()) {
        unbind();
        co_return failed;
    }
    // The portal lists the shortcuts it took; ours missing means the desktop kept the key.
    const QList<PortalShortcut> taken =
        qdbus_cast<QList<PortalShortcut>>(bound.results().value(QStringLiteral("shortcuts")));
    const bool ours = std::any_of(taken.begin(), taken.end(),
                                  [](const PortalShortcut& s) { return s.id == kShortcutId; });
    if (!ours) {
        unbind();
        co_return Result{Failure::taken, QStringLiteral("the desktop did not give us the key")};
    }
    co_return Result{};
}

// Close is sent without waiting for its reply, and the session is forgotten at once, so a later
// Activated for it is ignored.
void PortalGlobalShortcut::unbind() {
    if (m_session.isEmpty())
        return;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close")));
    m_session.clear();
}

// Activated carries the session path and the shortcut id as its first two arguments. A signal for
// another session or another id, or any signal while nothing is bound, is ignored.
void PortalGlobalShortcut::onActivated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || m_session.isEmpty())
        return;
    if (args[0].value<QDBusObjectPath>().path() == m_session && args[1].toString() == kShortcutId)
        emit activated();
}

} // namespace plodwise

#include "portal_global_shortcut.moc"
