#pragma once

// Small helpers shared by the window tests: a launch-at-login that touches nothing, the
// accessibility tree as a list, a shown window over a signed-in state.

#include "home/home_screen.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "kit/overlay_host.h"
#include "pixels.h"
#include "shell/root_shell.h"
#include "state_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

// Remembers the switch in memory only: the shell's rules are tested on their own.
struct NoLaunch final : plodwise::LaunchAtLogin {
    bool on = false;
    bool enable() override {
        on = true;
        return true;
    }
    bool disable() override {
        on = false;
        return true;
    }
    bool isEnabled() const override { return on; }
};

// Monday 2025-03-10, 09:00 in the state fixture: a list with something in every section.
inline QJsonArray everySection() {
    QJsonArray tasks;
    auto once = [&](qint64 id, const char* text, const char* due, int checked = 0, int target = 1) {
        QJsonObject t{{"id", id},
                      {"text", text},
                      {"type", "once"},
                      {"dueDate", due},
                      {"checkedCount", checked},
                      {"targetCount", target}};
        if (checked >= target)
            t.insert("completedDate", due);
        tasks.append(t);
    };
    once(1, "Renew the library books", "2025-03-08");
    once(2, "Stretch for ten minutes", "2025-03-10", 1, 3);
    once(3, "Reply to Sam about Saturday", "2025-03-10");
    once(4, "Water the plants", "2025-03-10", 1, 1);
    once(5, "Book the dentist", "2025-03-11");
    once(6, "Pay the electricity bill", "2025-03-14");
    tasks.append(QJsonObject{{"id", 7},
                             {"text", "Read 20 pages"},
                             {"type", "repeat"},
                             {"repeat", QJsonObject{{"kind", "daily"}}},
                             {"checkedCount", 0},
                             {"targetCount", 1}});
    return tasks;
}

// Every node under `root` that assistive tools would reach: invisible subtrees are skipped.
inline QList<QAccessibleInterface*> accessibleTree(QAccessibleInterface* root) {
    QList<QAccessibleInterface*> out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        out.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(root);
    return out;
}

// A node a person operates: it offers to be pressed or toggled.
inline bool isInteractive(QAccessibleInterface* node) {
    QAccessibleActionInterface* actions = node->actionInterface();
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction()) ||
           names.contains(QAccessibleActionInterface::toggleAction());
}

// A signed-in state and its window, shown at the program's size and active.
struct ShownShell {
    StateFixture f;
    std::unique_ptr<plodwise::RootShell> shell;

    explicit ShownShell(const QJsonArray& tasks = {}) {
        f.signedInWith(tasks);
        auto launch = std::make_unique<NoLaunch>();
        launchAtLogin = launch.get();
        shell = std::make_unique<plodwise::RootShell>(*f.app, std::move(launch));
        shell->resize(1120, 820);
        shell->show();
        if (!QTest::qWaitForWindowExposed(shell.get()))
            qWarning("the window was not exposed");
        shell->activateWindow();
        if (!QTest::qWaitForWindowActive(shell.get()))
            qWarning("the window did not become active");
    }
    ~ShownShell() { shell.reset(); }

    NoLaunch* launchAtLogin = nullptr;
};

// A signed-in state and its home screen alone, shown at 1000 × 800.
struct ShownHome {
    StateFixture f;
    std::unique_ptr<plodwise::HomeScreen> home;

    explicit ShownHome(const QJsonArray& tasks) {
        f.signedInWith(tasks);
        home = std::make_unique<plodwise::HomeScreen>(*f.app);
        home->resize(1000, 800);
        home->show();
        if (!QTest::qWaitForWindowExposed(home.get()))
            qWarning("not exposed");
    }
    ~ShownHome() {
        home.reset();
        testing::await(f.app->whenIdle());
    }

    plodwise::TaskRow* row(qint64 id) const { return home->sections()->rowFor(id); }
};

// Closes what lies over the window (dialogs, menus), leaving its toasts.
inline void closeDialogs(plodwise::RootShell& shell) {
    const QList<plodwise::LayerHandle> layers = plodwise::OverlayHost::of(&shell)->layers();
    for (const plodwise::LayerHandle& layer : layers) {
        if (layer.content() && !layer.content()->inherits("plodwise::ToastHost"))
            layer.close();
    }
    QCoreApplication::processEvents();
}

// The window's pixel at a point given in `widget`'s coordinates.
inline QColor pixelAt(QWidget* window, QWidget* widget, QPoint at) {
    return window->grab().toImage().pixelColor(widget->mapTo(window, at));
}
