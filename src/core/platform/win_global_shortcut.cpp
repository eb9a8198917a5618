/*
 * Registers one chord as a hot key for the thread through the Windows API and reports its
 * WM_HOTKEY as activated. The constructor installs the object as a native event filter on Qt's
 * dispatcher. bind turns the Qt key and modifiers into a virtual key and MOD_ flags and registers
 * them under the fixed id kId. nativeEventFilter matches incoming messages against that id while
 * m_registered is set. unbind runs before each bind and in the destructor, so at most one
 * registration is held.
 */
#include "platform/global_shortcut.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <windows.h>

namespace plodwise {
namespace {

// RegisterHotKey for the thread: WM_HOTKEY then comes through the thread's message queue,
// which Qt's dispatcher shows to native event filters.
class WindowsGlobalShortcut final : public GlobalShortcut, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    WindowsGlobalShortcut() {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~WindowsGlobalShortcut() override { unbind(); }

    QCoro::Task<Result> bind(QKeyCombination key) override {
        unbind();
        // windowsVirtualKey decides which keys can be bound; a key it cannot name fails as badKey
        // before anything is registered.
        const std::optional<quint32> vk = windowsVirtualKey(key.key());
        if (!vk)
            co_return Result{Failure::badKey, QStringLiteral("the key has no Windows name")};
        // MOD_NOREPEAT keeps a held chord from sending repeated WM_HOTKEY messages, so one press
        // gives one activation.
        UINT modifiers = MOD_NOREPEAT;
        if (key.keyboardModifiers() & Qt::ControlModifier)
            modifiers |= MOD_CONTROL;
        if (key.keyboardModifiers() & Qt::AltModifier)
            modifiers |= MOD_ALT;
        if (key.keyboardModifiers() & Qt::ShiftModifier)
            modifiers |= MOD_SHIFT;
        if (key.keyboardModifiers() & Qt::MetaModifier)
            modifiers |= MOD_WIN;
        if (!RegisterHotKey(nullptr, kId, modifiers, *vk)) {
            const DWORD error = GetLastError();
            // Only a chord that is already registered counts as taken; any other error is refused,
            // with the error code in the text.
            co_return Result{error == ERROR_HOTKEY_ALREADY_REGISTERED ? Failure::taken
                                                                      : Failure::refused,
                             QStringLiteral("RegisterHotKey failed (%1)").arg(error)};
        }
        m_registered = true;
        co_return Result{};
    }

    void unbind() override {
        if (m_registered)
            UnregisterHotKey(nullptr, kId);
        m_registered = false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG" && type != "windows_dispatcher_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // Returning true consumes the message; a WM_HOTKEY still queued after unbind passes on
        // unreported.
        if (m_registered && msg->message == WM_HOTKEY && msg->wParam == WPARAM(kId)) {
            emit activated();
            return true;
        }
        return false;
    }

private:
    static constexpr int kId = 0x5157; // any id unique within the program
    bool m_registered = false;
};

} // namespace

std::unique_ptr<GlobalShortcut> makeSystemGlobalShortcut() {
    return std::make_unique<WindowsGlobalShortcut>();
}

} // namespace plodwise

#include "win_global_shortcut.moc"
