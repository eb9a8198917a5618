/*
 * Qt Test cases for startup and shell behaviour: the activity quiet threshold, autostart decisions
 * carried across simulated restarts, how a launch-at-login entry is recognised as ours and
 * enabled, and keeping the uninstall entry's version in step. Every test runs inside one temporary
 * home whose config and appdata directories are wiped beforehand. restart reconfigures LocalStore,
 * so the next LocalStore::open reads preferences from disk as a fresh process would.
 */
#include "fake_secret_store.h"
#include "platform/launch_at_login.h"
#include "platform/uninstall_entry.h"
#include "shell/shell_rules.h"
#include "state/autostart_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;

namespace {

// Keeps the uninstall key in memory and counts setDisplayVersion calls and whether close ran, so
// tests can see if syncUninstallVersion wrote at all.
struct RecordingKey final : UninstallKeyStore {
    bool exists = true;
    std::optional<QString> version;
    int writes = 0;
    bool closed = false;
    // Opening succeeds only while exists is true; tests clear it to model a key that isn't there.
    bool open() override { return exists; }
    std::optional<QString> displayVersion() override { return version; }
    bool setDisplayVersion(const QString& v) override {
        version = v;
        ++writes;
        return true;
    }
    void close() override { closed = true; }
};

} // namespace

class ShellRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString installerFile() const { return m_home.filePath("appdata/Plodwise/install-autostart"); }
    XdgLaunchAtLogin launch() const {
        return XdgLaunchAtLogin("Plodwise", "/opt/Plodwise/plodwise");
    }

    void writeInstallerChoice(const QByteArray& choice) {
        QDir().mkpath(QFileInfo(installerFile()).absolutePath());
        QFile f(installerFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(choice);
    }

    // Each run of the program loads the preferences anew.
    void restart() {
        LocalStore::configure({{m_home.filePath("config/Plodwise/preferences.json"),
                                m_home.filePath("appdata/Plodwise")},
                               std::make_shared<FakeSecretStore>()});
    }

private slots:
    // Set once for the whole case, because the temporary directory outlives every test;
    // launch-at-login entries then land under it instead of the real home.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8()); }

    // Wiping both directories makes each test a first run, with no autostart decision and no
    // installer choice on disk.
    void init() {
        QDir(m_home.filePath("config")).removeRecursively();
        QDir(m_home.filePath("appdata")).removeRecursively();
        restart();
    }

    // Quiet is measured from the previous activity, whatever happened in between.
    void activityAfterQuiet_data() {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("triggers");
        // With the last activity at 1000 ms, a touch at 30999 stays quiet and one at 31000
        // triggers, so a gap of exactly 30000 ms counts.
        QTest::newRow("29999") << qint64(29'999) << false;
        QTest::newRow("30000") << qint64(30'000) << true;
        QTest::newRow("long") << qint64(600'000) << true;
    }
    void activityAfterQuiet() {
        QFETCH(qint64, gap);
        QFETCH(bool, triggers);
        ActivityClock clock(1000);
        QCOMPARE(clock.touch(1000 + gap), triggers);
        QVERIFY(!clock.touch(1000 + gap + 10)); // a burst triggers once
    }

    void firstRunTurnsLaunchAtLoginOnOnce() {
        XdgLaunchAtLogin login = launch();
        LocalStore store = LocalStore::open();
        // The first run has no stored decision, so the rules turn launch at login on and record
        // that they did.
        QVERIFY(applyAutostartRules(store, login));
        QVERIFY(store.autostartInitialized());
        QVERIFY(QFile::exists(login.entryPath()));

        login.disable(); // the user's own choice
        restart();
        store = LocalStore::open();
        // Once initialized, the rules follow the entry on disk and don't recreate it.
        QVERIFY(!applyAutostartRules(store, login));
        QVERIFY(!QFile::exists(login.entryPath()));
    }

    void installerChoiceOverridesOnce() {
        XdgLaunchAtLogin login = launch();
        writeInstallerChoice("0\n");
        LocalStore store = LocalStore::open();
        // The installer's "0" wins over the first-run default.
        QVERIFY(!applyAutostartRules(store, login));
        QVERIFY(store.autostartInitialized());
        // The installer file is deleted once read, so its choice applies a single time.
        QVERIFY(!QFile::exists(installerFile()));

        login.enable(); // the user turns it on later: kept
        restart();
        store = LocalStore::open();
        QVERIFY(applyAutostartRules(store, login));

        // A new installer file is read again even though autostart is already initialized.
        writeInstallerChoice("false"); // a new installation says otherwise again
        restart();
        store = LocalStore::open();
        QVERIFY(!applyAutostartRules(store, login));
    }

    void userSwitchedOffEntryCountsAsOff() {
        XdgLaunchAtLogin login = launch();
        QVERIFY(login.enable());
        QVERIFY(login.isEnabled());
        QFile entry(login.entryPath());
        QVERIFY(entry.open(QIODevice::Append));
        // An entry marked Hidden=true, as the XDG autostart rules allow, must read as disabled.
        entry.write("Hidden=true\n");
        entry.close();
        QVERIFY(!login.isEnabled());
        // Another program's entry under our name is not ours.
        XdgLaunchAtLogin other("Plodwise", "/usr/bin/elsewhere");
        QVERIFY(other.enable());
        // The other entry has our name but a different executable, so it still isn't counted as
        // enabled.
        QVERIFY(!login.isEnabled());
    }

    void uninstallVersionIsKeptInStep() {
        RecordingKey key;
        key.version = "1.0.0";
        syncUninstallVersion("1.0.0", key);
        // The version already matches, so nothing is written, yet the key is still closed.
        QCOMPARE(key.writes, 0); // already right
        QVERIFY(key.closed);
        syncUninstallVersion("1.1.0", key);
        QCOMPARE(key.version, QStringLiteral("1.1.0"));
        QCOMPARE(key.writes, 1);

        RecordingKey missing;
        missing.exists = false;
        // A key that fails to open gets no write.
        syncUninstallVersion("1.1.0", missing);
        QCOMPARE(missing.writes, 0);
        RecordingKey any;
        // An empty version is never written, even to a key that opens.
        syncUninstallVersion("", any);
        QCOMPARE(any.writes, 0);
    }
};

QTEST_GUILESS_MAIN(ShellRulesTest)
#include "tst_shell_rules.moc"
