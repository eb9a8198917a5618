"""A new user's first minutes: sign-in dialog, going on as a guest, adding a task and editing
its title in place, by keyboard and by mouse."""

import harness
from harness import DesktopTestCase, row_named


class FirstStart(DesktopTestCase):

    def test_new_user_goes_on_as_guest_adds_a_task_and_renames_it_with_f2(self):
        guest = self.wait_node("push button", "Continue as guest")
        self.assertIsNotNone(self.find("dialog"), "the sign-in card is not a dialog")
        self.act(guest)
        self.wait_gone("push button", "Continue as guest")
        add = self.wait_node("push button", "Add task")
        self.assertEqual(self.server_tasks(), [], "a new guest starts with no tasks")

        self.click(add)
        title = self.wait_focus("text", "What needs doing?")
        self.type("Buy milk")
        self.wait_text(title, "Buy milk")
        self.key("Return")
        self.wait_gone("dialog", "New task")
        row = self.wait_node(name=row_named("Buy milk"))
        self.wait_server(lambda tasks: [t["text"] for t in tasks] == ["Buy milk"],
                         "the new task on the server")

        # F2 on the focused row opens the title in place; typing goes into it.
        self.act(row, "SetFocus")
        self.wait_focus(name=row_named("Buy milk"))
        self.key("F2")
        field = self.wait_focus("text", "Task")
        self.key("End")
        self.type(" and bread")
        self.wait_text(field, "Buy milk and bread")
        self.key("Return")
        self.wait_gone("text", "Task")
        self.wait_node(name=row_named("Buy milk and bread"))
        self.wait_server(lambda tasks: [t["text"] for t in tasks] == ["Buy milk and bread"],
                         "the new title on the server")

    def test_escape_cancels_an_edit_and_nothing_reaches_the_server(self):
        self.start_program(tasks=[{"text": "Call mum", "targetCount": 2}])
        row = self.wait_node(name=row_named("Call mum"))
        self.act(row, "SetFocus")
        self.wait_focus(name=row_named("Call mum"))
        self.key("F2")
        self.wait_focus("text", "Task")
        self.type(" tonight")
        self.key("Escape")
        self.wait_gone("text", "Task")
        self.wait_node(name=row_named("Call mum"))
        self.assertIsNone(self.find(name=row_named("Call mum tonight")))
        # A later change that does reach the server: the cancelled one would be ahead of it.
        self.wait_focus(name=row_named("Call mum"))
        self.key("space")
        tasks = self.wait_server(lambda tasks: tasks and tasks[0]["checkedCount"] == 1,
                                 "the check-off after the cancelled edit")
        self.assertEqual(tasks[0]["text"], "Call mum")

    def test_pencil_then_end_key_edits_the_title(self):
        # The path a mouse user reported: the pencil, then End. The first key press used to
        # reach an application-wide filter that took the window for a widget.
        self.start_program(tasks=[{"text": "Pay rent"}])
        row = self.wait_node(name=row_named("Pay rent"))
        self.click(row.find("push button", "Edit"))
        field = self.wait_focus("text", "Task")
        self.key("End")
        self.type(" today")
        self.wait_text(field, "Pay rent today")
        save = self.find("push button", "Save changes", within=row)
        self.assertIsNotNone(save, "the pencil does not turn into a save button while editing")
        self.click(save)
        self.wait_gone("text", "Task")
        self.wait_server(lambda tasks: [t["text"] for t in tasks] == ["Pay rent today"],
                         "the title saved by the pencil's save button")


if __name__ == "__main__":
    harness.main()
