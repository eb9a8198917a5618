"""The task editor, driven as a screen reader user drives it: every kind of task made through
the accessible actions of its When, Repeat, weekday, Times and Remind controls and of its date
and time panels, and the task the server stores is the one the tree showed chosen. The
keyboard's way round the editor and its panels, and Escape."""

import datetime
import re
import zoneinfo

import harness
from harness import TIME_ZONE, today
from dialog_kit import HOUR_CHIP, MINUTE_CHIP, DialogCase, local_ms

WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]


def day_name(day):
    """How a day cell of the date panel is announced: "Tuesday, December 1, 2026"."""
    return "%s, %s %d, %d" % (WEEKDAYS[day.isoweekday() % 7], day.strftime("%B"), day.day,
                              day.year)


def weekday_today():
    return datetime.date.fromisoformat(today()).isoweekday() % 7


class EditorDialogs(DialogCase):

    def open_editor(self):
        self.act(self.wait_node("push button", "Add task"))
        return self.wait_node("dialog", "New task")

    def focused_name(self, within):
        node = self.focus_leaf(within)
        return node.name if node is not None else None

    def toggle(self, name, within, on):
        box = self.wait_node(name=name, within=within)
        self.assertEqual(box.role, "check box", "%r is announced as a %s" % (box, box.role))
        self.operate(box)
        self.wait_for(lambda: box.has_state("checked") == on,
                      "%r shown %s" % (name, "ticked" if on else "unticked"))

    def save(self, editor, title):
        self.act(self.wait_node("push button", "Add task", within=editor))
        self.wait_gone("dialog", "New task")
        tasks = self.wait_server(lambda tasks: any(t["text"] == title for t in tasks),
                                 "%r on the server" % title)
        return next(t for t in tasks if t["text"] == title)

    # -- every kind of task --------------------------------------------------------------------

    def test_every_kind_of_task_is_stored_as_the_editor_showed_it(self):
        self.start_program(tasks=[])
        tomorrow = today(1)
        # The panel opens on the month of the first day on offer; the 10th of the month after.
        next_month = (datetime.date.fromisoformat(today(2)).replace(day=1)
                      + datetime.timedelta(days=32)).replace(day=10)
        now_day = weekday_today()
        weekly = sorted({(now_day + 1) % 7, (now_day + 3) % 7})

        def once_today_three_times(editor):
            # Tomorrow first, then back: the last choice counts.
            self.choose("Tomorrow", within=editor)
            self.choose("Today", within=editor)
            self.fill(self.wait_node("text", "Times", within=editor), "3")

        def tomorrow_with_a_reminder(editor):
            self.choose("Tomorrow", within=editor)
            self.toggle("Remind", editor, True)
            self.pick_time(editor, HOUR_CHIP, "Hours", 7)
            self.pick_time(editor, MINUTE_CHIP, "Minutes", 45)

        def on_a_date_next_month(editor):
            self.choose("On a date", within=editor)
            field = self.wait_node("push button", re.compile(r"^\d\d/\d\d/\d{4}$"),
                                   within=editor)
            self.assertEqual(field.name, datetime.date.fromisoformat(today(2)).strftime(
                "%m/%d/%Y"), "the first day on offer is the day after tomorrow")
            self.operate(field)
            panel = self.wait_node("popup menu", within=self.app(),
                                   name=lambda n: n != "New task")
            self.operate(self.wait_node("push button", "Next month", within=panel))
            self.operate(self.wait_node("push button", day_name(next_month), within=panel))
            self.wait_node("push button", next_month.strftime("%m/%d/%Y"), within=editor)

        def daily_with_notes(editor):
            self.fill(self.wait_node("text", "Add notes (optional)", within=editor),
                      "Before breakfast")
            self.choose("Repeat", within=editor)
            self.choose("Daily", within=editor)

        def weekly_on_two_days(editor):
            self.choose("Repeat", within=editor)
            self.choose("Weekly", within=editor)
            # Today's weekday comes ticked; two others instead.
            self.wait_for(lambda: self.find("check box", WEEKDAYS[now_day], within=editor,
                                            checked=True), "today's weekday ticked")
            for day in weekly:
                self.toggle(WEEKDAYS[day], editor, True)
            self.toggle(WEEKDAYS[now_day], editor, False)

        def monthly_on_the_17th_at_half_past_nine(editor):
            self.choose("Repeat", within=editor)
            self.choose("Monthly", within=editor)
            self.fill(self.wait_node("text", "Day", within=editor), "17")
            self.toggle("Remind", editor, True)
            self.pick_time(editor, HOUR_CHIP, "Hours", 21)
            self.pick_time(editor, MINUTE_CHIP, "Minutes", 30)

        kinds = [
            ("Once today", once_today_three_times,
             {"type": "once", "dueDate": today(), "targetCount": 3}),
            ("Tomorrow at 07:45", tomorrow_with_a_reminder,
             {"type": "once", "dueDate": tomorrow, "targetCount": 1,
              "reminderAt": local_ms(tomorrow, 7, 45), "reminderTime": "07:45"}),
            ("On the 10th", on_a_date_next_month,
             {"type": "once", "dueDate": next_month.isoformat(), "targetCount": 1}),
            ("Every day", daily_with_notes,
             {"type": "repeat", "repeat": {"kind": "daily"}, "description": "Before breakfast"}),
            ("Twice a week", weekly_on_two_days,
             {"type": "repeat", "repeat": {"kind": "weekly", "weekdays": weekly}}),
            ("On the 17th", monthly_on_the_17th_at_half_past_nine,
             {"type": "repeat", "repeat": {"kind": "monthly", "monthDay": 17},
              "reminderTime": "21:30"}),
        ]
        for title, steps, expected in kinds:
            with self.subTest(title):
                editor = self.open_editor()
                self.fill(self.wait_node("text", "What needs doing?", within=editor), title)
                steps(editor)
                task = self.save(editor, title)
                self.assertEqual({k: task.get(k) for k in expected}, expected)
                if expected["type"] == "repeat":
                    self.assertNotIn("dueDate", task)
                if "reminderTime" not in expected:
                    self.assertNotIn("reminderAt", task)
            # A failed step may leave the editor or a panel open; the next kind starts afresh.
            for layer in ("popup menu", "dialog"):
                if self.find(layer):
                    self.key("Escape")
                    self.wait_gone(layer)

        # The monthly reminder rings next at 21:30 on a 17th.
        monthly = [t for t in self.server_tasks() if t["text"] == "On the 17th"]
        if monthly:  # else its subtest has failed
            zone = zoneinfo.ZoneInfo(TIME_ZONE)
            ring = datetime.datetime.fromtimestamp(monthly[0]["reminderAt"] / 1000, zone)
            self.assertEqual((ring.day, ring.hour, ring.minute), (17, 21, 30))

    # -- the keyboard --------------------------------------------------------------------------

    def test_tab_goes_round_the_editor_and_escape_closes_it_unsaved(self):
        self.start_program(tasks=[])
        editor = self.open_editor()
        self.fill(self.wait_node("text", "What needs doing?", within=editor), "Not kept")
        # Every row showing: the reminder's time (the form follows the box's action), the
        # repeat rows and the weekdays.
        self.toggle("Remind", editor, True)
        self.wait_node("push button", HOUR_CHIP, within=editor, enabled=True)
        self.choose("Repeat", within=editor)
        self.choose("Weekly", within=editor)
        self.assert_tab_cycles(editor, start=self.find("text", "What needs doing?",
                                                       within=editor))
        self.key("Escape")
        self.wait_gone("dialog", "New task")
        self.wait_node("push button", "Add task")
        self.assertEqual(self.server_tasks(), [])

        # Without a title nothing is saved; the editor says why and stays.
        editor = self.open_editor()
        self.act(self.wait_node("push button", "Add task", within=editor))
        self.wait_node("label", "Give the task a title", within=editor)
        self.act(self.wait_node("push button", "Cancel", within=editor))
        self.wait_gone("dialog", "New task")
        self.assertEqual(self.server_tasks(), [])

    def test_date_and_time_panels_by_keyboard_and_by_their_buttons(self):
        self.start_program(tasks=[])
        editor = self.open_editor()
        self.fill(self.wait_node("text", "What needs doing?", within=editor), "Dentist")
        self.choose("On a date", within=editor)
        first = datetime.date.fromisoformat(today(2))
        field = self.wait_node("push button", first.strftime("%m/%d/%Y"), within=editor)

        # The date panel: the days before the first on offer are not offered.
        self.operate(field)
        panel = self.wait_node("popup menu", name=lambda n: n != "New task")
        with self.subTest("the date panel has a name"):
            self.assertTrue(panel.name.strip(), "the date panel is announced without a name")
        start = self.wait_for(lambda: self.focus_leaf(panel), "the focus in the date panel")
        self.assertEqual(start.name, day_name(first))
        earlier = first - datetime.timedelta(days=1)
        if earlier.month == first.month:
            self.assertFalse(self.find("push button", day_name(earlier), within=panel).enabled)
        self.assertFalse(self.find("push button", "Previous month", within=panel).enabled)
        self.assert_tab_cycles(panel)
        # The arrows go through the days.
        self.act(start, "SetFocus")
        self.wait_for(lambda: self.focus_leaf(panel) == start, "the focus on %r" % start)
        self.key("Right")
        self.wait_for(lambda: self.focused_name(panel) ==
                      day_name(first + datetime.timedelta(days=1)), "the focus a day on")
        self.key("Escape")
        self.wait_gone("popup menu")
        self.assertIsNotNone(self.find("dialog", "New task"), "Escape closed the editor too")

        # Next month and back with Today; Clear empties the date, and nothing is saved then.
        self.operate(field)
        panel = self.wait_node("popup menu", name=lambda n: n != "New task")
        self.operate(self.wait_node("push button", "Next month", within=panel))
        self.wait_node("push button", "Previous month", within=panel, enabled=True)
        self.operate(self.wait_node("push button", "Today", within=panel))
        self.wait_node("push button", day_name(datetime.date.fromisoformat(today())),
                       within=panel)
        self.operate(self.wait_node("push button", "Clear", within=panel))
        self.wait_gone("popup menu")
        self.wait_node("push button", "Pick a date", within=editor)
        self.act(self.wait_node("push button", "Add task", within=editor))
        self.wait_node("label", "Pick a date", within=editor)
        self.assertEqual(self.server_tasks(), [])

        # A day picked by keyboard: Enter on the focused day.
        self.operate(self.wait_node("push button", "Pick a date", within=editor))
        panel = self.wait_node("popup menu", name=lambda n: n != "New task")
        self.wait_for(lambda: self.focus_leaf(panel), "the focus in the date panel")
        self.key("Right")
        self.wait_for(lambda: self.focused_name(panel) ==
                      day_name(first + datetime.timedelta(days=1)), "the focus a day on")
        self.key("Return")
        chosen = first + datetime.timedelta(days=1)
        self.wait_node("push button", chosen.strftime("%m/%d/%Y"), within=editor)

        # The time panels: Tab goes round a panel, Escape closes it alone.
        self.toggle("Remind", editor, True)
        hours = self.wait_node("push button", HOUR_CHIP, within=editor, enabled=True)
        self.operate(hours)
        panel = self.wait_node("popup menu", "Hours")
        self.assertEqual(len(panel.find_all("push button", HOUR_CHIP)), 24,
                         "a day after tomorrow offers every hour")
        self.wait_for(lambda: self.focused_name(panel) == hours.name,
                      "the focus on the hour shown")
        self.assert_tab_cycles(panel)
        self.key("Escape")
        self.wait_gone("popup menu", "Hours")
        self.assertIsNotNone(self.find("dialog", "New task"), "Escape closed the editor too")
        self.pick_time(self.find("dialog", "New task"), HOUR_CHIP, "Hours", 8)
        self.pick_time(self.find("dialog", "New task"), MINUTE_CHIP, "Minutes", 5)

        task = self.save(self.find("dialog", "New task"), "Dentist")
        self.assertEqual((task["dueDate"], task["reminderAt"], task["reminderTime"]),
                         (chosen.isoformat(), local_ms(chosen.isoformat(), 8, 5), "08:05"))


if __name__ == "__main__":
    harness.main()
