#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace plodwise {

// A key that works in every program: pressing it anywhere emits activated(). One key per
// object; binding another one replaces it.
class GlobalShortcut : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        none,
        unavailable, // this desktop offers no way to do it
        taken,       // another program holds the key
        badKey,      // a key this system cannot name
        refused,     // the desktop or the user said no
    };
    struct Result {
        Failure failure = Failure::none;
        QString reason; // for the log; empty when bound
        bool ok() const { return failure == Failure::none; }
    };

    using QObject::QObject;

    // Completes once the key is held (or it is known why not). A failed bind leaves no key.
    virtual QCoro::Task<Result> bind(QKeyCombination key) = 0;
    virtual void unbind() = 0;
    // Gives the keyboard focus to one of our windows (a native id) on behalf of the last press:
    // a desktop refuses the focus to a program the user is not using unless it shows the
    // press. Nothing where the desktop needs no such proof.
    virtual void focusWindow(quint64 nativeWindow) { Q_UNUSED(nativeWindow); }

signals:
    void activated();
};

// Where nothing can hold a key for the whole desktop.
class NoGlobalShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    using GlobalShortcut::GlobalShortcut;
    QCoro::Task<Result> bind(QKeyCombination key) override;
    void unbind() override {}
};

// The best this desktop offers: on Linux the desktop portal where it has global shortcuts,
// else a key grab on the X server; RegisterHotKey on Windows. Decided at the first bind().
std::unique_ptr<GlobalShortcut> makeSystemGlobalShortcut();

// The key as the preferences keep it and the menu shows it: "Ctrl+Alt+Space". Modifiers in
// the order Ctrl, Alt, Shift, Meta.
QString hotKeyText(QKeyCombination key);
// Nothing for text that does not name one supported key with at least one of Ctrl, Alt or
// Meta (a plain letter would be taken from every program). Case and spaces around "+" do not
// matter.
std::optional<QKeyCombination> parseHotKey(const QString& text);

// The key the quick-add shortcut uses until the user picks another.
QKeyCombination defaultQuickAddKey();

// What each platform calls the key (no modifiers); nothing for a key outside the table.
std::optional<quint32> x11KeySym(Qt::Key key);
std::optional<quint32> windowsVirtualKey(Qt::Key key);
// The desktop portal's trigger text (the XDG shortcuts format): "CTRL+ALT+space".
std::optional<QString> portalTrigger(QKeyCombination key);

} // namespace plodwise
