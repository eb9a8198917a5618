"""The smaller dialogs, driven as a screen reader user drives them: a row's reminder popover,
the streak calendar, the title bar's menu with About and the update dialog (a release served
by plodwise-server --releases). Each control through its accessible action, the result checked
in the tree and on the server; Tab and Shift+Tab go round each; Escape closes it."""

import datetime
import json
import os
import re

import harness
from harness import row_named, today
from dialog_kit import HOUR_CHIP, MINUTE_CHIP, DialogCase, local_ms

WEB_SITE = "https://plodwise.example/"
MANUAL = "https://plodwise.example/download/99.0.0"


class MiscDialogs(DialogCase):

    def open_shell_menu(self):
        self.act(self.wait_node("push button", "Menu"))
        return self.wait_node("popup menu", "Menu")

    # -- a row's bell ---------------------------------------------------------------------------

    def test_reminder_popover_sets_and_clears_a_reminder(self):
        self.start_program(tasks=[{"text": "Dentist", "dueDate": today(1)}])
        row = self.wait_node(name=row_named("Dentist"))
        self.act(self.wait_node("push button", "Set a reminder", within=row))
        popover = self.wait_node("popup menu", "Remind me at")
        self.assertIsNone(self.find("push button", "Clear", within=popover),
                          "nothing to clear on a task without a reminder")
        self.assert_tab_cycles(popover)
        self.key("Escape")
        self.wait_gone("popup menu", "Remind me at")
        self.assertNotIn("reminderAt", self.server_tasks()[0])

        self.act(self.wait_node("push button", "Set a reminder", within=row))
        popover = self.wait_node("popup menu", "Remind me at")
        self.pick_time(popover, HOUR_CHIP, "Hours", 6)
        self.pick_time(popover, MINUTE_CHIP, "Minutes", 15)
        self.act(self.wait_node("push button", "Set", within=popover))
        self.wait_gone("popup menu", "Remind me at")
        self.wait_server(lambda tasks: tasks[0].get("reminderAt") == local_ms(today(1), 6, 15)
                         and tasks[0].get("reminderTime") == "06:15",
                         "the reminder at 06:15 tomorrow")
        row = self.wait_node(name=row_named("Dentist"))
        bell = self.wait_node("push button", "Reminder at 06:15", within=row)

        self.act(bell)
        popover = self.wait_node("popup menu", "Remind me at")
        self.wait_node("push button", "06 hours", within=popover)
        self.wait_node("push button", "15 minutes", within=popover)
        self.assert_tab_cycles(popover)
        self.act(self.wait_node("push button", "Clear", within=popover))
        self.wait_gone("popup menu", "Remind me at")
        self.wait_server(lambda tasks: "reminderAt" not in tasks[0]
                         and "reminderTime" not in tasks[0], "the reminder cleared")
        self.wait_node("push button", "Set a reminder",
                       within=self.wait_node(name=row_named("Dentist")))

    # -- the streak tile ----------------------------------------------------------------------

    def test_streak_calendar_shows_the_streak_and_goes_through_the_months(self):
        self.start_program(tasks=["Read"])
        # An account made six weeks ago with two days then and the last two days done.
        dates = [today(-40), today(-39), today(-1), today()]
        self.api.request("PUT", "/streak", {"completedDates": dates})
        user = self.api.request("GET", "/auth/me")["userId"]
        self.change_database("UPDATE users SET created_date = ? WHERE id = ?",
                             (today(-45), user))
        first = datetime.date.fromisoformat(today(-45))
        current = datetime.date.fromisoformat(today())
        months = (current.year - first.year) * 12 + current.month - first.month

        tile = self.wait_node("push button", "Streak", enabled=True)
        self.act(tile)
        card = self.wait_node("dialog", "Your streak")
        figures = [n.name for n in card.find_all("label")
                   if n.name.isdigit()]
        self.assertEqual(figures, ["4", "2", "2"], "total days, current and best streak")
        self.wait_node("label", current.strftime("%B %Y"), within=card)
        self.assertIsNone(self.find("push button", "Next month", within=card))
        self.assert_tab_cycles(card)

        # Back to the account's first month, and forward again.
        shown = current
        for _ in range(months):
            self.act(self.wait_node("push button", "Previous month", within=card))
            shown = shown.replace(day=1) - datetime.timedelta(days=1)
            self.wait_node("label", shown.strftime("%B %Y"), within=card)
        self.wait_gone("push button", "Previous month", within=card)
        self.assert_tab_cycles(card)
        for _ in range(months):
            self.act(self.wait_node("push button", "Next month", within=card))
            shown = (shown.replace(day=28) + datetime.timedelta(days=4)).replace(day=1)
            self.wait_node("label", shown.strftime("%B %Y"), within=card)
        self.assertEqual(shown.strftime("%B %Y"), current.strftime("%B %Y"))
        self.wait_gone("push button", "Next month", within=card)

        self.key("Escape")
        self.wait_gone("dialog", "Your streak")
        self.act(self.wait_node("push button", "Streak"))
        card = self.wait_node("dialog", "Your streak")
        self.act(self.wait_node("push button", "Close", within=card))
        self.wait_gone("dialog", "Your streak")

    # -- the title bar's menu -------------------------------------------------------------------

    def test_title_bar_menu_about_box_and_launch_at_startup(self):
        self.start_program(tasks=[], settings={"webSite": WEB_SITE})
        menu = self.open_shell_menu()
        self.assertEqual([n.name for n in menu.find_all("menu item")],
                         ["About", "Check for Updates", "Launch at startup",
                          "Quick add shortcut", "Import…", "Export…"])
        self.assert_tab_cycles(menu)

        # The switch: its action runs its click, and the desktop's autostart entry follows.
        entry = os.path.join(self.program.config_home, "autostart", "plodwise.desktop")
        switch = self.wait_node("menu item", "Launch at startup", within=menu)
        was = switch.checked
        self.assertEqual(os.path.exists(entry), was)
        self.operate(switch)
        self.wait_for(lambda: switch.checked != was, "the switch shown flipped")
        self.wait_for(lambda: os.path.exists(entry) != was, "the autostart entry following")
        self.operate(switch)
        self.wait_for(lambda: switch.checked == was, "the switch shown back")
        self.wait_for(lambda: os.path.exists(entry) == was, "the autostart entry back")
        self.key("Escape")
        self.wait_gone("popup menu", "Menu")

        self.act(self.wait_node("menu item", "About", within=self.open_shell_menu()))
        about = self.wait_node("dialog", "About")
        self.wait_node("label", re.compile(r"^Version \d+\.\d+"), within=about)
        self.assert_tab_cycles(about)
        self.act(self.wait_node("push button", "Website", within=about))
        self.wait_for(lambda: self.opened_urls() == [WEB_SITE], "the web site opened")
        self.act(self.wait_node("push button", "What's new", within=about))
        self.wait_for(lambda: self.opened_urls() == [WEB_SITE, WEB_SITE + "whats-new"],
                      "the news page opened")
        self.key("Escape")
        self.wait_gone("dialog", "About")

        self.act(self.wait_node("menu item", "About", within=self.open_shell_menu()))
        about = self.wait_node("dialog", "About")
        self.act(self.wait_node("push button", "Close", within=about))
        self.wait_gone("dialog", "About")

    def test_update_dialog_offers_a_release_and_refuses_an_unsigned_one(self):
        releases = os.path.join(self.folder, "releases")
        os.makedirs(releases)
        archive = "Plodwise-99.0.0-update.zip"
        with open(os.path.join(releases, archive), "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))  # an empty zip, signed by nobody
        with open(os.path.join(releases, archive + ".sig"), "wb") as f:
            f.write(bytes(64))
        with open(os.path.join(releases, "manifest.json"), "w") as f:
            json.dump({"version": "99.0.0", "notes": "Faster sync.", "url": archive,
                       "manual_url": MANUAL}, f)
        # A publisher's server of its own, serving the folder under /updates/.
        updates = harness.Server(os.path.join(self.folder, "release-server"),
                                 extra_args=("--releases", releases))
        self.addCleanup(updates.stop)
        # No publisher key: nothing downloaded may be trusted.
        self.start_program(tasks=[], settings={
            "updateManifestUrl": updates.url("/updates/manifest.json"), "webSite": WEB_SITE})

        def check_for_updates():
            self.act(self.wait_node("menu item", "Check for Updates",
                                    within=self.open_shell_menu()))
            return self.wait_node("dialog", "Update available")

        card = check_for_updates()
        self.wait_node("label", re.compile(r"^You're on \d+\.\d+"), within=card)
        self.wait_node("label", "Faster sync.", within=card)
        # The ampersand is part of the name a screen reader announces.
        install = self.wait_node("push button", "Download & Install", within=card)
        self.wait_for(lambda: self.focus_leaf(card) == install, "the focus on the main action")
        self.assert_tab_cycles(card)
        self.act(self.wait_node("push button", "Trouble updating? Download manually",
                                within=card))
        self.wait_for(lambda: self.opened_urls() == [MANUAL], "the manual download opened")
        self.act(self.wait_node("push button", "Later", within=card))
        self.wait_gone("dialog", "Update available")

        card = check_for_updates()
        self.key("Escape")
        self.wait_gone("dialog", "Update available")

        card = check_for_updates()
        self.act(self.wait_node("push button", "Download & Install", within=card))
        failed = self.wait_node("dialog", "Update failed")
        self.wait_node("label", re.compile("The download failed"), within=failed)
        work = os.path.join(self.folder, "tmp", "plodwise-update-%d" % os.geteuid())
        self.assertEqual([n for n in os.listdir(work) if n.endswith(".zip")], [],
                         "the unsigned download was kept")
        self.assert_tab_cycles(failed)
        self.act(self.wait_node("push button", "Download the latest from our website",
                                within=failed))
        self.wait_for(lambda: self.opened_urls() == [MANUAL, MANUAL],
                      "the manual download opened again")
        # The footer's Close (the card's cross is named Close too).
        self.act(self.find_all("push button", "Close", within=failed)[-1])
        self.wait_gone("dialog", "Update failed")
        self.assertTrue(self.program.process.poll() is None, "the program ended")


if __name__ == "__main__":
    harness.main()
