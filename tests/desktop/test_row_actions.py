"""Every action of a task row, by keyboard, by mouse, and (for the boxes) through the
accessible action a screen reader uses; each checked on the server and in the tree."""

import harness
from harness import DesktopTestCase, row_named, today


def texts_in_order(tasks):
    return [t["text"] for t in sorted(tasks, key=lambda t: t["sortOrder"])]


def by_text(tasks, text):
    return next((t for t in tasks if t["text"] == text), None)


class RowActions(DesktopTestCase):

    def focus_row(self, title):
        row = self.wait_node(name=row_named(title))
        self.act(row, "SetFocus")
        self.wait_focus(name=row_named(title))
        return row

    def wait_checked(self, title, count):
        return self.wait_server(lambda tasks: by_text(tasks, title)["checkedCount"] == count,
                                "%r checked %d times on the server" % (title, count))

    def wait_shown_in_order(self, titles):
        """Waits until the rows of these tasks stand on the screen in this order."""
        def in_order():
            rows = [self.find(name=row_named(title)) for title in titles]
            if None in rows:
                return False
            tops = [row.extents()[1] for row in rows]
            return tops == sorted(tops)
        self.wait_for(in_order, "the rows shown in the order %s" % titles)

    def box(self, row, number, of):
        return row.find("check box", "Check-off %d of %d" % (number, of))

    # -- check-offs --

    def test_space_ticks_and_shift_space_unticks(self):
        self.start_program(tasks=[{"text": "Water plants", "targetCount": 3}])
        self.focus_row("Water plants")
        self.key("space")
        self.wait_checked("Water plants", 1)
        self.key("space")
        self.wait_checked("Water plants", 2)
        row = self.wait_node(name=row_named("Water plants"))
        self.wait_for(lambda: self.box(row, 2, 3).checked, "box 2 shown ticked")
        self.wait_focus(name=row_named("Water plants"))
        self.key("shift+space")
        self.wait_checked("Water plants", 1)
        self.wait_for(lambda: not self.box(row, 2, 3).checked, "box 2 shown unticked")
        self.assertTrue(self.box(row, 1, 3).checked)
        self.assertIn("1 of 3", row.name)

    def test_clicking_boxes_ticks_and_clicking_a_ticked_one_unticks(self):
        self.start_program(tasks=[{"text": "Water plants", "targetCount": 3}])
        row = self.wait_node(name=row_named("Water plants"))
        self.click(self.box(row, 1, 3))
        self.wait_checked("Water plants", 1)
        self.click(self.box(row, 2, 3))
        self.wait_checked("Water plants", 2)
        self.click(self.box(row, 2, 3))
        self.wait_checked("Water plants", 1)
        self.wait_for(lambda: not self.box(row, 2, 3).checked, "box 2 shown unticked")

    def test_toggle_action_on_a_box_checks_the_task_off_on_the_server(self):
        # A screen reader's only way to tick: the check box's Toggle action.
        self.start_program(tasks=["Call mum", {"text": "Water plants", "targetCount": 2}])
        row = self.wait_node(name=row_named("Call mum"))
        self.act(row.find("check box", "Done"), "Toggle")
        self.wait_checked("Call mum", 1)
        self.wait_node(name=lambda n: n.startswith("Call mum, done"))
        plants = self.wait_node(name=row_named("Water plants"))
        self.act(self.box(plants, 1, 2), "Toggle")
        self.wait_checked("Water plants", 1)
        self.act(self.box(plants, 1, 2), "Toggle")
        self.wait_checked("Water plants", 0)

    # -- delete --

    def test_delete_key_and_confirm_by_keyboard_deletes(self):
        self.start_program(tasks=["Call mum", "Pay rent"])
        self.focus_row("Call mum")
        self.key("Delete")
        dialog = self.wait_node("dialog", "Delete task?")
        self.tab_until("push button", "Delete", within=dialog)
        self.key("space")
        self.wait_gone("dialog", "Delete task?")
        self.wait_server(lambda tasks: [t["text"] for t in tasks] == ["Pay rent"],
                         "only the other task left on the server")
        self.wait_gone(name=row_named("Call mum"))

    def test_delete_button_and_confirm_by_mouse_deletes_and_cancel_keeps(self):
        self.start_program(tasks=["Call mum", "Pay rent"])
        row = self.wait_node(name=row_named("Pay rent"))
        self.click(row.find("push button", "Delete"))
        dialog = self.wait_node("dialog", "Delete task?")
        self.click(dialog.find("push button", "Cancel"))
        self.wait_gone("dialog", "Delete task?")
        row = self.wait_node(name=row_named("Pay rent"))
        self.click(row.find("push button", "Delete"))
        dialog = self.wait_node("dialog", "Delete task?")
        self.click(dialog.find("push button", "Delete"))
        self.wait_server(lambda tasks: [t["text"] for t in tasks] == ["Call mum"],
                         "only the other task left on the server")
        self.wait_gone(name=row_named("Pay rent"))

    # -- order --

    def test_alt_up_and_alt_down_reorder(self):
        self.start_program(tasks=["Alpha", "Bravo", "Charlie"])
        self.focus_row("Bravo")
        self.key("alt+Up")
        self.wait_server(lambda tasks: texts_in_order(tasks) == ["Bravo", "Alpha", "Charlie"],
                         "Bravo moved up on the server")
        self.wait_shown_in_order(["Bravo", "Alpha", "Charlie"])
        self.wait_focus(name=row_named("Bravo"))
        self.key("alt+Down")
        self.wait_server(lambda tasks: texts_in_order(tasks) == ["Alpha", "Bravo", "Charlie"],
                         "Bravo moved back down on the server")
        self.wait_focus(name=row_named("Bravo"))
        self.key("alt+Down")
        self.wait_server(lambda tasks: texts_in_order(tasks) == ["Alpha", "Charlie", "Bravo"],
                         "Bravo moved to the end on the server")
        self.wait_shown_in_order(["Alpha", "Charlie", "Bravo"])

    def test_reorder_menu_by_mouse_moves_a_task(self):
        self.start_program(tasks=["Alpha", "Bravo", "Charlie"])
        row = self.wait_node(name=row_named("Alpha"))
        self.click(row.find("push button", "Move"))
        menu = self.wait_node("popup menu", "Move")
        self.click(menu.find("menu item", "Move to bottom"))
        self.wait_server(lambda tasks: texts_in_order(tasks) == ["Bravo", "Charlie", "Alpha"],
                         "Alpha at the bottom on the server")
        self.wait_gone("popup menu", "Move")
        self.wait_shown_in_order(["Bravo", "Charlie", "Alpha"])

    # -- postpone and pick up --

    def test_postpone_pill_by_mouse_and_by_keyboard(self):
        self.start_program(tasks=["Call mum", "Pay rent"])
        row = self.wait_node(name=row_named("Call mum"))
        self.click(row.find("push button", "Postpone"))
        self.wait_server(lambda tasks: by_text(tasks, "Call mum").get("dueDate") == today(1),
                         "Call mum due tomorrow on the server")
        self.wait_node(name=lambda n: row_named("Call mum")(n) and "due tomorrow" in n)

        row = self.focus_row("Pay rent")
        self.tab_until("push button", "Postpone", within=row)
        self.key("space")
        self.wait_server(lambda tasks: by_text(tasks, "Pay rent").get("dueDate") == today(1),
                         "Pay rent due tomorrow on the server")

    def test_pick_up_pill_by_mouse_and_by_keyboard(self):
        self.start_program(tasks=[{"text": "Call mum", "dueDate": today(1)},
                                  {"text": "Pay rent", "dueDate": today(1)}])
        row = self.wait_node(name=row_named("Call mum"))
        self.click(row.find("push button", "Do today"))
        self.wait_server(lambda tasks: by_text(tasks, "Call mum").get("dueDate") == today(),
                         "Call mum due today on the server")
        self.wait_node(name=lambda n: row_named("Call mum")(n) and "tomorrow" not in n)

        row = self.focus_row("Pay rent")
        self.tab_until("push button", "Do today", within=row)
        self.key("space")
        self.wait_server(lambda tasks: by_text(tasks, "Pay rent").get("dueDate") == today(),
                         "Pay rent due today on the server")

    # -- the bell --

    def test_bell_opens_the_reminder_popover_by_mouse_and_by_keyboard(self):
        self.start_program(tasks=["Call mum", "Pay rent"])
        row = self.wait_node(name=row_named("Call mum"))
        self.click(row.find("push button", "Set a reminder"))
        popover = self.wait_node("popup menu", "Remind me at")
        self.click(popover.find("push button", "Set"))
        self.wait_gone("popup menu", "Remind me at")
        tasks = self.wait_server(lambda tasks: by_text(tasks, "Call mum").get("reminderAt"),
                                 "a reminder for Call mum on the server")
        self.assertIsNone(by_text(tasks, "Pay rent").get("reminderAt"))

        row = self.focus_row("Pay rent")
        self.tab_until("push button", "Set a reminder", within=row)
        self.key("space")
        popover = self.wait_node("popup menu", "Remind me at")
        self.tab_until("push button", "Set", within=popover)
        self.key("space")
        self.wait_server(lambda tasks: by_text(tasks, "Pay rent").get("reminderAt"),
                         "a reminder for Pay rent on the server")


if __name__ == "__main__":
    harness.main()
