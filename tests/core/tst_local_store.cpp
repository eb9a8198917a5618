/*
 * Tests LocalStore, which keeps preferences in a JSON file, a device id in a file inside a durable
 * folder, and a token in a secret store, with the preferences file as its fallback. init gives
 * each test a new temporary folder and a new fake secret store. restart reconfigures LocalStore
 * with them, so the next open reads the files again. Tests check which keys were written by
 * reading the preferences file directly, and they damage or plant files with writeFile. The last
 * test runs a separate writer process and kills it, to check that saves it acknowledged are on
 * disk.
 */
#include "await.h"
#include "fake_secret_store.h"
#include "kill_after_acks.h"
#include "storage/local_store.h"
#include "storage/store_error.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;

class LocalStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with LocalStore through configure. Tests switch its available and locked flags and
    // read its values map to see what the store wrote or removed.
    std::shared_ptr<FakeSecretStore> m_secrets;

    // All paths lie inside the per-test temporary folder, so tests never touch the user's real
    // files.
    QString prefsPath() const { return m_dir->filePath("config/preferences.json"); }
    QString durableDir() const { return m_dir->filePath("appdata/Plodwise"); }
    QString idFile() const { return durableDir() + "/device-id"; }

    // A new process's view: the next open() loads the file again.
    void restart(bool withDurableDir = true) {
        // An empty durable path means the store has no device-id file and no installer choice
        // file.
        LocalStore::configure(
            {{prefsPath(), withDurableDir ? durableDir() : QString()}, m_secrets});
    }

    QJsonObject prefsOnDisk() const {
        QFile f(prefsPath());
        // A missing file yields an empty object, and so does content that does not parse, because
        // fromJson then returns a null document. Either way, contains reports every key as absent.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        // Creates missing parent folders first, so files can be planted in the durable folder
        // before the store has made it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed QVERIFY here is recorded and returns from this helper only; the calling test
        // goes on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QString readFile(const QString& path) {
        QFile f(path);
        // A missing file reads as an empty string, which no id or JSON text equals.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void init() {
        // A new folder and secret store for every test, so no test sees files or secrets left by
        // another.
        m_dir = std::make_unique<QTemporaryDir>();
        m_secrets = std::make_shared<FakeSecretStore>();
        restart();
    }

    void firstDeviceIdIsNewUuidKeptInBothPlaces() {
        const QString id = LocalStore::open().deviceId();
        // A lower-case version 4 UUID: the 13th hex digit is 4 and the 17th is one of 8, 9, a or
        // b.
        static const QRegularExpression uuid4(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY2(uuid4.match(id).hasMatch(), qPrintable(id));
        // The new id is written both to the durable file and to the preference key.
        QCOMPARE(readFile(idFile()), id);
        QCOMPARE(prefsOnDisk().value("plodwise_device_id").toString(), id);
        QCOMPARE(LocalStore::open().deviceId(), id);

        // Losing the preferences keeps the identity: the file is adopted.
        QFile::remove(prefsPath());
        // With the preferences gone, the id can only come from the durable file, and it is then
        // written back into the preferences.
        restart();
        QCOMPARE(LocalStore::open().deviceId(), id);
        QCOMPARE(prefsOnDisk().value("plodwise_device_id").toString(), id);
    }

    void deviceIdFileWinsOverPreference() {
        LocalStore::open().deviceId();
        // No restart happens here, yet the next open sees the new file. Its surrounding whitespace
        // is trimmed, so "file-id\r\n" reads as "file-id", and it replaces the preference.
        writeFile(idFile(), "file-id\r\n");
        QCOMPARE(LocalStore::open().deviceId(), QStringLiteral("file-id"));
        QCOMPARE(prefsOnDisk().value("plodwise_device_id").toString(), QStringLiteral("file-id"));
    }

    void blankDeviceIdFileIsRewrittenFromPreference() {
        const QString id = LocalStore::open().deviceId();
        // A file that holds only whitespace counts as blank, so the preference's id is kept and
        // written back to the file.
        writeFile(idFile(), " \n\t");
        QCOMPARE(LocalStore::open().deviceId(), id);
        QCOMPARE(readFile(idFile()), id);
    }

    void withoutDurableFolderNoFileIsTouched() {
        restart(false);
        LocalStore store = LocalStore::open();
        // Without a durable folder there is no id file path to report.
        QVERIFY(!store.durableDeviceIdFile());
        const QString id = store.deviceId();
        // 36 is the length of a UUID in its hyphenated form.
        QCOMPARE(id.size(), 36);
        QCOMPARE(LocalStore::open().deviceId(), id);
        QVERIFY(!QFileInfo::exists(durableDir()));
        // Without a durable folder there is no installer choice to take.
        QVERIFY(!LocalStore::open().takeInstallAutostartPref());
    }

    void queueRoundTripsAndEmptyRemovesTheKey() {
        LocalStore store = LocalStore::open();
        // Two ops of different shapes: the round trip must keep each object and their order.
        const QList<QJsonObject> ops{{{"kind", "check"}, {"id", 1}}, {{"kind", "streak"}}};
        store.saveSyncQueue(ops);
        // The queue is kept as a JSON string inside the preferences, not as a nested array.
        QVERIFY(prefsOnDisk().value("plodwise_sync_queue").isString());
        restart();
        QCOMPARE(LocalStore::open().loadSyncQueue(), ops);
        // Saving an empty list removes the key instead of storing an empty string.
        LocalStore::open().saveSyncQueue({});
        QVERIFY(!prefsOnDisk().contains("plodwise_sync_queue"));
        QVERIFY(LocalStore::open().loadSyncQueue().isEmpty());
    }

    void damagedQueueReadsAsEmpty_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("loaded");
        // Inside a string that holds an array, entries that are not objects are skipped: [1,
        // {...}, "x"] loads one op. Any value that is not a string holding a JSON array loads as
        // an empty queue.
        QTest::newRow("non-objects skipped") << QJsonValue(R"([1, {"kind": "check"}, "x"])") << 1;
        QTest::newRow("not an array") << QJsonValue(R"({"kind": "check"})") << 0;
        QTest::newRow("not JSON") << QJsonValue("[{") << 0;
        QTest::newRow("empty") << QJsonValue("") << 0;
        QTest::newRow("not a string") << QJsonValue(5) << 0;
    }
    void damagedQueueReadsAsEmpty() {
        QFETCH(QJsonValue, stored);
        QFETCH(int, loaded);
        // Writes a preferences file holding only the queue key, then restarts so that open reads
        // it.
        writeFile(prefsPath(),
                  QJsonDocument(QJsonObject{{"plodwise_sync_queue", stored}}).toJson());
        restart();
        QCOMPARE(LocalStore::open().loadSyncQueue().size(), loaded);
        // The damaged value stays until the next save replaces it.
        QCOMPARE(prefsOnDisk().value("plodwise_sync_queue"), stored);
    }

    void flagsStoreOnlyTrue() {
        LocalStore store = LocalStore::open();
        QVERIFY(!store.guestChosen());
        store.setGuestChosen(true);
        // True is stored as the JSON value true; false removes the key instead of storing false.
        QCOMPARE(prefsOnDisk().value("plodwise_guest_chosen"), QJsonValue(true));
        store.setGuestChosen(false);
        QVERIFY(!prefsOnDisk().contains("plodwise_guest_chosen"));
        QVERIFY(!store.guestChosen());

        QVERIFY(!store.autostartInitialized());
        store.markAutostartInitialized();
        restart();
        // The autostart mark survives a restart, so it is read from the file and not only kept in
        // memory.
        QVERIFY(LocalStore::open().autostartInitialized());
        QCOMPARE(prefsOnDisk().value("plodwise_autostart_init"), QJsonValue(true));
    }

    void localePersists() {
        QVERIFY(!LocalStore::open().locale());
        LocalStore::open().setLocale("ja");
        restart();
        QCOMPARE(LocalStore::open().locale(), QStringLiteral("ja"));
    }

    void storedValueOfWrongTypeFailsItsRead() {
        // A stored value of the wrong JSON type makes its getter throw StoreError instead of
        // reading as absent; open itself still succeeds.
        writeFile(prefsPath(), R"({"plodwise_locale": 5, "plodwise_guest_chosen": "yes"})");
        restart();
        QVERIFY_THROWS_EXCEPTION(StoreError, LocalStore::open().locale());
        QVERIFY_THROWS_EXCEPTION(StoreError, LocalStore::open().guestChosen());
    }

    void installerChoiceIsReadOnce_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<bool>>("choice");
        // The content is trimmed and compared without case: "true" or "1" gives true, "false" or
        // "0" gives false, and any other content gives no choice. The file is deleted in every
        // case, so a second take returns nothing.
        QTest::newRow("TRUE padded") << QByteArray("  TRUE \r\n") << std::optional(true);
        QTest::newRow("1") << QByteArray("1") << std::optional(true);
        QTest::newRow("false") << QByteArray("False\n") << std::optional(false);
        QTest::newRow("0") << QByteArray(" 0 ") << std::optional(false);
        QTest::newRow("other word") << QByteArray("yes") << std::optional<bool>();
        QTest::newRow("empty") << QByteArray() << std::optional<bool>();
    }
    void installerChoiceIsReadOnce() {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<bool>, choice);
        const QString path = durableDir() + "/install-autostart";
        writeFile(path, content);
        QCOMPARE(LocalStore::open().takeInstallAutostartPref(), choice);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(LocalStore::open().takeInstallAutostartPref(), std::optional<bool>());
    }

    void cooldownsRoundTrip() {
        LocalStore store = LocalStore::open();
        QVERIFY(!store.codeCooldown());
        store.setCodeCooldown("a@example.com", 1741600800000);
        store.setResetCooldown("b@example.com", 7);
        restart();
        store = LocalStore::open();
        QCOMPARE(store.codeCooldown(), (Cooldown{"a@example.com", 1741600800000}));
        QCOMPARE(store.resetCooldown(), (Cooldown{"b@example.com", 7}));
        // Stored as the address, a NUL character, then the number written in decimal.
        QCOMPARE(prefsOnDisk().value("plodwise_code_cooldown").toString(),
                 QString("a@example.com") + QChar(0) + "1741600800000");
        store.clearCodeCooldown();
        QVERIFY(!store.codeCooldown());
        // Clearing one cooldown leaves the other one in place.
        QVERIFY(store.resetCooldown());
        store.clearResetCooldown();
        QVERIFY(!prefsOnDisk().contains("plodwise_reset_cooldown"));
    }

    void cooldownSplitsAtLastNul_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<Cooldown>>("cooldown");
        const QChar nul(0);
        // The text is split at the last NUL, so an address that holds a NUL stays whole. Without
        // any NUL there is no cooldown. An end that is empty or not a number reads as 0 instead of
        // failing.
        QTest::newRow("address with NUL")
            << QString("a") + nul + "b@x.org" + nul + "99"
            << std::optional(Cooldown{QString("a") + nul + "b@x.org", 99});
        QTest::newRow("no separator") << QString("a@x.org 99") << std::optional<Cooldown>();
        QTest::newRow("end not a number")
            << QString("a@x.org") + nul + "soon" << std::optional(Cooldown{"a@x.org", 0});
        QTest::newRow("empty end")
            << QString("a@x.org") + nul << std::optional(Cooldown{"a@x.org", 0});
    }
    void cooldownSplitsAtLastNul() {
        QFETCH(QString, stored);
        QFETCH(std::optional<Cooldown>, cooldown);
        writeFile(prefsPath(),
                  QJsonDocument(QJsonObject{{"plodwise_reset_cooldown", stored}}).toJson());
        restart();
        QCOMPARE(LocalStore::open().resetCooldown(), cooldown);
    }

    void tokenGoesToSecretStore() {
        testing::await(LocalStore::open().setToken("secret-1"));
        // When a secret store is available, the token goes there and no copy goes to the
        // preferences.
        QCOMPARE(m_secrets->values.value("plodwise_token"), QStringLiteral("secret-1"));
        QVERIFY(!prefsOnDisk().contains("plodwise_token"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("secret-1"));
        // Served from memory the second time, and still whole.
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("secret-1"));
        testing::await(LocalStore::open().clearToken());
        QVERIFY(!m_secrets->values.contains("plodwise_token"));
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
    }

    void tokenFallsBackToPrefsWithoutSecretStore() {
        // With no secret store answering, the token is written to the preferences in clear text.
        m_secrets->available = false;
        testing::await(LocalStore::open().setToken("secret-2"));
        QCOMPARE(prefsOnDisk().value("plodwise_token").toString(), QStringLiteral("secret-2"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("secret-2"));

        // Once a secret store answers again, the clear copy is removed.
        m_secrets->available = true;
        restart();
        // The preferences copy is still read after the secret store comes back. The next setToken
        // moves the token into the secret store and removes the preferences key.
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("secret-2"));
        testing::await(LocalStore::open().setToken("secret-3"));
        QVERIFY(!prefsOnDisk().contains("plodwise_token"));
        QCOMPARE(m_secrets->values.value("plodwise_token"), QStringLiteral("secret-3"));
    }

    void clearTokenRemovesFallbackCopy() {
        m_secrets->available = false;
        testing::await(LocalStore::open().setToken("secret-4"));
        // clearToken removes the preferences copy even when no secret store answers.
        testing::await(LocalStore::open().clearToken());
        QVERIFY(!prefsOnDisk().contains("plodwise_token"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
    }

    // A keyring that would ask for a password (locked, or not set up yet) is left alone: the
    // token goes to the owner-only file and wins over an older keyring copy. Only a sign-in to
    // an account may make it ask.
    void aKeyringThatWouldAskIsUsedOnlyForAnAccountSignIn() {
        m_secrets->locked = true;
        m_secrets->values.insert("plodwise_token", "older");
        restart();
        // A locked keyring is not read, so the older keyring copy is not returned.
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
        // Without a prompt allowance, setToken skips the locked keyring: the keyring keeps "older"
        // and the preferences file takes the new token.
        testing::await(LocalStore::open().setToken("guest-1"));
        QCOMPARE(m_secrets->values.value("plodwise_token"), QStringLiteral("older"));
        QCOMPARE(prefsOnDisk().value("plodwise_token").toString(), QStringLiteral("guest-1"));
        // Reports true while the keyring is locked here, and false once it is unlocked below.
        QVERIFY(testing::await(LocalStore::open().keepingTokenMayPrompt()));

        // Unlocked later, the file's copy still wins over the older one.
        m_secrets->locked = false;
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-1"));
        QVERIFY(!testing::await(LocalStore::open().keepingTokenMayPrompt()));

        m_secrets->locked = true;
        restart();
        // SecretPrompt::allowed lets setToken write into the locked keyring, and the file copy is
        // then removed.
        testing::await(LocalStore::open().setToken("account-1", LocalStore::SecretPrompt::allowed));
        QCOMPARE(m_secrets->values.value("plodwise_token"), QStringLiteral("account-1"));
        QVERIFY(!prefsOnDisk().contains("plodwise_token"));
    }

    // Signing out while the keyring is locked must not bring its copy back once it opens.
    void clearingWhileTheKeyringIsLockedOutlivesItsCopy() {
        m_secrets->values.insert("plodwise_token", "account-1");
        m_secrets->locked = true;
        // The keyring is locked, so its account-1 copy cannot be removed at this point.
        testing::await(LocalStore::open().clearToken());
        m_secrets->locked = false;
        restart();
        // After unlocking, the earlier clear is still honored and the keyring's account-1 is not
        // returned.
        QCOMPARE(testing::await(LocalStore::open().getToken()), std::optional<QString>());
        // The next token replaces both.
        testing::await(LocalStore::open().setToken("guest-2"));
        QCOMPARE(m_secrets->values.value("plodwise_token"), QStringLiteral("guest-2"));
        QVERIFY(!prefsOnDisk().contains("plodwise_token"));
        restart();
        QCOMPARE(testing::await(LocalStore::open().getToken()), QStringLiteral("guest-2"));
    }

    // The folder of the preferences is its owner's alone: made so, and narrowed when an older
    // run (or another program) made it open to others.
    void prefsFolderIsOwnerOnly_data() {
        QTest::addColumn<bool>("existsOpen");
        QTest::newRow("made by the store") << false;
        QTest::newRow("found with mode 0755") << true;
    }
    void prefsFolderIsOwnerOnly() {
        QFETCH(bool, existsOpen);
        const QString folder = QFileInfo(prefsPath()).absolutePath();
        // When the running user owns the file, Qt reports the User flags alongside the Owner
        // flags, so both sets are expected.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                               QFileDevice::WriteUser | QFileDevice::ExeUser;
        if (existsOpen) {
            QVERIFY(QDir().mkpath(folder));
            // Mode 0755: owner read, write and execute, plus read and execute for group and
            // others.
            QVERIFY(QFile::setPermissions(
                folder, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
            restart();
            // Opening alone narrows an existing folder; no write is needed.
            LocalStore::open(); // loading is enough
        } else {
            QVERIFY(!QFileInfo::exists(folder));
            // The first write creates the missing folder with owner-only mode.
            LocalStore::open().setLocale("en");
        }
        QCOMPARE(QFile::permissions(folder), ownerOnly);
    }

    void prefsFileIsOwnerOnly() {
        LocalStore::open().setLocale("en");
        // The file gets owner read and write only, with no execute bit.
        QCOMPARE(QFile::permissions(prefsPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser);
    }

    void corruptPrefsAreMovedAside() {
        writeFile(prefsPath(), "{\"plodwise_locale\": \"ja\""); // cut short
        restart();
        // Expects this debug message; QTest fails the test if it is never printed.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("preferences file was corrupt"));
        LocalStore store = LocalStore::open();
        QVERIFY(!store.locale());
        // The damaged file is renamed with a .corrupt suffix and its bytes kept. The store starts
        // empty, and the next write makes a new file.
        QCOMPARE(readFile(prefsPath() + ".corrupt"),
                 QStringLiteral("{\"plodwise_locale\": \"ja\""));
        store.setLocale("ko");
        QCOMPARE(prefsOnDisk().value("plodwise_locale").toString(), QStringLiteral("ko"));
    }

    void unreadablePrefsFailOpenUntilReadable() {
        QDir().mkpath(prefsPath()); // a folder where the file should be cannot be read
        // open throws while the file cannot be read. Once the path is readable again, open works
        // and writes go through, so nothing is kept from the failure.
        QVERIFY_THROWS_EXCEPTION(StoreError, LocalStore::open());
        QDir(prefsPath()).removeRecursively();
        LocalStore::open().setLocale("es");
        QCOMPARE(prefsOnDisk().value("plodwise_locale").toString(), QStringLiteral("es"));
    }

    void failedWriteChangesNothing() {
        // A plain file named blocker stops the folder blocker/ from being created, so every write
        // must fail.
        writeFile(m_dir->filePath("blocker"), "");
        LocalStore::configure(
            {{m_dir->filePath("blocker/preferences.json"), QString()}, m_secrets});
        LocalStore store = LocalStore::open();
        QVERIFY_THROWS_EXCEPTION(StoreError, store.setLocale("ja"));
        // The failed write leaves the in-memory value unset as well.
        QVERIFY(!store.locale());
    }

    // The default locations, taken from the environment as a real start takes them: the
    // preferences under $XDG_CONFIG_HOME, the durable folder under $APPDATA when it is set and
    // not empty, else under $XDG_DATA_HOME.
    void defaultLocationsFollowTheEnvironment_data() {
        QTest::addColumn<std::optional<QString>>("appData");
        QTest::newRow("APPDATA set") << std::optional<QString>("roaming");
        QTest::newRow("APPDATA empty") << std::optional<QString>("");
        QTest::newRow("APPDATA unset") << std::optional<QString>();
    }
    void defaultLocationsFollowTheEnvironment() {
        QFETCH(std::optional<QString>, appData);
        const QString config = m_dir->filePath("xdg-config");
        const QString data = m_dir->filePath("xdg-data");
        const QString roaming = m_dir->filePath("roaming");
        const QList<QByteArray> names{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA"};
        // The three variables are saved and then restored by the scope guard, so later tests and
        // the process keep their environment.
        QList<std::optional<QByteArray>> saved;
        for (const QByteArray& name : names)
            saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                         : std::nullopt);
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (saved[i])
                    qputenv(names[i], *saved[i]);
                else
                    qunsetenv(names[i]);
            }
        });
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_DATA_HOME", data.toUtf8());
        if (appData)
            qputenv("APPDATA", appData->isEmpty() ? QByteArray() : roaming.toUtf8());
        else
            qunsetenv("APPDATA");
        const QString durable = (appData && !appData->isEmpty() ? roaming : data) + "/Plodwise";

        // A default Setup makes LocalStore take every path from the environment.
        LocalStore::configure(LocalStore::Setup{});
        LocalStore store = LocalStore::open();
        store.setLocale("ko");
        const QString id = store.deviceId();
        QCOMPARE(readFile(config + "/Plodwise/preferences.json").contains("\"ko\""), true);
        QCOMPARE(readFile(durable + "/device-id"), id);
        QCOMPARE(store.durableDeviceIdFile(), durable + "/device-id");
        // The candidate that was not chosen must not have been created.
        const QString other = (appData && !appData->isEmpty() ? data : roaming) + "/Plodwise";
        QVERIFY(!QFileInfo::exists(other)); // nothing elsewhere
    }

    // A writer acknowledges each queue save on stdout and is killed with SIGKILL at a random
    // moment; whatever it acknowledged must be on disk in order, and the file must still parse.
    // Every round starts without a file, so an earlier, longer queue cannot hide a loss.
    void acknowledgedWritesSurviveKill() {
        int kills = 0;
        // Each round asks for between 1 and 40 acknowledgements, because bounded(40) returns 0 to
        // 39.
        for (int round = 0; round < 25; ++round) {
            QFile::remove(prefsPath());
            const int acked = killAfterAcks(PREFS_WRITER, {prefsPath()},
                                            1 + QRandomGenerator::global()->bounded(40));
            // At least one ack per round, so every round checks at least one saved queue.
            QVERIFY(acked > 0);
            ++kills;
            // Even after a kill in mid-write, the file must parse as a whole JSON document.
            QVERIFY(parsesAsJson(prefsPath()));
            // Without a durable folder, so only the preferences file is read back.
            restart(false);
            const QList<QJsonObject> queue = LocalStore::open().loadSyncQueue();
            verifyAckedQueue(queue, acked, round, QStringLiteral("id"));
        }
        qInfo("killed the writer %d times", kills);
    }
};

QTEST_GUILESS_MAIN(LocalStoreTest)
#include "tst_local_store.moc"
