"""The title bar menu's Export… and Import… and the account menu's calendar link, driven from
outside: the file dialogs (Qt's own, which the program shows when PLODWISE_QT_FILE_DIALOG is
set, since no desktop portal runs here) take a typed path; the file written is read back, its
tasks go into a fresh account, and the calendar address is fetched over HTTP until revoked."""

import json
import os
import urllib.error
import urllib.request

import harness
from harness import row_named
from dialog_kit import DialogCase

EMAIL = "calendar@example.org"
PASSWORD = "first-pass1"
FILE_DIALOG = {"PLODWISE_QT_FILE_DIALOG": "1"}


def fetch(url):
    """Status, content type and text of a plain GET, as a calendar program makes it."""
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return (answer.status, answer.headers.get("Content-Type", ""),
                    answer.read().decode("utf-8"))
    except urllib.error.HTTPError as e:
        return e.code, e.headers.get("Content-Type", ""), ""


class ImportExport(DialogCase):

    def open_shell_menu(self):
        self.act(self.wait_node("push button", "Menu"))
        return self.wait_node("popup menu", "Menu")

    def restart_as_new_guest(self):
        self._end_program()
        self.program = None
        self._app = None
        self.start_program(signed_in=True, extra_env=FILE_DIALOG)

    def answer_file_dialog(self, title, path):
        """Types the path into the program's file dialog (its own top-level window, which
        has the file name field focused) and presses Return."""
        self.wait_node("dialog", title)

        def dialog_window():
            root = harness.xdisplay.screen().root
            for window in root.query_tree().children:
                try:
                    if (window.get_attributes().map_state == harness.X.IsViewable
                            and window.get_wm_name() == title):
                        return window
                except Exception:
                    continue
            return None

        window = self.wait_for(dialog_window, "the %r window" % title)
        window.set_input_focus(harness.X.RevertToParent, harness.X.CurrentTime)
        harness.xdisplay.sync()
        harness.press_keys("ctrl+a")
        harness.type_text(path)
        harness.press_keys("Return")
        self.wait_for(lambda: dialog_window() is None, "the %r window to close" % title)
        # What a window manager does when a dialog closes: its parent window is active again.
        self.focus_window()
        self.check_program()

    def test_export_then_import_into_a_fresh_account(self):
        self.start_program(tasks=["Call mum", {"text": "Water plants", "targetCount": 2}],
                           extra_env=FILE_DIALOG)
        # Progress goes along: one task done, the other one of two.
        self.click(self.wait_node(name=row_named("Call mum")).find("check box", "Done"))
        self.click(self.wait_node(name=row_named("Water plants")).find("check box",
                                                                        "Check-off 1 of 2"))
        self.wait_server(lambda tasks: [t["checkedCount"] for t in tasks] == [1, 1],
                         "both check-offs on the server")
        path = os.path.join(self.folder, "tasks.json")

        self.act(self.wait_node("menu item", "Export…", within=self.open_shell_menu()))
        self.answer_file_dialog("Export tasks", path)
        self.wait_for(lambda: os.path.exists(path), "the exported file")
        with open(path, encoding="utf-8") as f:
            written = json.load(f)
        self.assertEqual(written["format"], "plodwise-tasks")
        self.assertEqual([t["text"] for t in written["tasks"]], ["Call mum", "Water plants"])

        self.restart_as_new_guest()
        self.assertEqual(self.server_tasks(), [])
        self.act(self.wait_node("menu item", "Import…", within=self.open_shell_menu()))
        self.answer_file_dialog("Import tasks", path)
        send = self.wait_node("push button", "Import", enabled=True)
        card = next(a for a in send.ancestors() if a.role == "dialog")
        self.wait_node("label", lambda n: "Tasks to import: 2" in n, within=card)
        self.assert_tab_cycles(card)
        self.act(send)
        self.wait_gone("push button", "Import")
        tasks = self.wait_server(lambda tasks: len(tasks) == 2, "the imported tasks")
        self.assertEqual([(t["text"], t["checkedCount"]) for t in tasks],
                         [("Call mum", 1), ("Water plants", 1)])
        self.assertIsNotNone(tasks[0].get("completedDate"))
        self.wait_node(name=lambda n: n.startswith("Call mum, done"))
        self.wait_node(name=lambda n: n.startswith("Water plants") and "1 of 2" in n)

    def test_calendar_link_made_fetched_and_revoked(self):
        account = self.make_account(EMAIL, PASSWORD)
        account.add_task("Call mum")
        self.start_program(account=account)
        self.wait_node(name=row_named("Call mum"))
        self.act(self.wait_node("push button", "Account"))
        menu = self.wait_node("popup menu", "Account")
        self.act(self.wait_node("menu item", "Calendar link…", within=menu))
        card = self.wait_node("dialog", "Calendar link")
        self.wait_node("label", lambda n: "Anyone who has the address" in n, within=card)

        self.act(self.wait_node("push button", "Make link", within=card))
        field = self.wait_node("text", "Calendar address", within=card)
        url = self.wait_for(lambda: field.text or None, "the address in the field")
        self.assertIn("read-only", field.states())
        status, kind, body = fetch(url)
        self.assertEqual(status, 200)
        self.assertTrue(kind.startswith("text/calendar"), kind)
        self.assertIn("BEGIN:VCALENDAR", body)
        self.assertIn("SUMMARY:Call mum", body)
        self.assert_tab_cycles(card)

        self.act(self.wait_node("push button", "Copy", within=card))
        self.act(self.wait_node("push button", "Revoke", within=card))
        question = self.wait_node("dialog", "Revoke the calendar link?")
        self.act(self.wait_node("push button", "Revoke", within=question))
        self.wait_gone("dialog", "Revoke the calendar link?")
        self.wait_gone("text", "Calendar address", within=card)
        self.wait_node("push button", "Make link", within=card)
        self.assertEqual(fetch(url)[0], 404)
