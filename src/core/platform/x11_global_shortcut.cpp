/*
 * Grabs a key chord on the X root window through xcb and reports its presses as activated. bind
 * looks up a keycode for the key's keysym, finds which modifier bit Num Lock sits on, and grabs
 * every Caps Lock and Num Lock variant of the chord. The socket notifier drives readEvents, which
 * matches presses against the held keycode and modifiers and keeps the press's time so focusWindow
 * can request focus as the user's own act. When the constructor cannot connect or find its screen,
 * m_connection stays null and the public methods do nothing or report unavailable.
 */
#include "platform/x11_global_shortcut.h"

#include <QDebug>
#include <QSocketNotifier>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace plodwise {
namespace {

constexpr quint32 kNumLockKeySym = 0xff7f;
// What a key event's state may carry besides the chord: the lock keys and mouse buttons.
constexpr quint16 kModifierBits = 0xff;

} // namespace

// Alt maps to Mod1 and Meta to Mod4; other Qt modifiers add nothing. Example: Ctrl+Alt gives
// CONTROL 4 | MOD_1 8 = 12.
quint16 x11Modifiers(Qt::KeyboardModifiers modifiers) {
    quint16 bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        bits |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        bits |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        bits |= XCB_MOD_MASK_4;
    return bits;
}

// An X grab matches the exact modifier state, so the chord is grabbed with the locks on and off.
// Example: modifiers 12 and Num Lock mask 16 give 12, 14, 28 and 30. With no Num Lock mask, or one
// already in the chord, only the two Caps Lock variants remain.
QList<quint16> x11LockVariants(quint16 modifiers, quint16 numLockMask) {
    QList<quint16> variants{modifiers, quint16(modifiers | XCB_MOD_MASK_LOCK)};
    if (numLockMask && !(modifiers & numLockMask)) {
        variants.append(modifiers | numLockMask);
        variants.append(modifiers | numLockMask | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

// Drops mouse-button bits (above 0xff) and both lock bits, then compares the rest exactly.
// Example: state 0x11c (button 1, Num Lock 16, Ctrl, Alt) gives 0x0c, which matches modifiers 12.
bool x11StateMatches(quint16 eventState, quint16 modifiers, quint16 numLockMask) {
    const quint16 locks = XCB_MOD_MASK_LOCK | numLockMask;
    return (eventState & kModifierBits & ~locks) == (modifiers & ~locks);
}

X11GlobalShortcut::X11GlobalShortcut(const QByteArray& display, QObject* parent)
    : GlobalShortcut(parent) {
    int screenNumber = 0;
    // An empty display name passes null, so xcb takes the display from the environment.
    xcb_connection_t* c =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen number taken from the display name; a number past the list counts as no
    // display.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = it.data->root;
    // Wakes readEvents whenever the X socket has data.
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11GlobalShortcut::readEvents);
}

X11GlobalShortcut::~X11GlobalShortcut() {
    // Ungrabbing needs the connection, so it comes before the disconnect.
    unbind();
    if (m_connection)
        xcb_disconnect(m_connection);
}

QCoro::Task<GlobalShortcut::Result> X11GlobalShortcut::bind(QKeyCombination key) {
    co_return grab(key);
}

GlobalShortcut::Result X11GlobalShortcut::grab(QKeyCombination key) {
    // Releases the previous chord first, so binding a new key never leaves the old one grabbed.
    unbind();
    if (!m_connection)
        return {Failure::unavailable, QStringLiteral("no X display to grab the key on")};
    const std::optional<quint32> keysym = x11KeySym(key.key());
    if (!keysym)
        return {Failure::badKey, QStringLiteral("the key has no X name")};
    const std::optional<quint8> keycode = keycodeFor(*keysym);
    if (!keycode)
        return {Failure::badKey, QStringLiteral("the keyboard has no such key")};
    m_keycode = *keycode;
    m_modifiers = x11Modifiers(key.keyboardModifiers());
    // The Num Lock bit is read again at each grab, from the server's current modifier mapping.
    m_numLock = numLockMask();

    // Each variant is checked at once: a refusal must undo the ones already held.
    Result result;
    for (const quint16 variant : x11LockVariants(m_modifiers, m_numLock)) {
        // Asynchronous modes keep the keyboard from freezing while a press is delivered.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, variant, m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer to this request, so a failure is known before the next
        // variant is tried.
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        if (error) {
            const int code = error->error_code;
            free(error);
            result =
                code == XCB_ACCESS
                    ? Result{Failure::taken,
                             QStringLiteral("another program holds %1").arg(hotKeyText(key))}
                    : Result{Failure::refused,
                             QStringLiteral("the X server refused the grab (error %1)").arg(code)};
            break;
        }
        // Only variants the server accepted are recorded, so unbind releases exactly those.
        m_grabbed.append(variant);
    }
    if (!result.ok())
        unbind();
    // Replies may have brought events along; they wait in the queue, not on the socket.
    readEvents();
    return result;
}

// xcb_ungrab_key only queues requests; the flush sends them at once.
void X11GlobalShortcut::unbind() {
    if (!m_connection || m_grabbed.isEmpty())
        return;
    for (const quint16 variant : std::as_const(m_grabbed))
        xcb_ungrab_key(m_connection, m_keycode, m_root, variant);
    m_grabbed.clear();
    xcb_flush(m_connection);
}

// Fetches the mapping for every keycode from min to max and returns the lowest keycode carrying
// the keysym in any column, shifted or not. Example: keycodes 8 to 255 give count 248. The result
// is empty when the reply fails or no key carries the keysym.
std::optional<quint8> X11GlobalShortcut::keycodeFor(quint32 keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)),
        nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    std::optional<quint8> found;
    for (int code = 0; code < count && !found; ++code)
        for (int col = 0; col < perCode; ++col)
            if (syms[code * perCode + col] == keysym) {
                found = quint8(setup->min_keycode + code);
                break;
            }
    free(reply);
    return found;
}

