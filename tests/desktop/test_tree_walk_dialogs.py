"""A walk of every dialog, menu and panel of the real program in English and, after choosing
Japanese in the header's language pill, again: every control showing is announced with a role
that says what it is and a name, the names follow the language, and Tab reaches each control
with a focus ring a keyboard user can see.

One program start: the sign-in card of a first start, on as a guest, signing in through the
card, every dialog of the signed-in account; Japanese; every dialog again; signing out to the
sign-in card. The update dialog is left to its own tests."""

import re

import harness
from harness import row_named, today, translation
from walk_kit import WalkCase, by_place, text_pattern

EMAIL = "robin@example.org"
PASSWORD = "first-pass1"
TASKS = ["Alpha", "Bravo", "Charlie"]
ROW = "Bravo"  # a row in the middle: its move menu offers every move
LATIN = re.compile("[A-Za-z]")

# Dialogs whose texts are fixed English by design: their names are checked, not compared.
FIXED_ENGLISH = {"title bar menu", "about"}
# Each language's own name for itself, the same whatever the interface language.
NATIVE_LANGUAGE_NAMES = {"English", "Español", "Português"}


class DialogTreeWalk(WalkCase):

    def t(self, key):
        """The program's text for a key in the language being walked."""
        return translation(self.lang, key)

    # -- one dialog ------------------------------------------------------------------------

    def walk(self, label, root):
        """The naming check and the focus rings of one dialog in the current language; its
        names are kept for comparing the languages."""
        nodes = self.controls_of(root)
        self.names[self.lang][label] = by_place(nodes)
        self.assert_announced("%s (%s)" % (label, self.lang), nodes)
        where = "%s (%s)" % (label, self.lang)
        tab, rings = self.focus_findings(where, root)
        with self.subTest(tab=where):
            self.assertEqual(tab, [], "the way round with Tab")
        with self.subTest(rings=where):
            self.assertEqual(rings, [], "focus rings")

    def close(self, role, name):
        """Escape, as a person closes a menu or a dialog."""
        self.key("Escape")
        self.wait_gone(role, name)

    def new_popup(self, before):
        """The popup menu that has opened since `before` (the popups showing then)."""
        return self.wait_for(
            lambda: next((p for p in self.find_all("popup menu") if p not in before), None),
            "a panel to open")

    # -- the screens ---------------------------------------------------------------------------

    def walk_sign_in_card(self):
        t = self.t
        card = self.wait_node("dialog", t("auth.titleSignIn"))
        self.walk("sign in", card)
        self.act(self.wait_node("page tab", t("auth.tabRegister"), within=card))
        card = self.wait_node("dialog", t("auth.titleRegister"))
        self.wait_node("text", t("auth.verificationCodePlaceholder"), within=card)
        self.walk("register", card)
        self.act(self.wait_node("page tab", t("auth.tabSignIn"), within=card))
        card = self.wait_node("dialog", t("auth.titleSignIn"))
        self.act(self.wait_node("push button", t("auth.forgotPassword"), within=card))
        self.walk("reset password", self.wait_node("dialog", t("resetModal.title")))
        self.close("dialog", t("resetModal.title"))
        return self.wait_node("dialog", t("auth.titleSignIn"))

    def open_account_menu(self):
        self.act(self.wait_node("push button", self.t("topbar.account")))
        return self.wait_node("popup menu", self.t("topbar.account"))

    def from_account_menu(self, item, title):
        menu = self.open_account_menu()
        self.act(self.wait_node("menu item", self.t(item), within=menu))
        return self.wait_node("dialog", self.t(title))

    def walk_account_dialogs(self):
        t = self.t
        self.walk("account menu", self.open_account_menu())
        self.close("popup menu", t("topbar.account"))

        self.walk("change password",
                  self.from_account_menu("account.changePassword", "passwordModal.title"))
        self.close("dialog", t("passwordModal.title"))

        devices = self.from_account_menu("account.manageDevices", "devicesModal.title")
        other = self.wait_node("push button", lambda n: n != t("titlebar.close"),
                               within=devices)
        self.walk("devices", devices)
        self.act(other)
        self.walk("sign out device", self.wait_node("dialog", t("devicesModal.confirmTitle")))
        self.close("dialog", t("devicesModal.confirmTitle"))
        self.close("dialog", t("devicesModal.title"))

        self.walk("feedback", self.from_account_menu("account.feedback", "feedbackModal.title"))
        self.close("dialog", t("feedbackModal.title"))

    def walk_editor(self):
        t = self.t
        title = t("addModal.title")
        self.act(self.wait_node("push button", t("hero.addNewTask")))
        editor = self.wait_node("dialog", title)
        self.walk("editor", editor)

        # A date and a reminder: the date field and the time chips, and their panels.
        self.act(self.wait_node("radio button", t("addModal.typeScheduled"), within=editor))
        self.act(self.wait_node("check box", t("addModal.fieldReminder"), within=editor),
                 "Toggle")
        hours = self.wait_node("push button", text_pattern(self.lang, "picker.hourValue"),
                               within=editor, enabled=True)
        minutes = self.wait_node("push button", text_pattern(self.lang, "picker.minuteValue"),
                                 within=editor, enabled=True)
        chips = {hours, minutes}
        date = self.wait_for(
            lambda: next((n for n in editor.find_all("push button")
                          if n not in chips and re.search(r"\d", n.name)), None),
            "the date field")
        self.walk("editor with a date and a reminder", editor)

        for label, opener in (("date panel", date), ("hours panel", hours),
                              ("minutes panel", minutes)):
            before = self.find_all("popup menu")
            self.act(opener)
            panel = self.new_popup(before)
            self.walk(label, panel)
            self.key("Escape")
            self.wait_for(lambda: panel not in self.find_all("popup menu"),
                          "the %s to close" % label)

        # Repeating: the repeat choices and the weekdays; monthly: the day of the month.
        self.act(self.wait_node("radio button", t("addModal.typeRepeat"), within=editor))
        self.act(self.wait_node("radio button", t("addModal.freqWeekly"), within=editor))
        self.walk("editor repeating weekly", editor)
        self.act(self.wait_node("radio button", t("addModal.freqMonthly"), within=editor))
        self.wait_node("text", t("addModal.fieldMonthDay"), within=editor)
        self.walk("editor repeating monthly", editor)
        self.close("dialog", title)

    def walk_row_dialogs(self):
        t = self.t

        def row_button(key):
            row = self.wait_node(name=row_named(ROW))
            return self.wait_node("push button", t(key), within=row)

        self.act(row_button("task.a11y.bellOff"))
        self.walk("reminder popover",
                  self.wait_node("popup menu", t("task.reminderPopoverLabel")))
        self.close("popup menu", t("task.reminderPopoverLabel"))

        self.act(row_button("task.a11y.reorder"))
        self.walk("move menu", self.wait_node("popup menu", t("task.a11y.reorder")))
        self.close("popup menu", t("task.a11y.reorder"))

        self.act(row_button("task.a11y.delete"))
        self.walk("delete task", self.wait_node("dialog", t("confirm.deleteTaskTitle")))
        self.close("dialog", t("confirm.deleteTaskTitle"))

    def walk_streak(self):
        t = self.t
        self.act(self.wait_node("push button", t("hero.statStreak"), enabled=True))
        card = self.wait_node("dialog", t("streakModal.title"))
        self.act(self.wait_node("push button", t("picker.previousMonth"), within=card))
        self.wait_node("push button", t("picker.nextMonth"), within=card)
        self.walk("streak calendar", card)
        self.close("dialog", t("streakModal.title"))

    def walk_title_bar_menu(self):
        self.act(self.wait_node("push button", self.t("titlebar.menu")))
        menu = self.wait_node("popup menu", "Menu")
        self.walk("title bar menu", menu)
        self.act(self.wait_node("menu item", "About", within=menu))
        self.walk("about", self.wait_node("dialog", "About"))
        self.close("dialog", "About")

    def open_language_menu(self):
        self.act(self.wait_node("push button", self.t("topbar.language")))
        return self.wait_node("popup menu", self.t("topbar.language"))

    def walk_signed_in(self):
        """Every dialog of a signed-in account, ending on the sign-out question."""
        self.wait_node(name=row_named(ROW))
        self.walk_account_dialogs()
        self.walk_editor()
        self.walk_row_dialogs()
        self.walk_streak()
        self.walk_title_bar_menu()
        self.walk("language menu", self.open_language_menu())
        self.close("popup menu", self.t("topbar.language"))
        self.walk("sign out", self.from_account_menu("account.signOut",
                                                     "confirm.signOutTitle"))

    def go_on_as_guest(self, card):
        """Continue as guest, and the guest's account menu (it offers signing in)."""
        self.act(self.wait_node("push button", self.t("auth.guestBtn"), within=card))
        self.wait_gone("dialog", self.t("auth.titleSignIn"))
        menu = self.open_account_menu()
        self.walk("guest account menu", menu)
        return menu

    # -- the test ----------------------------------------------------------------------------

    def test_every_dialog_is_announced_in_english_and_japanese_with_focus_rings(self):
        account = self.make_account(EMAIL, PASSWORD)
        self.sign_in(EMAIL, PASSWORD)  # another device, for the devices dialog to sign out
        for title in reversed(TASKS):
            account.add_task(title)
        # A streak calendar with a month before this one.
        user = account.request("GET", "/auth/me")["userId"]
        self.change_database("UPDATE users SET created_date = ? WHERE id = ?",
                             (today(-70), user))
        self.names = {"en": {}, "ja": {}}
        t = self.t

        # English: a first start, on as a guest, then signed in through the card.
        self.lang = "en"
        self.start_program()
        menu = self.go_on_as_guest(self.walk_sign_in_card())
        self.act(self.wait_node("menu item", t("account.signInOrRegister"), within=menu))
        card = self.wait_node("dialog", t("auth.titleRegister"))
        self.act(self.wait_node("page tab", t("auth.tabSignIn"), within=card))
        card = self.wait_node("dialog", t("auth.titleSignIn"))
        self.fill(self.wait_node("text", t("auth.emailPlaceholder"), within=card), EMAIL)
        self.fill(self.wait_node("password text", t("auth.passwordPlaceholder"), within=card),
                  PASSWORD)
        self.act(self.wait_node("push button", t("auth.submitSignIn"), within=card))
        self.wait_gone("dialog", t("auth.titleSignIn"))
        self.walk_signed_in()
        self.act(self.wait_node("push button", t("confirm.signOutCancel")))
        self.wait_gone("dialog", t("confirm.signOutTitle"))

        # Japanese, chosen in the header's pill; then signed out to the card.
        menu = self.open_language_menu()
        self.act(self.wait_node("menu item", "日本語", within=menu))
        self.lang = "ja"
        self.wait_node("push button", t("topbar.language"))
        self.walk_signed_in()
        self.act(self.wait_node("push button", t("confirm.signOutConfirm")))
        self.go_on_as_guest(self.walk_sign_in_card())
        self.close("popup menu", t("topbar.account"))

        self.assert_names_follow_the_language()

    def assert_names_follow_the_language(self):
        english, japanese = self.names["en"], self.names["ja"]
        self.assertEqual(sorted(english), sorted(japanese), "dialogs walked in one language only")
        stayed = []
        compared = 0
        for label in sorted(english):
            if label in FIXED_ENGLISH:
                continue
            for place, name in english[label].items():
                other = japanese[label].get(place)
                if other is None:
                    continue
                compared += 1
                if (other == name and LATIN.search(name)
                        and not (label == "language menu" and name in NATIVE_LANGUAGE_NAMES)):
                    stayed.append((label, place[0], name))
            with self.subTest(same_controls=label):
                self.assertEqual(sorted(english[label]), sorted(japanese[label]),
                                 "%s shows other controls in Japanese" % label)
        self.assertEqual(stayed, [], "names that stayed English after choosing Japanese")
        self.assertGreater(compared, 100, "the walk compared too few names to mean anything")


if __name__ == "__main__":
    harness.main()
