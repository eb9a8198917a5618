"""The account's dialogs, driven as a screen reader user drives them: the sign-in card and its
Sign in / Register pages, registering with the mailed code, the account menu, changing the
password, the devices, feedback, signing out and resetting a forgotten password. Each control
is operated through its accessible action; what a dialog changes is checked on the server."""

import harness
from harness import ApiError, row_named
from dialog_kit import DialogCase

EMAIL = "robin@example.org"
PASSWORD = "first-pass1"


class AccountDialogs(DialogCase):

    def card(self, title):
        return self.wait_node("dialog", title)

    def open_account_menu(self):
        self.act(self.wait_node("push button", "Account"))
        return self.wait_node("popup menu", "Account")

    def from_account_menu(self, item, dialog_title):
        menu = self.open_account_menu()
        self.act(self.wait_node("menu item", item, within=menu))
        self.wait_gone("popup menu", "Account")
        return self.card(dialog_title)

    def assert_stays_open(self, dialog, key="Escape"):
        """A key that must not close the dialog: a later key's effect shows that the program
        has handled it."""
        self.key(key)
        self.move_focus("Tab", dialog)
        self.assertIsNotNone(self.find("dialog", dialog.name), "%s closed %r" % (key, dialog))

    # -- the sign-in card ----------------------------------------------------------------------

    def test_sign_in_card_pages_switch_the_form_and_a_guest_registers_with_the_mailed_code(self):
        card = self.card("Welcome back")
        tabs = self.wait_node(name="Register", within=card).parent
        self.assertEqual([n.name for n in tabs.children if self.is_chosen(n)], ["Sign in"])
        self.assertIsNone(self.find(name="6-digit code", within=card))

        # The Register page: exactly one page selected, and the form is the register form.
        self.choose("Register", within=tabs, role="page tab")
        card = self.card("Create your account")
        self.wait_node("text", "6-digit code", within=card)
        self.wait_node("push button", "Send code", within=card)
        self.wait_node("push button", "Create account", within=card)
        self.assertIsNone(self.find("push button", "Forgot password?", within=card))
        self.assertEqual((tabs.role, [n.role for n in tabs.children]),
                         ("page tab list", ["page tab", "page tab"]))
        self.assert_tab_cycles(card)

        # And back to the Sign in page.
        self.choose("Sign in", within=tabs, role="page tab")
        card = self.card("Welcome back")
        self.wait_gone("text", "6-digit code", within=card)
        self.wait_node("push button", "Forgot password?", within=card)
        self.assertIsNotNone(self.find("push button", "Sign in", within=card))
        self.assert_tab_cycles(card)

        # The eye shows the password and hides it again.
        password = self.wait_node("password text", "Password", within=card)
        self.fill(password, "secret1x")
        self.act(self.wait_node("push button", "Show password", within=card))
        shown = self.wait_node("text", "Password", within=card)
        self.assertEqual(shown.text, "secret1x")
        self.act(self.wait_node("push button", "Hide password", within=card))
        self.wait_node("password text", "Password", within=card)

        # Nobody has chosen yet: Escape does not close the card.
        self.assert_stays_open(card)

        # A guest first; the account menu offers the register form.
        self.act(self.wait_node("push button", "Continue as guest", within=card))
        self.wait_gone("dialog", "Welcome back")
        self.assertTrue(self.account().request("GET", "/auth/me")["isGuest"])
        menu = self.open_account_menu()
        self.act(self.wait_node("menu item", "Sign in or register", within=menu))
        card = self.card("Create your account")
        self.assertTrue(self.find("page tab", "Register", within=card, selected=True))
        self.assertFalse(self.find("page tab", "Sign in", within=card).has_state("selected"))

        self.fill(self.wait_node("text", "Email", within=card), EMAIL)
        self.act(self.wait_node("push button", "Send code", within=card))
        code = self.mailed_code(EMAIL, "verify")
        self.wait_node("push button", lambda name: name.startswith("Resend"), within=card)
        self.fill(self.wait_node("text", "6-digit code", within=card), code)
        self.fill(self.wait_node("password text", "Password", within=card), PASSWORD)
        self.act(self.wait_node("push button", "Create account", within=card))
        self.wait_gone("dialog", "Create your account")

        def registered():
            me = self.account().request("GET", "/auth/me")
            return me if me["email"] == EMAIL and not me["isGuest"] else None

        self.wait_for(registered, "the program signed in to the new account")
        self.sign_in(EMAIL, PASSWORD)  # the password typed is the account's

    # -- the signed-in account's menu ----------------------------------------------------------

    def test_account_menu_dialogs_change_password_sign_out_a_device_and_send_feedback(self):
        account = self.make_account(EMAIL, PASSWORD)
        account.add_task("Call mum")
        other = self.sign_in(EMAIL, PASSWORD)  # another device of the same account
        self.start_program(account=account)
        self.wait_node(name=row_named("Call mum"))  # the account is loaded
        menu = self.open_account_menu()
        self.assertEqual([n.name for n in menu.find_all("menu item")],
                         ["Change password", "Refresh", "Manage devices", "Calendar link…",
                          "Send feedback", "Sign out"])
        self.assertIsNotNone(self.find("label", EMAIL, within=menu))
        self.assert_tab_cycles(menu)
        self.key("Escape")
        self.wait_gone("popup menu", "Account")

        with self.subTest("refresh"):
            other.add_task("Buy stamps")  # from the other device
            self.act(self.wait_node("menu item", "Refresh", within=self.open_account_menu()))
            self.wait_node(name="Refreshed")
            self.wait_node(name=row_named("Buy stamps"))

        with self.subTest("feedback"):
            card = self.from_account_menu("Send feedback", "Send feedback")
            self.assert_tab_cycles(card)
            self.key("Escape")
            self.wait_gone("dialog", "Send feedback")

            card = self.from_account_menu("Send feedback", "Send feedback")
            self.assertTrue(self.is_chosen(self.wait_node(name="Problem", within=card)))
            self.act(self.wait_node("push button", "Send", within=card))
            self.wait_node("label", "Please write a message first.", within=card)
            self.choose("Suggestion", within=card)
            self.fill(self.wait_node(name=lambda n: n.startswith("What went wrong"),
                                     within=card), "Bigger boxes, please")
            self.act(self.wait_node("push button", "Send", within=card))
            self.wait_gone("dialog", "Send feedback")
            self.assertEqual(self.database("SELECT kind, body FROM feedback"),
                             [("suggestion", "Bigger boxes, please")])

        with self.subTest("devices"):
            card = self.from_account_menu("Manage devices", "Devices")
            revoke = self.wait_node("push button", lambda n: n.startswith("Sign out: "),
                                    within=card)
            self.wait_node("label", "THIS DEVICE", within=card)
            self.assert_tab_cycles(card)
            self.act(revoke)
            confirm = self.card("Sign out device?")
            self.assert_tab_cycles(confirm)
            self.key("Escape")
            self.wait_gone("dialog", "Sign out device?")
            self.assertIsNotNone(self.find("dialog", "Devices"), "Escape closed both cards")
            other.request("GET", "/auth/me")  # still signed in

            self.act(revoke)
            confirm = self.card("Sign out device?")
            self.act(self.wait_node("push button", "Sign out", within=confirm))
            self.wait_gone("dialog", "Sign out device?")
            self.wait_gone("push button", lambda n: n.startswith("Sign out: "), within=card)
            with self.assertRaises(ApiError) as refused:
                other.request("GET", "/auth/me")
            self.assertEqual(refused.exception.status, 401)
            self.assertEqual(len(self.account().request("GET", "/devices")), 1)
            self.key("Escape")
            self.wait_gone("dialog", "Devices")

        with self.subTest("change password"):
            card = self.from_account_menu("Change password", "Change password")
            self.wait_for(lambda: self.focus_leaf(card) == self.find(
                "password text", "Current password", within=card),
                "the focus on the current password")
            self.assert_tab_cycles(card)
            self.fill(self.find("password text", "Current password", within=card), PASSWORD)
            self.fill(self.find("password text", "New password", within=card), "second-pass2")
            self.fill(self.find("password text", "Confirm new password", within=card),
                      "second-pass2")
            self.act(self.find("push button", "Change password", within=card))
            self.wait_gone("dialog", "Change password")
            self.sign_in(EMAIL, "second-pass2")
            with self.assertRaises(ApiError):
                self.sign_in(EMAIL, PASSWORD)

            # Escape and Cancel close it as it is.
            self.from_account_menu("Change password", "Change password")
            self.key("Escape")
            self.wait_gone("dialog", "Change password")
            card = self.from_account_menu("Change password", "Change password")
            self.act(self.wait_node("push button", "Cancel", within=card))
            self.wait_gone("dialog", "Change password")

    def test_signing_out_then_resetting_the_password_with_the_mailed_code(self):
        account = self.make_account(EMAIL, PASSWORD)
        account.add_task("Call mum")
        self.start_program(account=account)
        self.wait_node(name=row_named("Call mum"))  # the account is loaded
        card = self.from_account_menu("Sign out", "Sign out?")
        self.assert_tab_cycles(card)
        self.act(self.wait_node("push button", "Stay signed in", within=card))
        self.wait_gone("dialog", "Sign out?")
        self.assertEqual(self.account().request("GET", "/auth/me")["email"], EMAIL)

        card = self.from_account_menu("Sign out", "Sign out?")
        self.act(self.wait_node("push button", "Sign out", within=card))
        card = self.card("Welcome back")
        self.wait_for(lambda: not self.program.token(), "the program to forget its token")

        self.fill(self.wait_node("text", "Email", within=card), EMAIL)
        self.act(self.wait_node("push button", "Forgot password?", within=card))
        reset = self.card("Reset password")
        email_field = self.wait_node("text", "Email", within=reset)
        self.assertEqual(email_field.text, EMAIL)
        # The address is known: the focus waits in the code field.
        self.wait_for(lambda: self.focus_leaf(reset) == self.find("text", "6-digit code",
                                                                  within=reset),
                      "the focus on the code field")
        self.assert_tab_cycles(reset)
        self.key("Escape")
        self.wait_gone("dialog", "Reset password")
        self.assertIsNotNone(self.find("dialog", "Welcome back"), "Escape closed both cards")

        self.act(self.wait_node("push button", "Forgot password?", within=card))
        reset = self.card("Reset password")
        self.act(self.wait_node("push button", "Send code", within=reset))
        code = self.mailed_code(EMAIL, "reset")
        self.fill(self.wait_node("text", "6-digit code", within=reset), code)
        self.fill(self.find("password text", "New password", within=reset), "third-pass3")
        self.fill(self.find("password text", "Confirm new password", within=reset),
                  "third-pass3")
        self.act(self.find("push button", "Reset password", within=reset))
        self.wait_gone("dialog", "Reset password")
        self.sign_in(EMAIL, "third-pass3")

        # The sign-in card again, with the address filled in: one card, not a second one
        # over the first.
        cards = self.wait_for(lambda: self.find_all("dialog", "Welcome back"),
                              "the sign-in card after the reset")
        with self.subTest("one sign-in card"):
            self.assertEqual(len(cards), 1, "sign-in cards after the reset: %s" % cards)
        card = cards[-1]
        self.assertEqual(self.wait_node("text", "Email", within=card).text, EMAIL)
        self.fill(self.wait_node("password text", "Password", within=card), "third-pass3")
        self.act(self.wait_node("push button", "Sign in", within=card))
        self.wait_for(lambda: self.account().request("GET", "/auth/me")["email"] == EMAIL,
                      "the program signed in again")
        self.wait_gone("dialog", "Welcome back")
        self.wait_node("push button", "Add task")


if __name__ == "__main__":
    harness.main()
