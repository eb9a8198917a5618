"""What the dialog tests need beyond harness.py: operating a control by the action it offers,
the keyboard focus of nested controls, the Tab cycle of a modal card, the server's code mails,
its database, a release folder served by a second plodwise-server, deployment settings beyond
the API address, and a stand-in for the desktop's URL opener.

Built on the harness's public classes; see README.md beside this file.
"""

import datetime
import email
import email.policy
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import stat
import subprocess
import time
import types
import zoneinfo

import harness
from harness import DEFAULT_TIMEOUT, START_TIMEOUT, TIME_ZONE, DesktopTestCase, Program

# Roles of the controls Tab is expected to stop on in a dialog.
CONTROL_ROLES = ("push button", "toggle button", "check box", "radio button", "page tab",
                 "text", "password text", "entry", "menu item", "check menu item",
                 "radio menu item", "combo box", "spin button", "slider", "link", "switch")

CODE = re.compile(r"\b(\d{6})\b")
# The chips of a time field: "09 hours", "30 minutes".
HOUR_CHIP = re.compile(r"^\d\d hours$")
MINUTE_CHIP = re.compile(r"^\d\d minutes$")

# Stands in for xdg-open (Qt's way to open an address on a desktop without a portal): it notes
# the address instead of starting a browser on the test machine.
URL_OPENER = """#!/bin/sh
printf '%%s\\n' "$*" >> '%(log)s'
"""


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

    # -- starting ----------------------------------------------------------------------------

    def setUp(self):
        super().setUp()
        self._mails_seen = set()
        self.opened_urls_log = os.path.join(self.folder, "opened-urls.txt")

    def start_program(self, tasks=None, signed_in=None, account=None, settings=None):
        """As the harness's start_program, and: `account` (an ApiClient acting for an account)
        starts the program signed in to it; `settings` adds deployment settings to
        plodwise.json. The program opens addresses through a stand-in that notes them (see
        opened_urls) and keeps its temporary files in the test's folder."""
        if self.program is not None:
            raise AssertionError("the program is already running")
        if account is not None:
            self._write_sign_in(account)
        elif signed_in or (signed_in is None and tasks is not None):
            self.api.guest()
            for task in reversed(tasks or []):
                body = {"text": task} if isinstance(task, str) else dict(task)
                self.api.add_task(body.pop("text"), **body)
            self._write_sign_in(self.api)

        bin_dir = os.path.join(self.folder, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(URL_OPENER % {"log": self.opened_urls_log})
        os.chmod(opener, stat.S_IRWXU)
        tmp = os.path.join(self.folder, "tmp")
        os.makedirs(tmp, mode=0o700, exist_ok=True)
        env = {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
               "TMPDIR": tmp}
        self.program = Program(self._installation(settings or {}), self.server, self.folder,
                               self.language, extra_env=env)
        self.addCleanup(self._end_program)
        return self.program

    def _installation(self, settings):
        """The desktop as Program wants it, with a program whose plodwise.json holds these
        settings too. The program reads the file beside its real path: the harness writes its
        own beside a link in another folder, which the program does not read."""
        desktop = self.desktop
        install = os.path.join(self.folder, "installed")
        os.makedirs(install, exist_ok=True)
        binary = os.path.join(install, "plodwise")
        if not os.path.exists(binary):
            try:
                os.link(desktop.program_copy(), binary)
            except OSError:
                shutil.copy2(desktop.program_copy(), binary)
        with open(os.path.join(install, "plodwise.json"), "w") as f:
            json.dump(dict({"apiBaseUrl": self.server.base_url,
                            "desktopKey": self.server.desktop_key}, **settings), f)
        launcher = os.path.join(self.folder, "launcher")
        os.makedirs(launcher, exist_ok=True)
        link = os.path.join(launcher, "plodwise")
        if not os.path.lexists(link):
            os.symlink(binary, link)
        return types.SimpleNamespace(display=desktop.display, bus_address=desktop.bus_address,
                                     program_copy=lambda: link)

    def opened_urls(self):
        try:
            with open(self.opened_urls_log) as f:
                return f.read().split()
        except OSError:
            return []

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

    def fill(self, field, text):
        """Types into a field after giving it the focus through its accessible action."""
        self.act(field, "SetFocus")
        self.wait_for(lambda: self.focus_leaf() == field, "the focus on %r" % field)
        self.key("ctrl+a")
        self.type(text)
        if field.role == "text":  # a password field shows bullets
            self.wait_for(lambda: field.text == text, "%r to hold %r" % (field, text))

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

    def focus_leaf(self, within=None):
        """The control that has the keyboard focus. A wrapper whose focus proxy has it is
        announced as focused too, and so is a text box's viewport: the innermost focused node
        of a control's role is the control."""
        focused = self.root(within).find_all(focused=True)
        controls = [n for n in focused if n.role in CONTROL_ROLES]
        return (controls or focused or [None])[-1]

    def focus_now(self, dialog):
        """The focused control, looked for in the dialog first, then in the whole window."""
        return self.focus_leaf(dialog) or self.focus_leaf()

    def press_moving_focus(self, combo, dialog):
        before = self.focus_now(dialog)
        self.key(combo)

        def moved():
            node = self.focus_now(dialog)
            return node if node is not None and node != before else None

        return self.wait_for(moved, "the focus to leave %r on %s" % (before, combo))

    def controls(self, dialog):
        """The controls of a dialog a person can reach by keyboard: showing, enabled and
        focusable, of a role that is operated."""
        return [n for n in dialog.find_all(role=CONTROL_ROLES, enabled=True, focusable=True)]

    def assert_tab_cycles(self, dialog, start=None):
        """Shift+Tab from the focused control goes back through every control of the dialog,
        from the first to the last, and comes round; Tab goes the same way forwards, from the
        last to the first. Each direction's failure is reported for this dialog, and the test
        goes on."""
        if start is not None:
            self.act(start, "SetFocus")
            self.wait_for(lambda: self.focus_leaf(dialog) == start, "the focus on %r" % start)
        first = self.wait_for(lambda: self.focus_leaf(dialog), "the focus inside %r" % dialog)
        controls = self.controls(dialog)
        backward = []
        with self.subTest(shift_tab_cycle=dialog.name):
            stops = self._round(dialog, first, "shift+Tab", len(controls))
            missed = [n for n in controls if n not in stops]
            self.assertEqual(missed, [], "controls Shift+Tab never reaches in %r (from %r it "
                             "goes %s)" % (dialog, first, stops))
            backward = stops
        if not backward:
            return  # Tab is compared with a whole round of Shift+Tab
        with self.subTest(tab_cycle=dialog.name):
            self.wait_for(lambda: self.focus_leaf(dialog) == first, "the focus on %r" % first)
            forward = [first]
            for _ in backward:
                forward.append(self.press_moving_focus("Tab", dialog))
            wanted = [first] + backward[:0:-1] + [first]
            for i, (got, want) in enumerate(zip(forward, wanted)):
                self.assertEqual(got, want, "Tab from %r goes to %r, not %r (Shift+Tab goes "
                                 "%s)" % (forward[i - 1], got, want, backward))

    def _round(self, dialog, first, combo, count):
        """The stops of combo from first until it comes back to first (first included)."""
        stops = [first]
        for _ in range(count + 1):
            node = self.press_moving_focus(combo, dialog)
            self.assertTrue(node == dialog or self.is_within(node, dialog),
                            "%s left %r for %r after %s" % (combo, dialog, node, stops))
            if node == first:
                return stops
            stops.append(node)
        self.fail("%s from %r never came back; it went %s" % (combo, first, stops))

    # -- the server's mails and database -----------------------------------------------------

    def wait_code(self, address, purpose):
        """The six-digit code of the newest mail the server wrote to this address for this
        purpose ("verify" or "reset") since the last one read."""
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
        """An account made through the API, with a client that acts for it."""
        client = self.server.client()
        client.request("POST", "/auth/send-verification-code", {"email": address})
        answer = client.request("POST", "/auth/register", {
            "email": address, "password": password,
            "verificationCode": self.wait_code(address, "verify")})
        client.token = answer["token"]
        return client

    def sign_in(self, address, password):
        """A new client signed in to an account on a device of its own."""
        client = self.server.client()
        client.token = client.request("POST", "/auth/login",
                                      {"email": address, "password": password})["token"]
        return client

    def database(self, query, args=()):
        """Rows of the server's database, read beside the running server."""
        path = os.path.join(self.server.folder, "plodwise.sqlite3")
        connection = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
        try:
            return connection.execute(query, args).fetchall()
        finally:
            connection.close()

    def change_database(self, statement, args=()):
        """Changes the server's data where its API cannot (an account's creation day)."""
        path = os.path.join(self.server.folder, "plodwise.sqlite3")
        connection = sqlite3.connect(path, timeout=10)
        try:
            with connection:
                connection.execute(statement, args)
        finally:
            connection.close()


def _end_with_parent():
    """In the child before it starts: it ends when the test process dies, however that dies."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class ReleaseServer:
    """plodwise-server serving a release folder under /updates/, as a publisher runs it."""

    def __init__(self, folder, releases):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.log_path = os.path.join(folder, "release-server.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [os.environ["PLODWISE_SERVER"], "--listen", "127.0.0.1:%d" % self.port,
                 "--database", os.path.join(folder, "releases.sqlite3"),
                 "--outbox", os.path.join(folder, "outbox"), "--releases", releases],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True, preexec_fn=_end_with_parent,
                env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                         ASAN_OPTIONS=harness.PROGRAM_ASAN_OPTIONS,
                         UBSAN_OPTIONS=harness.PROGRAM_UBSAN_OPTIONS))
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.5).close()
                return
            except OSError:
                pass
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                with open(self.log_path, errors="replace") as f:
                    raise RuntimeError("the release server did not start:\n" + f.read())
            time.sleep(0.05)

    def url(self, name):
        return "http://127.0.0.1:%d/updates/%s" % (self.port, name)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(DEFAULT_TIMEOUT)
            except Exception:
                self.process.kill()
                self.process.wait()
