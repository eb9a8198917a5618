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
        add = self.focus_on_add_task()
        stops = self.tab_cycle(add).stops
        unnamed = [(n.role, n.states()) for n in stops if not n.name.strip()]
        self.assertEqual(unnamed, [], "Tab stops without a name among %s" % stops)

    def focus_on_add_task(self):
        """The home screen with two tasks, the focus on its Add task button."""
        self.start_program(tasks=["Call mum", {"text": "Water plants", "targetCount": 2}])
        add = self.wait_node("push button", "Add task")
        self.wait_node(name=row_named("Water plants"))
        self.act(add, "SetFocus")
        self.wait_focus("push button", "Add task")
        return add

    def tab_cycle(self, start, rings=False):
        """A round of Tab from start until it is back there (see focus_round)."""
        way = self.focus_round(start, "Tab", rings=rings, label="home")
        self.assertIsNone(way.trouble)
        return way

    def test_every_tab_stop_of_the_home_screen_shows_a_focus_ring(self):
        # What a keyboard user sees: the control with the focus looks different from the
        # same control without it.
        add = self.focus_on_add_task()
        way = self.tab_cycle(add, rings=True)
        self.assertEqual(self.check_rings(way.doubtful, None, "home"), [],
                         "Tab stops that look the same with the focus")


if __name__ == "__main__":
    harness.main()
