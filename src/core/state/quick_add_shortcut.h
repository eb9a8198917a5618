#pragma once

#include "platform/global_shortcut.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace plodwise {

// The system-wide quick-add key: off until the user turns it on, then held in every program
// from each start on. The key comes from the preferences (Ctrl+Alt+Space until another is
// stored).
class QuickAddShortcutController : public QObject {
    Q_OBJECT

public:
    // `shortcut`: the desktop's way of holding a key; null: none.
    explicit QuickAddShortcutController(std::shared_ptr<GlobalShortcut> shortcut,
                                        QObject* parent = nullptr);
    ~QuickAddShortcutController() override;

    void setShortcut(std::shared_ptr<GlobalShortcut> shortcut);

    // Whether the key is held now.
    bool isOn() const { return m_on; }
    // True while a change is on its way (a portal may be asking the user).
    bool isBusy() const { return m_busy; }
    QKeyCombination key() const;

    // At start: takes the key again when the user had it on. A key that cannot be had today
    // (another program holds it) stays wanted for the next start; this run shows it off.
    QCoro::Task<void> applyAtStart();
    // The user's switch. Turning on stores "on" only once the key is held; a failure leaves it
    // off and says why. Ignored (with an empty result) while another change is on its way.
    QCoro::Task<GlobalShortcut::Result> setOn(bool on);
    // Gives the focus to the window the key opened (see GlobalShortcut::focusWindow).
    void focusWindow(quint64 nativeWindow) { m_shortcut->focusWindow(nativeWindow); }

signals:
    // isOn() or isBusy() changed.
    void changed();
    // The key was pressed.
    void activated();

private:
    QCoro::Task<GlobalShortcut::Result> grab();

    std::shared_ptr<GlobalShortcut> m_shortcut;
    QMetaObject::Connection m_activation;
    bool m_on = false;
    bool m_busy = false;
};

} // namespace plodwise
