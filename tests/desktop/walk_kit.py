"""What the walk of every dialog needs beyond harness.py: a stricter naming check, the control
that really has the keyboard focus, a Tab round a dialog that checks each stop's focus ring,
names keyed by place for comparing two languages, and an account made through the server's
API with the code from its outbox.

Built on the harness's public classes; see README.md beside this file.
"""

import email
import email.policy
import os
import re
import sqlite3

import harness
from harness import DesktopTestCase, interactive_nodes, translation

# Roles that say nothing of what a control is: a control announced so cannot be used blind.
VAGUE_ROLES = ("filler", "panel", "unknown", "invalid", "redundant object")

# Roles of the controls a person operates (the focus of a wrapper is announced on these).
CONTROL_ROLES = harness.INTERACTIVE_ROLES

# Room around a control in its screenshots: some rings are drawn just outside the widget.
RING_MARGIN = 4

CODE = re.compile(r"\b(\d{6})\b")


def unannounced(nodes):
    """The controls a screen reader could not announce: a vague role or no name. As
    (role, name, states) for the failure message."""
    bad = []
    for node in nodes:
        try:
            role, name = node.role, node.name
            if role in VAGUE_ROLES or not name.strip():
                bad.append((role, name, node.states()))
        except harness.GLib.Error:
            continue
    return bad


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


def focus_leaf(root):
    """The control that has the keyboard focus under root, or None. A wrapper whose focus
    proxy has it is announced as focused too, and so is a text box's viewport: the innermost
    focused node of a control's role is the control."""
    focused = root.find_all(focused=True)
    controls = [n for n in focused if n.role in CONTROL_ROLES]
    return (controls or focused or [None])[-1]


def changed_box(before, after, ignore=()):
    """The bounding box (x, y, width, height, screen coordinates of `after`) of the pixels
    that differ between two shots of the same size, leaving out the screen rectangles in
    ignore (given for `after`); None when nothing differs. The shots may lie at different
    places: a list that scrolled moves its rows, and what is compared is the row."""
    if (before.width, before.height) != (after.width, after.height):
        return None
    x0, y0 = after.rect[0], after.rect[1]
    stride = after.width * 4
    left = top = None
    right = bottom = -1
    for row in range(after.height):
        start = row * stride
        a = before.data[start:start + stride]
        b = after.data[start:start + stride]
        if a == b:
            continue
        y = y0 + row
        for col in range(after.width):
            i = col * 4
            if a[i:i + 3] == b[i:i + 3]:
                continue
            x = x0 + col
            if any(rx <= x < rx + rw and ry <= y < ry + rh for rx, ry, rw, rh in ignore):
                continue
            left = x if left is None else min(left, x)
            right = max(right, x)
            top = y if top is None else top
            bottom = y
    if left is None:
        return None
    return left, top, right - left + 1, bottom - top + 1


def screen_shot(rect, margin=RING_MARGIN):
    """The pixels of a screen rectangle and a margin around it, cut to the screen; None when
    nothing of it is on the screen."""
    screen = harness.xdisplay.screen()
    x, y, w, h = grown(rect, margin)
    right = min(x + w, screen.width_in_pixels)
    bottom = min(y + h, screen.height_in_pixels)
    x, y = max(0, x), max(0, y)
    if right <= x or bottom <= y:
        return None
    return harness.Shot(x, y, right - x, bottom - y)


def grown(rect, by):
    """A screen rectangle with `by` pixels more on every side."""
    x, y, w, h = rect
    return x - by, y - by, w + 2 * by, h + 2 * by


