"""The server is down when the program starts: the error view shows, and once the server is
back the list shows by itself, with nothing clicked or typed."""

import harness
from harness import DesktopTestCase, row_named


class ServerDownAtStart(DesktopTestCase):

    def test_list_shows_by_itself_once_the_server_is_back(self):
        # An earlier run's guest with a task; then the server goes away before the start.
        self.api.guest()
        self.api.add_task("Water the plants")
        self._write_sign_in(self.api)
        self.server.stop()

        self.start_program()
        self.wait_node("label", "Couldn\u2019t load tasks")
        self.wait_node("push button", "Retry")
        self.assertIsNone(self.find(name=row_named("Water the plants")))

        self.server.start()
        # The program's own retry brings the list; no key, click or action is sent.
        self.wait_node(name=row_named("Water the plants"), timeout=60)
        self.wait_gone("label", "Couldn\u2019t load tasks")


if __name__ == "__main__":
    harness.main()
