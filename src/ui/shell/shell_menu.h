#pragma once

#include "kit/hover_button.h"
#include "kit/menu_panel.h"
#include "kit/overlay_host.h"

#include <functional>

namespace plodwise {

class AppState;
class QuickAddShortcutController;

// A row of the shell menu: an icon, or the check box of a switch, and a label.
class ShellMenuRow : public HoverButton {
    Q_OBJECT

public:
    // A row with a line icon.
    ShellMenuRow(const char* icon, const QString& label, QWidget* parent = nullptr);
    // A switch row: a check box that shows the state it is given, not one of its own.
    explicit ShellMenuRow(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // A muted text at the right end of the row, such as the key of a shortcut.
    void setHint(const QString& hint);
    QString hint() const { return m_hint; }

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;
    // A press asks for the change; the box follows once the new state is read back.
    void nextCheckState() override {}

private:
    const char* m_icon = nullptr;
    QString m_hint;
};

// The title bar's menu: About, Check for Updates, Launch at startup and, where the program
// offers it, the quick-add shortcut.
class ShellMenuPanel : public MenuPanel {
    Q_OBJECT

public:
    ShellMenuPanel(bool autostart, QWidget* parent = nullptr);
    void setAutostart(bool on);

signals:
    void aboutChosen();
    void updatesChosen();
    void autostartToggled();
    void importChosen();
    void exportChosen();

public:
    // The switch of the system-wide quick-add key, below the others; it follows the controller
    // and a press turns the key on or off.
    void addQuickAddShortcut(QuickAddShortcutController& controller);
    ShellMenuRow* quickAddShortcutRow() const { return m_quickAdd; }
    // "Import…" and "Export…" of task files, in the current language.
    void addTransferRows();

private:
    void showQuickAddShortcut(const QuickAddShortcutController& controller);

    ShellMenuRow* m_autostart;
    ShellMenuRow* m_quickAdd = nullptr;
};

// Makes the shell menu of `window` offer the quick-add key's switch (the program calls it once
// it has both).
void offerQuickAddShortcut(QWidget* window, QuickAddShortcutController* controller);

// Makes the shell menu of `window` offer the import and export of task files for `app`.
void offerTaskTransfer(QWidget* window, AppState* app);

// Opens the menu below the title bar's menu button (`button` in global coordinates).
// `onClosed` runs once the menu has gone, however it went.
LayerHandle openShellMenu(QWidget* window, QRect button, bool autostart,
                          std::function<void()> about, std::function<void()> updates,
                          std::function<void()> toggleAutostart,
                          std::function<void()> onClosed = {});

// The About box: logo, brand, version ("—" while unknown), tag line, two links.
LayerHandle openAboutBox(QWidget* window, const QString& version, const QUrl& webSite);

} // namespace plodwise
