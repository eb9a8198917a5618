#!/usr/bin/env python3
"""Reads the calendar file Plodwise writes with an independent parser (python3-icalendar).

Usage: tst_transfer_ics_python.py <writer program>
The writer program writes the sample tasks of tst_transfer_support.h to the file it is given.
"""

import datetime
import os
import subprocess
import sys
import tempfile
import unittest

import icalendar

WRITER = sys.argv.pop(1) if len(sys.argv) > 1 else None


class WrittenCalendar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not WRITER:
            raise RuntimeError("no writer program given")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "tasks.ics")
            subprocess.run([WRITER, path], check=True)
            with open(path, "rb") as f:
                cls.raw = f.read()
        cls.calendar = icalendar.Calendar.from_ical(cls.raw)
        cls.todos = [c for c in cls.calendar.walk() if c.name == "VTODO"]

    def test_lines_are_crlf_folded_and_whole_utf8(self):
        # RFC 5545: lines end in CRLF and are folded at 75 octets; a fold never splits a
        # character, so each physical line is valid UTF-8 on its own.
        lines = self.raw.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        for line in lines[:-1]:
            self.assertNotIn(b"\n", line)
            self.assertLessEqual(len(line), 75, line)
            line.decode("utf-8")
        self.assertTrue(any(line.startswith(b" ") for line in lines), "nothing was folded")

    def test_calendar_header(self):
        self.assertEqual(str(self.calendar["VERSION"]), "2.0")
        self.assertIn("Plodwise", str(self.calendar["PRODID"]))

    def test_every_todo_has_uid_and_stamp(self):
        self.assertEqual(len(self.todos), 5)
        uids = [str(t["UID"]) for t in self.todos]
        self.assertEqual(len(set(uids)), 5)
        for t in self.todos:
            self.assertIsInstance(t.decoded("DTSTAMP"), datetime.datetime)

    def test_texts_survive_escaping(self):
        self.assertEqual(str(self.todos[0]["SUMMARY"]), 'Pay "rent", then call Ana')
        self.assertEqual(str(self.todos[0]["DESCRIPTION"]),
                         'line one\nline two, with comma\nand a "quote"')
        self.assertEqual(str(self.todos[1]["SUMMARY"]),
                         "=SUM(A1:A9) \U0001F331 water the plants \U0001F44D\U0001F3FD")
        description = str(self.todos[2]["DESCRIPTION"])
        self.assertTrue(description.startswith("@team +1 -2 Zusammenfassung für"))
        self.assertEqual(description.count("🌍"), 3)

    def test_due_is_a_date(self):
        due = self.todos[0].decoded("DUE")
        self.assertEqual(type(due), datetime.date)
        self.assertEqual(due, datetime.date(2025, 3, 12))

    def test_rules(self):
        self.assertEqual(dict(self.todos[1]["RRULE"]), {"FREQ": ["WEEKLY"], "BYDAY": ["MO", "TH"]})
        self.assertEqual(dict(self.todos[2]["RRULE"]),
                         {"FREQ": ["MONTHLY"], "BYMONTHDAY": [28, 29, 30, 31], "BYSETPOS": [-1]})
        self.assertEqual(dict(self.todos[4]["RRULE"]), {"FREQ": ["DAILY"]})
        # The first occurrence is a day the rule hits: 2025-02-20 is a Thursday.
        self.assertEqual(self.todos[1].decoded("DTSTART"), datetime.date(2025, 2, 20))

    def test_alarms(self):
        one_off = self.todos[0].walk("VALARM")[0]
        self.assertEqual(str(one_off["ACTION"]), "DISPLAY")
        self.assertEqual(one_off.decoded("TRIGGER"),
                         datetime.datetime(2025, 3, 12, 17, 30, tzinfo=datetime.timezone.utc)
                         .astimezone(one_off.decoded("TRIGGER").tzinfo))
        repeating = self.todos[1].walk("VALARM")[0]
        self.assertEqual(repeating.decoded("TRIGGER"), datetime.timedelta(hours=19))
        self.assertEqual(self.todos[2].walk("VALARM"), [])

    def test_completion_and_private_fields(self):
        done = self.todos[3]
        self.assertEqual(str(done["STATUS"]), "COMPLETED")
        self.assertEqual(done.decoded("COMPLETED").astimezone(datetime.timezone.utc),
                         datetime.datetime(2025, 3, 9, 9, 25, 45, tzinfo=datetime.timezone.utc))
        self.assertEqual(str(self.todos[0]["STATUS"]), "NEEDS-ACTION")
        self.assertEqual([str(t["X-PLODWISE-TARGET"]) for t in self.todos],
                         ["2", "1", "3", "1", "9"])
        self.assertEqual(str(self.todos[4]["X-PLODWISE-CHECKED"]), "4")


if __name__ == "__main__":
    unittest.main(verbosity=2)