// Finds which of the eight modifier rows holds the Num Lock keycode; row n gives mask 1 << n, so
// Mod2 in row 4 gives 16. Returns 0 when there is no Num Lock key or no reply.
quint16 X11GlobalShortcut::numLockMask() const {
    const std::optional<quint8> numLock = keycodeFor(kNumLockKeySym);
    if (!numLock)
        return 0;
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    quint16 mask = 0;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (codes[modifier * perModifier + i] == *numLock)
                mask = quint16(1u << modifier);
    free(reply);
    return mask;
}

quint32 X11GlobalShortcut::atom(const char* name) const {
    // only_if_exists is 0, so a missing atom is created. A failed reply gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(strlen(name)), name), nullptr);
    const quint32 found = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    free(reply);
    return found;
}

void X11GlobalShortcut::focusWindow(quint64 nativeWindow) {
    // A zero press time means no grabbed press has been seen yet, and there is no user action to
    // cite.
    if (!m_connection || !m_pressTime)
        return;
    const auto window = xcb_window_t(nativeWindow);
    // A window manager decides the focus itself: ask it as a program acting on a user's press
    // does (source 1, the press's time). Without one, set it directly.
    xcb_get_property_reply_t* check = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                         0, 1),
        nullptr);
    // Any value in the root's _NET_SUPPORTING_WM_CHECK is taken to mean a window manager is
    // running.
    const bool managed = check && xcb_get_property_value_length(check) > 0;
    free(check);
    if (managed) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1;
        message.data.data32[1] = m_pressTime;
        // Sent to the root with the substructure masks, which is how such requests reach the
        // window manager.
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, m_pressTime);
    }
    xcb_flush(m_connection);
}

void X11GlobalShortcut::readEvents() {
    if (!m_connection)
        return;
    // Drains every queued event, not just one per notifier wakeup.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        bool hit = false;
        // Masking with 0x7f clears the flag set on events sent by other clients, so those presses
        // match too.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS && !m_grabbed.isEmpty()) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            hit =
                press->detail == m_keycode && x11StateMatches(press->state, m_modifiers, m_numLock);
            if (hit)
                m_pressTime = press->time;
        }
        // The event is freed before the signal, since only the keycode and time are needed
        // afterwards.
        free(event);
        if (hit)
            emit activated();
    }
    if (xcb_connection_has_error(m_connection)) {
        // The server went away: nothing more will come, and nothing can be sent.
        qDebug() << "global shortcut: the X connection broke";
        // Clearing the grab list stops unbind from sending ungrabs on the broken connection.
        m_notifier->setEnabled(false);
        m_grabbed.clear();
    }
}

} // namespace plodwise
