#pragma once

#include "kit/hover_button.h"
#include "kit/menu_panel.h"
#include "kit/overlay_host.h"

#include <QRect>

class QLabel;

namespace plodwise {

class AppState;

// One row of the account menu: a line icon and a label; a danger row is red.
class AccountMenuItem : public HoverButton {
    Q_OBJECT

public:
    AccountMenuItem(const char* icon, const QString& label, bool danger, QWidget* parent = nullptr);
    bool isDanger() const { return m_danger; }
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    const char* m_icon;
    bool m_danger;
};

// Who the menu shows as signed in. While the session is not known it is a guest.
struct AccountMenuUser {
    bool guest = true;
    QString email;
    bool hasPassword = true;
};

// Says who is signed in and offers the account actions: for a guest only signing in or
// registering; otherwise the password, a refresh, devices, the calendar link, feedback and
// signing out.
class AccountMenu : public MenuPanel {
    Q_OBJECT

public:
    explicit AccountMenu(const AccountMenuUser& user, QWidget* parent = nullptr);

    QString headerLine() const;
    // The ids of the rows, top to bottom.
    QStringList itemIds() const;
    AccountMenuItem* item(const QString& id) const;

signals:
    void chosen(const QString& id);

private:
    QLabel* m_who;
    QList<QPair<QString, AccountMenuItem*>> m_items;
};

// Where the menu goes for a button at `button` (window coordinates): its right edge 16 right
// of the button's, kept between 160 and 8 short of the window's right edge; its top 6 below
// the button.
QRect accountMenuRect(QRect button, QSize menu, int windowWidth);

// The user as the session knows them now (starting the session if nobody asked for it yet).
AccountMenuUser currentAccountUser(AppState& app);

// Opens the account menu under `button`; an open one closes first. The menu closes when the
// button goes.
LayerHandle openAccountMenu(QWidget* button, AppState& app);

// Carries out a choice of the menu on the window holding `anyWidget`.
void handleAccountChoice(QWidget* anyWidget, AppState& app, const QString& id);

} // namespace plodwise
