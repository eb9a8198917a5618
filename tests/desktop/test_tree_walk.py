"""A walk of the home screen's accessibility tree in English and, after choosing Japanese in
the header's language pill, again: every control a person can operate is announced with a
role and a name, and the names follow the language."""

import re
import time

import harness
from harness import (DesktopTestCase, interactive_nodes, row_named, today, translation,
                     unnamed_or_roleless)

TASKS = ["Call mum", {"text": "Water plants", "targetCount": 2},
         {"text": "Later thing", "dueDate": today(1)}]
TITLES = {"Call mum", "Water plants", "Later thing"}
LATIN = re.compile("[A-Za-z]")


class TreeWalk(DesktopTestCase):

    def controls(self):
        return {n.key: (n.role, n.name) for n in interactive_nodes(self.app())}

    def test_home_controls_have_roles_and_names_in_english_and_in_japanese(self):
        reminder = int((time.time() + 3 * 3600) * 1000)
        self.start_program(tasks=TASKS + [{"text": "Ring back", "reminderAt": reminder}])
        for title in TITLES:
            self.wait_node(name=row_named(title))
        english = self.controls()
        with self.subTest("English"):
            self.assertEqual(unnamed_or_roleless(interactive_nodes(self.app())), [],
                             "unannounced controls in English")

        pill = self.wait_node("push button", translation("en", "topbar.language"))
        self.act(pill)
        menu = self.wait_node("popup menu")
        self.act(self.wait_node("menu item", "日本語", within=menu))
        self.wait_node("push button", translation("ja", "topbar.language"))
        self.wait_node(name=row_named("Call mum"))
        japanese = self.controls()
        with self.subTest("Japanese"):
            self.assertEqual(unnamed_or_roleless(interactive_nodes(self.app())), [],
                             "unannounced controls in Japanese")

        # A control with an English text says something else in Japanese; a task's own
        # title is the user's and stays.
        unchanged = sorted((role, name) for key, (role, name) in english.items()
                           if key in japanese and japanese[key][1] == name
                           and LATIN.search(name) and name not in TITLES)
        self.assertEqual(unchanged, [], "names that stayed English after choosing Japanese")
        self.assertGreater(len(set(english) & set(japanese)), 10,
                           "the walk compared too few controls to mean anything")


if __name__ == "__main__":
    harness.main()
