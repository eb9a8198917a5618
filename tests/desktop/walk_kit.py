"""What the walk of every dialog needs beyond harness.py: a stricter naming check, a Tab round a
dialog that checks each stop's focus ring and reaches the stops Tab misses with Shift+Tab, and
names keyed by place for comparing two languages.

Built on the harness's public classes; see README.md beside this file.
"""

import re

import harness
from harness import DesktopTestCase, interactive_nodes, translation, unnamed_or_roleless

# Roles that say nothing of what a control is: a control announced so cannot be used blind.
VAGUE_ROLES = harness.VAGUE_ROLES + ("filler", "panel")


def by_place(nodes):
    """{(role, n): name}: the n-th control of each role in tree order, which is the same
    control in every language when the screen is in the same state."""
    seen = {}
    out = {}
    for node in nodes:
        role = node.role
        n = seen.get(role, 0)
        seen[role] = n + 1
        out[(role, n)] = node.name
    return out


def text_pattern(language, key, **fields):
    """A pattern for a text of the program's tables with placeholders ({value}) filled by
    patterns (value=r"\\d\\d"), or left as anything."""
    text = re.escape(translation(language, key))
    for name in re.findall(r"\\\{(\w+)\\\}", text):
        text = text.replace(r"\{%s\}" % name, fields.get(name, ".+"))
    return re.compile("^%s$" % text)


class WalkCase(DesktopTestCase):
    """A desktop test case that walks dialogs: names, focus rings, and names by place."""

    # -- the naming check --------------------------------------------------------------------

    def controls_of(self, root):
        """The showing controls under root a person can operate, in tree order."""
        return interactive_nodes(root)

    def assert_announced(self, label, nodes):
        with self.subTest(names=label):
            self.assertEqual(unnamed_or_roleless(nodes, VAGUE_ROLES), [],
                             "controls of %s without a role that says what they are or "
                             "without a name" % label)

    # -- the way round and the focus rings ---------------------------------------------------

    def focus_findings(self, label, root):
        """Goes round root with Tab from the control that has the focus. Returns what is wrong
        with the way round (a Tab that leaves root, focusable controls Tab never reaches) and
        with the rings (see DesktopTestCase.ring_shown). Controls Tab never reaches are then
        reached with Shift+Tab, so that their rings are checked all the same."""
        reachable = [n for n in self.controls_of(root)
                     if n.has_state("focusable") and n.has_state("enabled")]
        tab = []
        start = self.focus_leaf(root)
        if len(reachable) == 1:
            # Tab has nowhere to go, and the lone control cannot be seen without the focus
            # while root is open: only where the focus is is checked.
            if start != reachable[0]:
                tab.append("the focus in %s is on %r, not its one control %r" % (
                    label, start, reachable[0]))
            return tab, []
        if start is None:
            start = next((n for n in reachable if "SetFocus" in n.actions()), None)
            if start is None:
                return ["no control of %s takes the focus" % label], []
            self.act(start, "SetFocus")
            self.wait_for(lambda: self.focus_leaf(root) == start, "the focus on %r" % start)

        forward = self.focus_round(start, "Tab", within=root, rings=True, label=label)
        tab += [forward.trouble] if forward.trouble else []
        doubtful = list(forward.doubtful)
        missed = [n for n in reachable if n not in forward.stops]
        if missed:
            tab.append("Tab never reaches %s in %s (it goes %s)" % (missed, label,
                                                                   forward.stops))
            back = self.focus_round(self.focus_leaf(root), "shift+Tab", within=root,
                                    rings=True, until=set(missed), label=label)
            tab += [back.trouble] if back.trouble else []
            doubtful += back.doubtful + [(n, None) for n in missed if n not in back.stops]
        return tab, self.check_rings(doubtful, root, label)
