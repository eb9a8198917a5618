#include "platform/global_shortcut.h"

#include "platform/portal_global_shortcut.h"
#include "platform/x11_global_shortcut.h"

#include <QDebug>

namespace plodwise {
namespace {

// Asks the portal first (it works on Wayland too and lets the desktop own the key), the X
// server when no portal offers shortcuts. Chosen once, at the first bind.
class LinuxGlobalShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    QCoro::Task<Result> bind(QKeyCombination key) override {
        if (!m_backend) {
            const uint version = co_await PortalGlobalShortcut::version();
            if (version >= 1) {
                m_backend = std::make_unique<PortalGlobalShortcut>();
            } else {
                auto x11 = std::make_unique<X11GlobalShortcut>();
                if (x11->isConnected())
                    m_backend = std::move(x11);
                else
                    m_backend = std::make_unique<NoGlobalShortcut>();
            }
            qDebug() << "global shortcut through" << m_backend->metaObject()->className();
            connect(m_backend.get(), &GlobalShortcut::activated, this, &GlobalShortcut::activated);
        }
        Result result = co_await m_backend->bind(key);
        co_return result;
    }

    void unbind() override {
        if (m_backend)
            m_backend->unbind();
    }

    void focusWindow(quint64 nativeWindow) override {
        if (m_backend)
            m_backend->focusWindow(nativeWindow);
    }

private:
    std::unique_ptr<GlobalShortcut> m_backend;
};

} // namespace

std::unique_ptr<GlobalShortcut> makeSystemGlobalShortcut() {
    return std::make_unique<LinuxGlobalShortcut>();
}

} // namespace plodwise

#include "system_global_shortcut.moc"
