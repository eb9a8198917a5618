#pragma once

#include "platform/global_shortcut.h"

#include <QByteArray>
#include <QList>
#include <optional>

class QSocketNotifier;
typedef struct xcb_connection_t xcb_connection_t;

namespace plodwise {

// X's modifier bits for ours: Shift, Lock, Control, Mod1 (Alt), Mod2 … Mod5 (Mod4: Super).
quint16 x11Modifiers(Qt::KeyboardModifiers modifiers);
// The grabs one key needs: the server matches modifiers exactly, so CapsLock and NumLock being
// on must not hide the key. `numLockMask`: the modifier bit NumLock sits on (0: none).
QList<quint16> x11LockVariants(quint16 modifiers, quint16 numLockMask);
// Whether a key event's state is the grabbed chord, whatever the lock keys are.
bool x11StateMatches(quint16 eventState, quint16 modifiers, quint16 numLockMask);

// A passive grab of the key on the root window, over a connection of its own to the X server
// (so the core needs no GUI library, and the grab's events reach us from any program).
class X11GlobalShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    // `display`: the X display's name; empty: $DISPLAY.
    explicit X11GlobalShortcut(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11GlobalShortcut() override;

    bool isConnected() const { return m_connection != nullptr; }

    QCoro::Task<Result> bind(QKeyCombination key) override;
    void unbind() override;
    // With the press's time: X ignores a focus change older than the last one, and window
    // managers judge focus stealing by it.
    void focusWindow(quint64 nativeWindow) override;

    // The same as bind(), without a coroutine.
    Result grab(QKeyCombination key);

private:
    std::optional<quint8> keycodeFor(quint32 keysym) const;
    quint16 numLockMask() const;
    quint32 atom(const char* name) const;
    void readEvents();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    quint8 m_keycode = 0;
    quint16 m_modifiers = 0;
    quint16 m_numLock = 0;
    quint32 m_pressTime = 0;  // the server time of the last press
    QList<quint16> m_grabbed; // the variants held now
};

} // namespace plodwise
