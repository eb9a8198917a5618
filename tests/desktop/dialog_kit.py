"""What the dialog tests need beyond harness.py: operating a control by the action it offers,
choosing among exclusive options, the time chips' panels, and the Tab cycle of a modal card.

Built on the harness's public classes; see README.md beside this file.
"""

import datetime
import re
import zoneinfo

import harness
from harness import TIME_ZONE, DesktopTestCase

# Roles of the controls Tab is expected to stop on in a dialog: the operable ones but rows.
CONTROL_ROLES = tuple(r for r in harness.INTERACTIVE_ROLES if r not in ("list item", "tree item"))

# The chips of a time field: "09 hours", "30 minutes".
HOUR_CHIP = re.compile(r"^\d\d hours$")
MINUTE_CHIP = re.compile(r"^\d\d minutes$")


def local_ms(day, hour, minute):
    """Milliseconds since the epoch of a reading of the program's clock on a day (ISO text)."""
    moment = datetime.datetime.combine(datetime.date.fromisoformat(day),
                                       datetime.time(hour, minute), zoneinfo.ZoneInfo(TIME_ZONE))
    return int(moment.timestamp() * 1000)


def action_of(node):
    """The action a node offers to operate it (Press, Toggle, ...), as a screen reader picks
    it: the first that is not only taking the focus."""
    for action in node.actions():
        if action != "SetFocus":
            return action
    return None


class DialogCase(DesktopTestCase):
    """A desktop test case with what the dialogs need; see the module's comment."""

    # -- operating ---------------------------------------------------------------------------

    def operate(self, node):
        """Operates a control through the action it offers (Press, or Toggle for a check
        box), as a screen reader does."""
        action = action_of(node)
        self.assertIsNotNone(action, "%r offers no action to operate it" % node)
        self.act(node, action)

    def choose(self, name, within, role="radio button"):
        """Operates one of a set of exclusive options through the action it offers and checks
        that the tree shows it chosen, and it alone among its siblings; then that it is
        announced as what it is."""
        option = self.wait_node(name=name, within=within)
        self.operate(option)
        siblings = option.parent

        def alone():
            chosen = [n.name for n in siblings.children if self.is_chosen(n)]
            return chosen == [name]

        self.wait_for(alone, "%r chosen alone among %s" % (
            name, [(n.name, n.states()) for n in siblings.children]))
        self.assertEqual(option.role, role, "%r is announced as a %s" % (option, option.role))
        return option

    def pick_time(self, within, chip, panel_name, value):
        """Opens a time chip's panel ("Hours" or "Minutes") and picks a value there; the chip
        then shows it."""
        self.operate(self.wait_node("push button", chip, within=within, enabled=True))
        panel = self.wait_node("popup menu", panel_name)
        item = "%02d %s" % (value, panel_name.lower())
        self.operate(self.wait_node("push button", item, within=panel))
        self.wait_gone("popup menu", panel_name)
        self.wait_node("push button", item, within=within)

    @staticmethod
    def is_chosen(node):
        """Checked (a radio button, a check box) or selected (a page tab)."""
        return node.has_state("checked") or node.has_state("selected")

    # -- the keyboard focus ------------------------------------------------------------------

    def controls(self, dialog):
        """The controls of a dialog a person can reach by keyboard: showing, enabled and
        focusable, of a role that is operated."""
        return [n for n in dialog.find_all(role=CONTROL_ROLES, enabled=True, focusable=True)]

    def assert_tab_cycles(self, dialog, start=None):
        """Shift+Tab from the focused control goes back through every control of the dialog,
        from the first to the last, and comes round; Tab goes the same way forwards, from the
        last to the first, each stop showing a focus ring. Each direction's failure, and the
        rings', is reported for this dialog, and the test goes on."""
        if start is not None:
            self.act(start, "SetFocus")
            self.wait_for(lambda: self.focus_leaf(dialog) == start, "the focus on %r" % start)
        first = self.wait_for(lambda: self.focus_leaf(dialog), "the focus inside %r" % dialog)
        controls = self.controls(dialog)
        backward = []
        with self.subTest(shift_tab_cycle=dialog.name):
            back = self.focus_round(first, "shift+Tab", within=dialog, limit=len(controls) + 1)
            self.assertIsNone(back.trouble)
            stops = [first] + back.stops[:-1]
            missed = [n for n in controls if n not in stops]
            self.assertEqual(missed, [], "controls Shift+Tab never reaches in %r (from %r it "
                             "goes %s)" % (dialog, first, stops))
            backward = stops
        if not backward:
            return  # Tab is compared with a whole round of Shift+Tab
        doubtful = []
        with self.subTest(tab_cycle=dialog.name):
            self.wait_for(lambda: self.focus_leaf(dialog) == first, "the focus on %r" % first)
            forward = self.focus_round(first, "Tab", within=dialog, rings=True,
                                       limit=len(backward), label=dialog.name)
            doubtful = forward.doubtful
            wanted = backward[:0:-1] + [first]
            for i, (got, want) in enumerate(zip(forward.stops, wanted)):
                self.assertEqual(got, want, "Tab from %r goes to %r, not %r (Shift+Tab goes "
                                 "%s)" % (([first] + forward.stops)[i], got, want, backward))
            self.assertIsNone(forward.trouble)
            self.assertEqual(forward.stops, wanted)
        with self.subTest(rings=dialog.name):
            self.assertEqual(self.check_rings(doubtful, dialog, dialog.name), [],
                             "Tab stops that look the same with the focus")
