/*
 * Checks the quick-add global shortcut. Key text is parsed and written, each key gets an X11
 * keysym, a Windows virtual key and a portal trigger name, and the X11 modifier and lock-key rules
 * are checked on their own. X11GlobalShortcut grabs are checked against a second real X
 * connection, OtherClient, so an X display such as xvfb-run is needed. QuickAddShortcutController
 * is driven through FakeShortcut to check that its on switch and key are stored in LocalStore and
 * read back after a restart.
 */
#include "await.h"
#include "fake_secret_store.h"
#include "platform/global_shortcut.h"
#include "platform/x11_global_shortcut.h"
#include "state/quick_add_shortcut.h"
#include "storage/local_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <xcb/xcb.h>

using namespace plodwise;

namespace {

// Answers binds as told and notes the keys it was asked for.
class FakeShortcut final : public GlobalShortcut {
public:
    // Records each key asked for and returns the preset answer; held follows whether that answer
    // is ok, and a default Result counts as ok.
    QCoro::Task<Result> bind(QKeyCombination key) override {
        keys.append(key);
        held = answer.ok();
        co_return answer;
    }
    void unbind() override { held = false; }

    Result answer;
    QList<QKeyCombination> keys;
    bool held = false;
};

// Another X client, holding keys on the root window as any program may.
class OtherClient {
public:
    OtherClient() {
        // A null display name makes xcb use the DISPLAY environment variable; the root of the
        // first screen is where keys are grabbed.
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // The keycode of the space bar on this server's keyboard.
    xcb_keycode_t space() const {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        // count covers every keycode from min to max inclusive. The mapping lists
        // keysyms_per_keycode entries per keycode, so entry i belongs to keycode min + i /
        // keysyms_per_keycode. 0x20 is the keysym the space row below expects, and 0 comes back
        // when no keycode carries it.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)),
            nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t found = 0;
        for (int i = 0; i < count * reply->keysyms_per_keycode && !found; ++i)
            if (syms[i] == 0x20)
                found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        // xcb allocates the reply, and the caller must free it.
        free(reply);
        return found;
    }

    // True when the server let this client have the key.
    bool grab(quint16 modifiers) {
        // The checked request, together with xcb_request_check, waits for the server's answer, so
        // a key already held by another client comes back as an error; freeing a null error does
        // nothing.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, space(),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return !error;
    }
    void ungrab(quint16 modifiers) {
        xcb_ungrab_key(m_connection, space(), m_root, modifiers);
        xcb_flush(m_connection);
        // Ungrab sends no reply, so a round trip through a request that has one makes sure the
        // server has handled it before the next grab is tried.
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// Control plus Mod1, the value x11Modifiers gives for Ctrl+Alt.
constexpr quint16 kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

} // namespace

class GlobalShortcutTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs before each test: the prefs file is removed so each test starts from default settings,
    // with a fake secret store.
    void init() {
        QFile::remove(m_dir.filePath("prefs.json"));
        LocalStore::configure(
            {{m_dir.filePath("prefs.json"), QString()}, std::make_shared<FakeSecretStore>()});
    }

    void keyTextRoundTrips_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("written");
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("default") << "Ctrl+Alt+Space" << QKeyCombination(ctrlAlt, Qt::Key_Space)
                                 << "Ctrl+Alt+Space";
        // Parsing ignores case, spaces and modifier order. Writing puts modifiers in one fixed
        // order, so "Meta+Shift+k" is written as "Shift+Meta+K".
        QTest::newRow("any case and spaces, any order")
            << " alt + CTRL + space " << QKeyCombination(ctrlAlt, Qt::Key_Space)
            << "Ctrl+Alt+Space";
        QTest::newRow("letter") << "Meta+Shift+k"
                                << QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_K)
                                << "Shift+Meta+K";
        QTest::newRow("function key")
            << "Ctrl+F12" << QKeyCombination(Qt::ControlModifier, Qt::Key_F12) << "Ctrl+F12";
        QTest::newRow("digit") << "Alt+7" << QKeyCombination(Qt::AltModifier, Qt::Key_7) << "Alt+7";
    }
    void keyTextRoundTrips() {
        QFETCH(QString, text);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, written);
        QCOMPARE(parseHotKey(text), std::optional<QKeyCombination>(key));
        QCOMPARE(hotKeyText(key), written);
        // The written text parses back to the same key.
        QCOMPARE(parseHotKey(written), std::optional<QKeyCombination>(key));
    }

    // A key every program would lose, or one we cannot name, is no shortcut.
    void keyTextRefusesWhatCannotBeAShortcut_data() {
        QTest::addColumn<QString>("text");
        // No modifier, Shift alone, a repeated modifier, a missing key, an unknown modifier, an
        // unknown key name, a key outside the table, and empty text are all refused.
        for (const char* text : {"Space", "Shift+A", "Ctrl+Alt+Ctrl+Space", "Ctrl+Alt+", "Hyper+A",
                                 "Ctrl+Alt+Enter key", "Ctrl+Alt+É", ""})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void keyTextRefusesWhatCannotBeAShortcut() {
        QFETCH(QString, text);
        QCOMPARE(parseHotKey(text), std::nullopt);
    }

    void eachPlatformNamesTheKey_data() {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<quint32>("vk");
        QTest::addColumn<QString>("trigger");
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("space") << QKeyCombination(ctrlAlt, Qt::Key_Space) << 0x20u << 0x20u
                               << "CTRL+ALT+space";
        // X names letters by their lower case; Windows by the upper.
        QTest::newRow("letter") << QKeyCombination(Qt::MetaModifier, Qt::Key_Q) << 0x71u << 0x51u
                                << "LOGO+q";
        QTest::newRow("F1") << QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_F1)
                            << 0xffbeu << 0x70u << "CTRL+SHIFT+F1";
        QTest::newRow("F24") << QKeyCombination(Qt::AltModifier, Qt::Key_F24) << 0xffd5u << 0x87u
                             << "ALT+F24";
        QTest::newRow("page down")
            << QKeyCombination(Qt::AltModifier, Qt::Key_PageDown) << 0xff56u << 0x22u << "ALT+Next";
    }
    void eachPlatformNamesTheKey() {
        QFETCH(QKeyCombination, key);
        QFETCH(quint32, keysym);
        QFETCH(quint32, vk);
        QFETCH(QString, trigger);
        QCOMPARE(x11KeySym(key.key()), keysym);
        QCOMPARE(windowsVirtualKey(key.key()), vk);
        QCOMPARE(portalTrigger(key), trigger);
    }

    void keysOutsideTheTableHaveNoNames() {
        // A key outside the table has no name on any of the three platforms.
        QCOMPARE(x11KeySym(Qt::Key_Eacute), std::nullopt);
        QCOMPARE(windowsVirtualKey(Qt::Key_Eacute), std::nullopt);
        QCOMPARE(portalTrigger(QKeyCombination(Qt::ControlModifier, Qt::Key_Eacute)), std::nullopt);
    }

    void x11ModifiersAreTheConventionalBits() {
        // Alt maps to Mod1 and Meta to Mod4.
        QCOMPARE(x11Modifiers(Qt::ControlModifier | Qt::AltModifier), kCtrlAlt);
        QCOMPARE(x11Modifiers(Qt::ShiftModifier | Qt::MetaModifier),
                 quint16(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4));
    }

    // The server matches modifiers exactly: CapsLock or NumLock on must not hide the key.
    void lockKeysGetAGrabEach() {
        const quint16 num = XCB_MOD_MASK_2;
        // One grab per lock state, in this order: plain, CapsLock, NumLock, then both. With no
        // NumLock bit (0), the repeats fall away and two are left.
        const QList<quint16> variants = x11LockVariants(kCtrlAlt, num);
        QCOMPARE(variants, (QList<quint16>{kCtrlAlt, quint16(kCtrlAlt | XCB_MOD_MASK_LOCK),
                                           quint16(kCtrlAlt | num),
                                           quint16(kCtrlAlt | num | XCB_MOD_MASK_LOCK)}));
        // A keyboard without NumLock needs only the CapsLock pair.
        QCOMPARE(x11LockVariants(kCtrlAlt, 0).size(), 2);
    }

    void eventStateMatchesWhateverTheLocks_data() {
        QTest::addColumn<quint16>("state");
        QTest::addColumn<bool>("matches");
        const quint16 num = XCB_MOD_MASK_2;
        QTest::newRow("plain") << kCtrlAlt << true;
        QTest::newRow("caps lock") << quint16(kCtrlAlt | XCB_MOD_MASK_LOCK) << true;
        QTest::newRow("num lock") << quint16(kCtrlAlt | num) << true;
        // Lock and mouse-button bits are ignored when matching; an extra Shift, or a missing Alt,
        // makes no match.
        QTest::newRow("a mouse button down") << quint16(kCtrlAlt | XCB_BUTTON_MASK_1) << true;
        QTest::newRow("shift too") << quint16(kCtrlAlt | XCB_MOD_MASK_SHIFT) << false;
        QTest::newRow("ctrl only") << quint16(XCB_MOD_MASK_CONTROL) << false;
    }
    void eventStateMatchesWhateverTheLocks() {
        QFETCH(quint16, state);
        QFETCH(bool, matches);
        QCOMPARE(x11StateMatches(state, kCtrlAlt, XCB_MOD_MASK_2), matches);
    }

    // Another program holding the key: the grab fails and says so, and keeps none of its
    // variants (a half grab would steal the key only while CapsLock is on).
    void aGrabRefusedByTheServerIsReportedAndUndone() {
        OtherClient other;
        if (!other.connected())
            QFAIL("no X display: run under xvfb-run");
        X11GlobalShortcut ours;
        QVERIFY(ours.isConnected());
        const QKeyCombination key = defaultQuickAddKey();

        // The other client holds only the CapsLock variant, so ours takes the plain one first and
        // is then refused; the reason names the key in its written form.
        QVERIFY(other.grab(kCtrlAlt | XCB_MOD_MASK_LOCK));
        const GlobalShortcut::Result refused = ours.grab(key);
        QCOMPARE(refused.failure, GlobalShortcut::Failure::taken);
        QVERIFY2(refused.reason.contains("Ctrl+Alt+Space"), qPrintable(refused.reason));
        // The plain variant, taken before the refusal, was given back.
        QVERIFY(other.grab(kCtrlAlt));
        other.ungrab(kCtrlAlt);
        other.ungrab(kCtrlAlt | XCB_MOD_MASK_LOCK);

        // Free again: ours now, every variant.
        QVERIFY(ours.grab(key).ok());
        // While ours holds the key, the other client can take neither variant; after unbind the
        // plain one is free again.
        QVERIFY(!other.grab(kCtrlAlt));
        QVERIFY(!other.grab(kCtrlAlt | XCB_MOD_MASK_LOCK));
        ours.unbind();
        QVERIFY(other.grab(kCtrlAlt));
    }

    void noDisplayMeansUnavailable() {
        // With no server at that display name, grab reports unavailable rather than taken.
        X11GlobalShortcut none(":9999");
        QVERIFY(!none.isConnected());
        QCOMPARE(none.grab(defaultQuickAddKey()).failure, GlobalShortcut::Failure::unavailable);
    }

    // Off until turned on; on only once the key is held; the choice survives a restart.
    void theSwitchIsKeptOnceTheKeyIsHeld() {
        auto fake = std::make_shared<FakeShortcut>();
        {
            // The controller lives in an inner scope so it is gone before the restart below. With
            // the switch stored off, applyAtStart binds nothing, and a refused setOn leaves both
            // the controller and the stored switch off.
            QuickAddShortcutController controller(fake);
            testing::await(controller.applyAtStart());
            QVERIFY(fake->keys.isEmpty());
            QVERIFY(!controller.isOn());

            fake->answer = {GlobalShortcut::Failure::taken, QStringLiteral("held")};
            const auto refused = testing::await(controller.setOn(true));
            QCOMPARE(refused.failure, GlobalShortcut::Failure::taken);
            QVERIFY(!controller.isOn());
            QVERIFY(!LocalStore::open().quickAddShortcutOn());

            fake->answer = {};
            QVERIFY(testing::await(controller.setOn(true)).ok());
            QVERIFY(controller.isOn());
            QVERIFY(LocalStore::open().quickAddShortcutOn());
            QCOMPARE(fake->keys.last(), defaultQuickAddKey());
        }
        // Reconfiguring LocalStore on the same prefs file stands for a restart: the switch stays
        // on, and the stored Ctrl+Shift+K is the key bound at start.
        LocalStore::configure(
            {{m_dir.filePath("prefs.json"), QString()}, std::make_shared<FakeSecretStore>()});
        LocalStore::open().setQuickAddKey("Ctrl+Shift+K");
        auto next = std::make_shared<FakeShortcut>();
        QuickAddShortcutController restarted(next);
        testing::await(restarted.applyAtStart());
        QVERIFY(restarted.isOn());
        QCOMPARE(next->keys, (QList<QKeyCombination>{QKeyCombination(
                                 Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K)}));

        // A press from the platform shortcut is passed on as activated while the switch is on;
        // setOn(false) unbinds it and clears the stored switch.
        QSignalSpy activated(&restarted, &QuickAddShortcutController::activated);
        emit next->activated();
        QCOMPARE(activated.count(), 1);
        QVERIFY(testing::await(restarted.setOn(false)).ok());
        QVERIFY(!next->held);
        QVERIFY(!LocalStore::open().quickAddShortcutOn());
        // A press that arrives after the switch went off opens nothing.
        emit next->activated();
        QCOMPARE(activated.count(), 1);
    }

    // A key the user cannot have picked (a hand-edited file) falls back to the default.
    void anUnreadableStoredKeyMeansTheDefault() {
        // "Space" has no modifier, so it does not parse, and the controller uses the default key
        // instead.
        LocalStore::open().setQuickAddKey("Space");
        QuickAddShortcutController controller(std::make_shared<FakeShortcut>());
        QCOMPARE(controller.key(), defaultQuickAddKey());
    }
};

// Runs the slots with a QCoreApplication; the moc include is needed for the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(GlobalShortcutTest)
#include "tst_global_shortcut.moc"
