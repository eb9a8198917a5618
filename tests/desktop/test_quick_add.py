"""The quick-add line of the home screen, as a keyboard user meets it: Ctrl+N from the list,
a line typed with real keys, Enter; Escape empties it; a screen reader finds it by its name,
also after a language switch."""

import harness
from harness import DesktopTestCase, row_named, today, translation

NAME = "Quick add"


class QuickAdd(DesktopTestCase):

    def focus_row(self, title):
        row = self.wait_node(name=row_named(title))
        self.act(row, "SetFocus")
        self.wait_focus(name=row_named(title))
        return row

    def test_ctrl_n_then_a_line_and_enter_adds_the_task(self):
        self.start_program(tasks=["Call mum"])
        self.focus_row("Call mum")
        self.key("ctrl+n")
        field = self.wait_focus("text", NAME)
        self.type("Buy milk x2")
        self.wait_text(field, "Buy milk x2")
        self.key("Return")
        tasks = self.wait_server(lambda tasks: any(t["text"] == "Buy milk" for t in tasks),
                                 "the quick-added task on the server")
        added = next(t for t in tasks if t["text"] == "Buy milk")
        self.assertEqual((added["type"], added["dueDate"], added["targetCount"]),
                         ("once", today(), 2))
        self.wait_node(name=row_named("Buy milk"))
        self.wait_text(field, "")
        # The line keeps the focus for the next one.
        self.assertTrue(self.find("text", NAME).focused)

    def test_escape_empties_the_line_and_gives_the_focus_back(self):
        self.start_program(tasks=["Call mum"])
        self.focus_row("Call mum")
        self.key("ctrl+n")
        field = self.wait_focus("text", NAME)
        self.type("Draft every day")
        self.wait_text(field, "Draft every day")
        self.key("Escape")
        self.wait_text(field, "")
        self.wait_focus(name=row_named("Call mum"))
        self.assertEqual([t["text"] for t in self.server_tasks()], ["Call mum"])

    def test_found_by_its_name_in_english_and_in_japanese(self):
        self.start_program(tasks=["Call mum"])
        self.wait_node(name=row_named("Call mum"))
        self.wait_node("text", NAME)
        pill = self.wait_node("push button", translation("en", "topbar.language"))
        self.act(pill)
        menu = self.wait_node("popup menu")
        self.act(self.wait_node("menu item", "日本語", within=menu))
        japanese = translation("ja", "quickAdd.field.name")
        self.assertNotEqual(japanese, NAME)
        self.wait_node("text", japanese)
        self.assertIsNone(self.find("text", NAME))
        # The key still leads there, and what is typed is read (English is always understood).
        self.key("ctrl+n")
        field = self.wait_focus("text", japanese)
        self.type("Gym tomorrow")
        self.wait_text(field, "Gym tomorrow")
        self.key("Return")
        self.wait_server(lambda tasks: any(t["text"] == "Gym" and t["dueDate"] == today(1)
                                           for t in tasks),
                         "the task typed in the Japanese interface on the server")


if __name__ == "__main__":
    harness.main()
