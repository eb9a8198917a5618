"""The keyboard's path through the home screen: Tab across the list's rows follows the list's
order even after rows were recycled, and every Tab stop says what it is."""

import harness
from harness import DesktopTestCase, row_named, scroll_at

ROW_SEPARATORS = row_named.SEPARATORS


def row_title(name):
    for separator in ROW_SEPARATORS:
        if separator in name:
            return name.split(separator)[0]
    return name


class TabOrder(DesktopTestCase):

    def rows_showing(self, titles):
        return {row_title(n.name): n
                for n in self.find_all(name=lambda name: row_title(name) in titles)}

    def row_of(self, node, titles):
        """The title of the row the node is or is inside; None outside the list's rows."""
        for candidate in [node] + list(node.ancestors()):
            if row_title(candidate.name) in titles:
                return row_title(candidate.name)
        return None

    def test_tab_across_rows_follows_the_list_order_after_scrolling(self):
        titles = ["Task %02d" % i for i in range(1, 41)]
        self.start_program(tasks=titles)
        first = self.wait_node(name=row_named(titles[0]))
        x, y = first.centre()

        # Scrolling to the end hands the rows made for the top to the tasks below.
        def at_the_end():
            if self.find(name=row_named(titles[-1])):
                return True
            scroll_at(x, y, 15)
            return False

        self.wait_for(at_the_end, "the list scrolled to its last task")
        order = [t["text"] for t in sorted(self.server_tasks(), key=lambda t: t["sortOrder"])]
        self.assertEqual(order, titles)
        showing = self.rows_showing(titles)
        start = min(showing, key=order.index)
        self.act(showing[start], "SetFocus")
        self.wait_focus(name=row_named(start))

        wanted = order[order.index(start):][:6]
        visited = [start]
        stops = []
        node = showing[start]
        while len(visited) < len(wanted) and len(stops) < 8 * len(wanted):
            node = self.press_for_focus("Tab", node)
            stops.append(node)
            title = self.row_of(node, titles)
            if title is None:
                break
            if title != visited[-1]:
                visited.append(title)
        self.assertEqual(visited, wanted,
                         "Tab from %s went through %s" % (start, stops))

    def test_every_tab_stop_of_the_home_screen_has_a_name(self):
        self.start_program(tasks=["Call mum", {"text": "Water plants", "targetCount": 2}])
        add = self.wait_node("push button", "Add task")
        self.wait_node(name=row_named("Water plants"))
        self.act(add, "SetFocus")
        self.wait_focus("push button", "Add task")
        stops = self.tab_cycle(add)
        unnamed = [(n.role, n.states()) for n in stops if not n.name.strip()]
        self.assertEqual(unnamed, [], "Tab stops without a name among %s" % stops)

    def tab_cycle(self, start):
        """The Tab stops after start until Tab comes back to it."""
        stops = []
        node = start
        for _ in range(80):
            node = self.press_for_focus("Tab", node)
            if node == start:
                return stops
            stops.append(node)
        self.fail("Tab never came back to %r: %s" % (start, stops))

    def test_every_tab_stop_of_the_home_screen_shows_a_focus_ring(self):
        # What a keyboard user sees: the control with the focus looks different from the
        # same control without it.
        self.start_program(tasks=["Call mum", {"text": "Water plants", "targetCount": 2}])
        add = self.wait_node("push button", "Add task")
        self.wait_node(name=row_named("Water plants"))
        self.park_pointer()
        self.act(add, "SetFocus")
        self.wait_focus("push button", "Add task")
        stops = [add] + self.tab_cycle(add)
        without_ring = []
        # Each stop with the focus, against itself once the focus has gone on to the next
        # stop; the next stop's own ring is left out where it lies inside this one.
        for i, (node, following) in enumerate(zip(stops, stops[1:] + stops[:1])):
            focused = self.settled_shot(node)
            self.press_for_focus("Tab", node)
            ignore = [following.extents()]
            if not self.eventually(
                    lambda: self.shot(node).differing_pixels(focused, ignore, 8) >= 8,
                    timeout=5):
                label = "stop%02d-%s" % (i, node.role)
                without_ring.append((node, self.keep(focused, label + "-focused"),
                                     self.keep(self.shot(node), label + "-unfocused")))
        self.assertEqual(without_ring, [], "Tab stops that look the same with the focus")


if __name__ == "__main__":
    harness.main()
