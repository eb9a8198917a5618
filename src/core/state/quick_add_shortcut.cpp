/*
 * Holds a system-wide key through a shared GlobalShortcut and passes its activations on as
 * activated() only while m_on is set. grab() binds the key read from LocalStore and sets m_busy
 * around the await so the screen can show a change in progress. setOn() ignores a request while a
 * change is busy, and it is the only method here that writes the stored on/off preference.
 * applyAtStart() reads that preference to grab the key again.
 */
#include "state/quick_add_shortcut.h"

#include "storage/local_store.h"

#include <QDebug>
#include <QPointer>

namespace plodwise {

QuickAddShortcutController::QuickAddShortcutController(std::shared_ptr<GlobalShortcut> shortcut,
                                                       QObject* parent)
    : QObject(parent) {
    setShortcut(std::move(shortcut));
}

QuickAddShortcutController::~QuickAddShortcutController() {
    if (m_shortcut)
        m_shortcut->unbind();
}

void QuickAddShortcutController::setShortcut(std::shared_ptr<GlobalShortcut> shortcut) {
    if (m_shortcut) {
        m_shortcut->unbind();
        disconnect(m_activation);
    }
    // A null shortcut is replaced by NoGlobalShortcut, so the other methods call m_shortcut
    // without checking for null.
    m_shortcut = shortcut ? std::move(shortcut) : std::make_shared<NoGlobalShortcut>();
    m_activation = connect(m_shortcut.get(), &GlobalShortcut::activated, this, [this] {
        if (m_on)
            emit activated();
    });
    // A replaced shortcut starts out not held; changed is emitted only if the key had been on.
    if (std::exchange(m_on, false))
        emit changed();
}

QKeyCombination QuickAddShortcutController::key() const {
    try {
        // A stored key that does not parse, or a read that throws, falls back to
        // defaultQuickAddKey().
        if (const auto stored = LocalStore::open().quickAddKey())
            if (const auto key = parseHotKey(*stored))
                return *key;
    } catch (const std::exception& e) {
        qDebug() << "reading the quick-add key failed:" << e.what();
    }
    return defaultQuickAddKey();
}

QCoro::Task<void> QuickAddShortcutController::applyAtStart() {
    if (!LocalStore::open().quickAddShortcutOn())
        co_return;
    const GlobalShortcut::Result result = co_await grab();
    if (!result.ok())
        qDebug() << "the quick-add key stays off this time:" << result.reason;
}

QCoro::Task<GlobalShortcut::Result> QuickAddShortcutController::setOn(bool on) {
    if (m_busy)
        co_return GlobalShortcut::Result{};
    if (!on) {
        m_shortcut->unbind();
        LocalStore::open().setQuickAddShortcutOn(false);
        if (std::exchange(m_on, false))
            emit changed();
        co_return GlobalShortcut::Result{};
    }
    QPointer<QuickAddShortcutController> self(this);
    const GlobalShortcut::Result result = co_await grab();
    // Stored only if the controller still exists and the bind succeeded, so a failed bind leaves
    // the preference as it was.
    if (self && result.ok())
        LocalStore::open().setQuickAddShortcutOn(true);
    co_return result;
}

QCoro::Task<GlobalShortcut::Result> QuickAddShortcutController::grab() {
    QPointer<QuickAddShortcutController> self(this);
    // Held for the whole call: the controller may go while a portal asks the user.
    const std::shared_ptr<GlobalShortcut> shortcut = m_shortcut;
    m_busy = true;
    emit changed();
    const GlobalShortcut::Result result = co_await shortcut->bind(key());
    // If the controller was destroyed during the bind, none of its members are touched.
    if (!self)
        co_return result;
    m_busy = false;
    m_on = result.ok();
    emit changed();
    co_return result;
}

} // namespace plodwise