class WalkCase(DesktopTestCase):
    """A desktop test case that walks dialogs: names, focus rings, and names by place."""

    def setUp(self):
        super().setUp()
        self._mails_seen = set()

    # -- the naming check --------------------------------------------------------------------

    def controls_of(self, root):
        """The showing controls under root a person can operate, in tree order."""
        return interactive_nodes(root)

    def assert_announced(self, label, nodes):
        with self.subTest(names=label):
            self.assertEqual(unannounced(nodes), [],
                             "controls of %s without a role that says what they are or "
                             "without a name" % label)

    # -- the focus ring ----------------------------------------------------------------------

    def move_focus(self, root, node, combo):
        """Presses Tab (or Shift+Tab) and returns the control that has the focus then (under
        root, else anywhere in the window)."""
        self.key(combo)

        def moved():
            now = focus_leaf(root) or focus_leaf(self.app())
            return now if now is not None and now != node else None

        return self.wait_for(moved, "the focus to leave %r on %s" % (node, combo))

    def focus_findings(self, label, root):
        """Goes round root with Tab from the control that has the focus. Returns what is wrong
        with the way round (a Tab that leaves root, focusable controls Tab never reaches) and
        with the rings (a control whose pixels with the focus look the same as once the focus
        has gone on). Controls Tab never reaches are then reached with Shift+Tab, so that
        their rings are checked all the same."""
        self.park_pointer()
        reachable = [n for n in self.controls_of(root)
                     if n.has_state("focusable") and n.has_state("enabled")]
        tab = []
        start = focus_leaf(root)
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
            self.wait_for(lambda: focus_leaf(root) == start, "the focus on %r" % start)

        order, doubtful = self._round(label, root, start, "Tab", None, tab)
        missed = [n for n in reachable if n not in order]
        if missed:
            tab.append("Tab never reaches %s in %s (it goes %s)" % (missed, label, order))
            back, more = self._round(label, root, focus_leaf(root), "shift+Tab", set(missed),
                                     tab)
            doubtful += more + [(n, None) for n in missed if n not in back]

        # A stop that showed no ring, or scrolled out of sight, is looked at once more on its
        # own: the ring may have been painted a moment after the focus was announced.
        rings = []
        for node, finding in dict(doubtful).items():
            verdict = self._look_again(label, root, node)
            if verdict != "":
                rings.append(verdict or finding or "the looks of %r in %s could not be "
                             "compared with and without the focus" % (node, label))
        return tab, rings

    def _round(self, label, root, start, combo, wanted, tab):
        """Presses combo until the focus comes to a stop a second time (or, with `wanted`, has
        been on each of those) and checks the ring of each stop (of each wanted). Returns the
        stops in order, and the doubtful stops: (stop, finding), the finding None where the
        stop scrolled out of sight before it could be seen without the focus."""
        order, doubtful = [], []
        node = start
        pending = None  # the last stop to check, its extents and its shot with the focus
        for _ in range(4 * max(len(self.controls_of(root)), 10)):
            following = self.move_focus(root, node, combo)
            if pending is not None:
                seen = self._ring_shown(label, pending, following)
                if seen != "":
                    doubtful.append((pending[0], seen))
                pending = None
            if following in order or (wanted is not None and not set(wanted) - set(order)):
                return order, doubtful
            if not self.is_within(following, root):
                tab.append("%s left %s for %r after %s" % (combo, label, following, order))
                return order, doubtful
            order.append(following)
            if wanted is None or following in wanted:
                pending = (following, following.extents(), self.settled(following))
            node = following
        tab.append("%s never came round in %s: %s" % (combo, label, order))
        return order, doubtful

    def _look_again(self, label, root, node):
        """The ring check of one control by itself: the focus put on it, moved to a neighbour
        and brought back by key (so that it is the keyboard's focus), then moved on again.
        Both neighbours are tried, for a control at the end of a list that scrolls. Returns
        as _ring_shown does; None also when the control takes no focus this way."""
        if "SetFocus" not in node.actions():
            return None
        verdict = None
        for away, back in (("Tab", "shift+Tab"), ("shift+Tab", "Tab")):
            self.act(node, "SetFocus")
            if not self.eventually(lambda: focus_leaf(root) == node, timeout=5):
                return None
            other = self.move_focus(root, node, away)
            if self.move_focus(root, other, back) != node:
                continue
            pending = (node, node.extents(), self.settled(node))
            verdict = self._ring_shown(label, pending, self.move_focus(root, node, away))
            if verdict is not None:
                return verdict
        return verdict

    def settled(self, node):
        """The node's pixels (and a margin) once they have stopped changing: two shots a poll
        apart alike."""
        last = [None]

        def still():
            shot = screen_shot(node.extents())
            same = (shot is not None and last[0] is not None and shot.rect == last[0].rect
                    and shot.data == last[0].data)
            last[0] = shot
            return shot if same else None

        return self.wait_for(still, "%r to stop changing" % node)

    def _ring_shown(self, label, pending, following):
        """Whether the stop looked different with the focus than it does now that the focus
        has gone on to `following`: pixels that changed across at least half its width and
        half its height (a text caret alone, a thin line, or a neighbour's ring is no ring).
        An empty text when it did, a finding when it did not, None when the stop has scrolled
        out of sight."""
        node, rect, focused = pending
        _, _, w, h = rect
        ignore = [grown(following.extents(), RING_MARGIN)]
        state = {}

        def ring():
            now = node.extents()
            if now != rect and not self.in_sight(node, now):
                state["unseen"] = True
                return True
            shot = screen_shot(now)
            box = changed_box(focused, shot, ignore) if shot is not None else None
            state["shot"] = shot
            return box is not None and box[2] * 2 >= w and box[3] * 2 >= h

        if self.eventually(ring, timeout=3):
            return None if state.get("unseen") else ""
        name = ("%s-%s-%s" % (label, node.role, node.name))[:80]
        return "%r in %s shows no focus ring (%s, %s)" % (
            node, label, self.keep(focused, name + "-focused"),
            state.get("shot") and self.keep(state["shot"], name + "-unfocused"))

    @staticmethod
    def in_sight(node, rect):
        """Whether the rectangle lies inside each of the node's ancestors (a row of a list
        that has scrolled lies outside the list's viewport)."""
        x, y, w, h = rect
        for ancestor in node.ancestors():
            ax, ay, aw, ah = ancestor.extents()
            if aw <= 0 or ah <= 0:
                continue
            if x < ax or y < ay or x + w > ax + aw or y + h > ay + ah:
                return False
        return True

    # -- the server ----------------------------------------------------------------------------

    def mailed_code(self, address, purpose):
        """The six-digit code of the newest unread mail the server wrote to this address for
        this purpose ("verify" or "reset")."""
        outbox = os.path.join(self.server.folder, "outbox")

        def newest():
            try:
                names = sorted(os.listdir(outbox))
            except OSError:
                return None
            for name in reversed(names):
                if not name.endswith(".eml") or name in self._mails_seen:
                    continue
                with open(os.path.join(outbox, name), "rb") as f:
                    mail = email.message_from_binary_file(f, policy=email.policy.default)
                if mail["To"] == address and mail["X-Plodwise-Purpose"] == purpose:
                    found = CODE.search(mail.get_content())
                    if found:
                        self._mails_seen.add(name)
                        return found.group(1)
            return None

        return self.wait_for(newest, "a %s code mail to %s" % (purpose, address))

    def make_account(self, address, password):
        """An account registered through the API; a client that acts for it."""
        client = self.server.client()
        client.request("POST", "/auth/send-verification-code", {"email": address})
        answer = client.request("POST", "/auth/register", {
            "email": address, "password": password,
            "verificationCode": self.mailed_code(address, "verify")})
        client.token = answer["token"]
        return client

    def change_database(self, statement, args=()):
        """Changes the server's data where its API cannot (an account's creation day)."""
        path = os.path.join(self.server.folder, "plodwise.sqlite3")
        connection = sqlite3.connect(path, timeout=10)
        try:
            with connection:
                connection.execute(statement, args)
        finally:
            connection.close()
