/*
 * Tests the desktop-portal global shortcut against a fake portal served on a second session-bus
 * connection, which owns the portal's service name only while a FakePortal object lives. Each test
 * builds its own FakePortal, sets its answer, then awaits PortalGlobalShortcut::version() or
 * bind(). The fake answers CreateSession and BindShortcuts with a reply followed by a Response
 * signal on the request path. press() emits Activated on the session it created. The client learns
 * each outcome only from those Response signals, so the answer field alone decides what bind()
 * reports.
 */
#include "await.h"
#include "platform/portal_global_shortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace plodwise;

// Mirrors one entry of the shortcut list as a D-Bus structure of an id and a property map; the two
// streaming operators below write and read the fields in the same order, id first.
struct FakeShortcutEntry {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakeShortcutEntry)

QDBusArgument& operator<<(QDBusArgument& arg, const FakeShortcutEntry& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, FakeShortcutEntry& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The desktop portal as a desktop answers it, on a bus connection of its own: requests answer
// through a Response signal on the request's path, after the call's own reply.
class FakePortal : public QDBusVirtualObject {
public:
    enum class Answer { grant, keep, cancel };

    // A named connection of its own rather than sessionBus(), so the fake's replies and signals
    // come from a unique name other than the client's.
    FakePortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-portal"))) {
        // Both the entry and the list must be registered before qdbus_cast and QVariant::fromValue
        // can carry them in handleMessage.
        qDBusRegisterMetaType<FakeShortcutEntry>();
        qDBusRegisterMetaType<QList<FakeShortcutEntry>>();
        m_bus.registerVirtualObject(kPath, this);
        m_bus.registerService(kService);
    }
    // Giving up the name and closing the named connection leaves the next test with no portal on
    // the bus.
    ~FakePortal() override {
        m_bus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    QString introspect(const QString&) const override { return {}; }

    // Any Get is answered with 1, whatever property is asked, and version() reads that as the
    // portal's version; the other two members are routed by name, and anything else returns false
    // so the message counts as unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("Get")) {
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        // The caller's unique name without its leading colon and with dots as underscores, e.g.
        // :1.42 becomes 1_42; it is the sender part of the session and request paths.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                            .arg(sender, options.value("session_handle_token").toString());
            respond(bus, message, sender, options.value("handle_token").toString(), 0,
                    {{QStringLiteral("session_handle"), m_session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            // Argument 1 holds the shortcut list and argument 3 the options; each entry's
            // preferred_trigger is recorded so a test can check which key was asked for.
            const auto shortcuts = qdbus_cast<QList<FakeShortcutEntry>>(args.value(1));
            for (const FakeShortcutEntry& s : shortcuts)
                triggers.insert(s.id, s.properties.value("preferred_trigger").toString());
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
            // grant hands back every shortcut asked for; keep answers code 0 with an empty list;
            // cancel answers code 1, also with an empty list.
            const QList<FakeShortcutEntry> given =
                answer == Answer::grant ? shortcuts : QList<FakeShortcutEntry>{};
            respond(bus, message, sender, options.value("handle_token").toString(),
                    answer == Answer::cancel ? 1u : 0u,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(given)}});
            return true;
        }
        return false;
    }

    // The signal carries the session path from the last CreateSession, the id, a zero timestamp
    // and empty options.
    void press(const QString& id) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(0)
               << QVariantMap();
        m_bus.send(signal);
    }

    Answer answer = Answer::grant;
    QHash<QString, QString> triggers;

private:
    // The call's reply carries the request path, and the Response signal is then sent from that
    // same path. The client can only match it if it derived this path the same way, from its
    // sender name and handle_token.
    void respond(const QDBusConnection& bus, const QDBusMessage& call, const QString& sender,
                 const QString& token, uint code, const QVariantMap& results) {
        const QString request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        bus.send(response);
    }

    QDBusConnection m_bus;
    QString m_session;
};

} // namespace

class PortalShortcutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Each test talks over the real session bus, so without one every result would fail for an
        // unrelated reason.
        if (!QDBusConnection::sessionBus().isConnected())
            QFAIL("no session bus: run under dbus-run-session");
    }

    // No FakePortal exists here, so nothing owns the portal name and version() resolves to 0.
    void noPortalMeansVersionZero() {
        QCOMPARE(testing::await(PortalGlobalShortcut::version()), 0u);
    }

    void theKeyIsAskedForAndItsPressesHeard() {
        FakePortal portal;
        // The 1 comes from the fake's answer to Get.
        QCOMPARE(testing::await(PortalGlobalShortcut::version()), 1u);
        PortalGlobalShortcut shortcut;
        const auto result = testing::await(shortcut.bind(defaultQuickAddKey()));
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(portal.triggers.value("quick-add"), QStringLiteral("CTRL+ALT+space"));

        QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
        // The unrelated id is sent first. Signals from one connection arrive in order, so by the
        // time quick-add raises activated the earlier signal has already been handled, and a count
        // of 1 shows it was ignored.
        portal.press("something-else");
        portal.press("quick-add");
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
    }

    // A success code with an empty shortcut list stands for the desktop keeping the key for
    // itself.
    void aKeyTheDesktopKeepsIsReportedAsTaken() {
        FakePortal portal;
        portal.answer = FakePortal::Answer::keep;
        PortalGlobalShortcut shortcut;
        const auto result = testing::await(shortcut.bind(defaultQuickAddKey()));
        QCOMPARE(result.failure, GlobalShortcut::Failure::taken);
    }

    // Response code 1 with nothing granted maps to refused, not taken.
    void aCancelledRequestIsRefused() {
        FakePortal portal;
        portal.answer = FakePortal::Answer::cancel;
        PortalGlobalShortcut shortcut;
        const auto result = testing::await(shortcut.bind(defaultQuickAddKey()));
        QCOMPARE(result.failure, GlobalShortcut::Failure::refused);
    }
};

QTEST_GUILESS_MAIN(PortalShortcutTest)
#include "tst_portal_shortcut.moc"
