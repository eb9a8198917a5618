"""Drives the real Plodwise program from outside, as a person or a screen reader does.

Per test process: an Xvfb display, a private D-Bus session bus (with nothing activatable on
it, so no keyring can prompt and the token goes to the preferences file) and an
accessibility bus (at-spi-bus-launcher). Per test: plodwise-server on a free port with a
fresh SQLite file, and the program copied into an "installation" folder with a plodwise.json
that points at that server, started with empty home folders.

Tests find controls by role and name in the accessibility tree, operate them through their
accessible actions, and send real keys and clicks through XTest. Waits poll the tree with a
deadline; a deadline is a watchdog, not a measure of speed. The program dying or writing a
sanitizer report fails the test, with its log in the message.

See README.md beside this file.
"""

import atexit
import collections
import contextlib
import datetime
import email
import email.policy
import functools
import json
import os
import re
import secrets
import shutil
import signal
import socket
import sqlite3
import stat
import subprocess
import tempfile
import time
import types
import unittest
import urllib.error
import urllib.request
import uuid
import warnings
import zoneinfo


@contextlib.contextmanager
def _quiet_imports():
    """PyGObject's importer trips an ImportWarning on Python 3.11 that says nothing about
    the program."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ImportWarning)
        yield


# A deadline for anything the program does in answer to one step. Long, because a sanitizer
# build under a loaded machine is slow; a passing step never waits this long.
DEFAULT_TIMEOUT = float(os.environ.get("PLODWISE_DESKTOP_TIMEOUT", "30"))
START_TIMEOUT = 90.0

AT_SPI_BUS_LAUNCHER_PATHS = ("/usr/libexec/at-spi-bus-launcher",
                             "/usr/lib/at-spi2-core/at-spi-bus-launcher")

SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                     "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer",
                     "SUMMARY: AddressSanitizer")

# The zone of the program and of the server's calendar alike.
TIME_ZONE = "Europe/Berlin"

PROGRAM_ASAN_OPTIONS = "detect_leaks=1:abort_on_error=1:strict_init_order=1"
PROGRAM_UBSAN_OPTIONS = "print_stacktrace=1:halt_on_error=1"

Atspi = None  # imported once the buses are up (libatspi keeps its bus connection for good)
GLib = None
Gio = None
X = None
XK = None
xtest = None
xdisplay = None


def today(offset_days=0):
    """The date (ISO text) the program and the server call today, plus some days."""
    day = datetime.datetime.now(zoneinfo.ZoneInfo(TIME_ZONE)).date()
    return (day + datetime.timedelta(days=offset_days)).isoformat()


class MissingTool(Exception):
    pass


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _kill_group(process, grace=5.0):
    """Ends a child started in its own session, and what it started there (also when the
    child itself has already gone)."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(grace)


def _signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "signal %d" % number


# --- The display and the buses (one set per test process) --------------------------------

class Desktop:
    """Xvfb, a private session bus and the accessibility bus, shared by a process's tests."""

    _instance = None

    @classmethod
    def get(cls):
        if cls._instance is None:
            desktop = cls()
            try:
                desktop._start()
            except BaseException:
                desktop.stop()
                raise
            cls._instance = desktop
            atexit.register(desktop.stop)
        return cls._instance

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="plodwise-desktop-")
        self.xvfb = None
        self.bus = None
        self.a11y = None
        self.display = None
        self.bus_address = None
        self._program_copy = None

    @staticmethod
    def _tools():
        missing = []
        found = {}
        for tool in ("Xvfb", "dbus-daemon"):
            path = shutil.which(tool)
            if path:
                found[tool] = path
            else:
                missing.append(tool)
        launcher = next((p for p in AT_SPI_BUS_LAUNCHER_PATHS if os.access(p, os.X_OK)), None)
        if launcher:
            found["at-spi-bus-launcher"] = launcher
        else:
            missing.append("at-spi-bus-launcher (at-spi2-core)")
        with _quiet_imports():
            for module, package in (("gi", "python3-gi"), ("Xlib", "python3-xlib")):
                try:
                    __import__(module)
                except ImportError:
                    missing.append("%s (%s)" % (module, package))
            if not missing:
                import gi
                try:
                    gi.require_version("Atspi", "2.0")
                    __import__("gi.repository.Atspi")
                except (ValueError, ImportError):
                    missing.append("Atspi typelib (gir1.2-atspi-2.0)")
        for var in ("PLODWISE_BIN", "PLODWISE_SERVER"):
            if not os.environ.get(var) or not os.access(os.environ[var], os.X_OK):
                missing.append("%s (the built program; run through CTest)" % var)
        if missing:
            raise MissingTool("desktop tools missing: " + ", ".join(missing))
        return found

    def _start(self):
        tools = self._tools()
        # Xvfb picks a free display itself and names it on the pipe.
        read_end, write_end = os.pipe()
        self.xvfb = _spawn(
            [tools["Xvfb"], "-displayfd", str(write_end), "-screen", "0", "1280x960x24",
             "-nolisten", "tcp", "-noreset"],
            os.path.join(self.dir, "xvfb.log"), pass_fds=(write_end,))
        os.close(write_end)
        number = _read_line(read_end, START_TIMEOUT, "Xvfb to name its display")
        os.close(read_end)
        self.display = ":" + number

        # A session bus with no service files: nothing (keyring, notifier) can be activated.
        config = os.path.join(self.dir, "session.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG % {"dir": self.dir})
        read_end, write_end = os.pipe()
        self.bus = _spawn(
            [tools["dbus-daemon"], "--config-file=" + config, "--nofork",
             "--print-address=%d" % write_end],
            os.path.join(self.dir, "dbus.log"), pass_fds=(write_end,))
        os.close(write_end)
        self.bus_address = _read_line(read_end, START_TIMEOUT, "the session bus address")
        os.close(read_end)

        self.runtime_dir = os.path.join(self.dir, "runtime")
        os.makedirs(self.runtime_dir, mode=0o700)
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address,
                   XDG_RUNTIME_DIR=self.runtime_dir, HOME=home)
        self.a11y = _spawn([tools["at-spi-bus-launcher"], "--launch-immediately", "--a11y=1"],
                           os.path.join(self.dir, "a11y.log"), env=env)

        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        global Atspi, GLib, Gio, X, XK, xtest, xdisplay
        with _quiet_imports():
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Gio as _Gio
            from gi.repository import GLib as _GLib
            Gio, GLib = _Gio, _GLib
            self._wait_for_a11y_bus()
            from gi.repository import Atspi as _Atspi
            Atspi = _Atspi
        # Generous per-call limits: a sanitizer build answers slowly when the machine is busy.
        Atspi.set_timeout(20000, 60000)
        from Xlib import X as _X
        from Xlib import XK as _XK
        from Xlib import display as _display
        from Xlib.ext import xtest as _xtest
        X, XK, xtest = _X, _XK, _xtest
        xdisplay = _display.Display(self.display)
        if not xdisplay.has_extension("XTEST"):
            raise MissingTool("the X server has no XTEST extension")

    def _wait_for_a11y_bus(self):
        bus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
            if owned.unpack()[0]:
                break
            if self.a11y.poll() is not None:
                raise RuntimeError("at-spi-bus-launcher ended (%s): %s" % (
                    self.a11y.returncode, _tail(os.path.join(self.dir, "a11y.log"))))
            if time.monotonic() > deadline:
                raise RuntimeError("the accessibility bus did not come up")
            time.sleep(0.05)
        bus.close_sync(None)

    def program_copy(self):
        """The program copied once per process: it reads plodwise.json beside its real path."""
        if self._program_copy is None:
            folder = os.path.join(self.dir, "installed")
            os.makedirs(folder)
            self._program_copy = os.path.join(folder, "plodwise")
            shutil.copy2(os.environ["PLODWISE_BIN"], self._program_copy)
        return self._program_copy

    def stop(self):
        global xdisplay
        if xdisplay is not None:
            try:
                xdisplay.close()
            except Exception:
                pass
            xdisplay = None
        for process in (self.a11y, self.bus, self.xvfb):
            _kill_group(process)
        shutil.rmtree(self.dir, ignore_errors=True)


SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%(dir)s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _read_line(fd, timeout, what):
    import select
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise RuntimeError("timed out waiting for " + what)
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        data += chunk
    text = data.decode().strip()
    if not text:
        raise RuntimeError("nothing came for " + what)
    return text


def _end_with_parent():
    """Runs in the child before it starts: it gets SIGTERM when the test process dies, even
    when that is killed outright (a CTest time-out), so no display or bus outlives a run."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _spawn(args, log_path, **kwargs):
    """Starts a child in a session of its own (so it and its children end together) with its
    output in a file."""
    with open(log_path, "wb") as log:
        return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True,
                                preexec_fn=_end_with_parent, **kwargs)


def _tail(path, lines=200):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
    except OSError:
        return ""
    return "\n".join(text.splitlines()[-lines:])


# --- The reference server and a client of its API ----------------------------------------

class Server:
    """plodwise-server on a free port, with a SQLite file in a temporary folder."""

    def __init__(self, folder, time_zone=TIME_ZONE, extra_args=()):
        """extra_args: more of its options, such as ("--releases", folder)."""
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.port = _free_port()
        self.desktop_key = secrets.token_hex(24)
        self.time_zone = time_zone
        self.extra_args = list(extra_args)
        self.start()

    def start(self):
        """Starts it on its port and database (again, after stop())."""
        folder = self.folder
        time_zone = self.time_zone
        self.log_path = os.path.join(folder, "server.log")
        self.process = _spawn(
            [os.environ["PLODWISE_SERVER"], "--listen", "127.0.0.1:%d" % self.port,
             "--database", os.path.join(folder, "plodwise.sqlite3"),
             "--outbox", os.path.join(folder, "outbox"), "--time-zone", time_zone,
             "--desktop-key", self.desktop_key] + self.extra_args,
            self.log_path,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS=PROGRAM_ASAN_OPTIONS,
                     UBSAN_OPTIONS=PROGRAM_UBSAN_OPTIONS))
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.5).close()
                break
            except OSError:
                pass
            if self.process.poll() is not None:
                raise RuntimeError("plodwise-server ended at start:\n" + _tail(self.log_path))
            if time.monotonic() > deadline:
                raise RuntimeError("plodwise-server did not accept connections")
            time.sleep(0.05)

    @property
    def base_url(self):
        return self.url("/api")

    def url(self, path):
        """The address of a path on this server ("/updates/manifest.json")."""
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def client(self, token=None, device_id=None):
        return ApiClient(self.base_url, self.desktop_key, token, device_id)

    def stop(self):
        _kill_group(self.process)


class ApiError(Exception):
    def __init__(self, status, body):
        super().__init__("HTTP %s: %s" % (status, body))
        self.status = status
        self.body = body


class ApiClient:
    """The server's HTTP API as the program calls it, for setting up and checking data."""

    def __init__(self, base_url, desktop_key, token=None, device_id=None):
        self.base_url = base_url
        self.desktop_key = desktop_key
        self.token = token
        # A token is bound to the device that signed in.
        self.device_id = device_id or str(uuid.uuid4())

    def request(self, method, path, body=None):
        headers = {"X-Device-Id": self.device_id, "X-Plodwise-Client": "desktop",
                   "X-Plodwise-Desktop-Key": self.desktop_key,
                   "X-Plodwise-OS": "Linux", "X-Plodwise-OS-Version": "desktop tests"}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        if self.token:
            headers["Authorization"] = "Bearer " + self.token
        request = urllib.request.Request(self.base_url + path, data=data, headers=headers,
                                         method=method)
        try:
            with urllib.request.urlopen(request, timeout=DEFAULT_TIMEOUT) as answer:
                raw = answer.read()
        except urllib.error.HTTPError as e:
            raise ApiError(e.code, e.read().decode("utf-8", "replace")) from None
        return json.loads(raw) if raw else None

    def guest(self):
        """A new guest account; this client then acts for it."""
        self.token = self.request("POST", "/auth/guest")["token"]
        return self.token

    def tasks(self):
        return self.request("GET", "/tasks")

    def add_task(self, text, **fields):
        body = {"text": text, "type": "once", "targetCount": 1}
        body.update(fields)
        return self.request("POST", "/tasks", body)


# --- The program ---------------------------------------------------------------------------

class Program:
    """The installed program, started by its own start-up with empty home folders."""

    def __init__(self, desktop, server, folder, language="en_US.UTF-8", extra_env=None,
                 settings=None):
        """settings: deployment settings written to plodwise.json beside the API's address."""
        self.desktop = desktop
        self.server = server
        self.folder = folder
        self.home = os.path.join(folder, "home")
        self.config_home = os.path.join(self.home, "config")
        dirs = {"XDG_CONFIG_HOME": self.config_home,
                "XDG_DATA_HOME": os.path.join(self.home, "data"),
                "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime")}
        for path in dirs.values():
            os.makedirs(path, mode=0o700, exist_ok=True)
        program = desktop.program_copy()
        with open(os.path.join(os.path.dirname(program), "plodwise.json"), "w") as f:
            json.dump(dict({"apiBaseUrl": server.base_url, "desktopKey": server.desktop_key},
                           **(settings or {})), f)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "LC_", "ASAN_", "UBSAN_", "LSAN_"))
               and k not in ("APPDATA", "SESSION_MANAGER", "LANGUAGE", "AT_SPI_BUS_ADDRESS",
                             "WAYLAND_DISPLAY")}
        env.update(dirs)
        env.update({
            "HOME": self.home,
            "DISPLAY": desktop.display,
            "DBUS_SESSION_BUS_ADDRESS": desktop.bus_address,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "LANG": language,
            "TZ": TIME_ZONE,
            "ASAN_OPTIONS": PROGRAM_ASAN_OPTIONS,
            "UBSAN_OPTIONS": PROGRAM_UBSAN_OPTIONS,
        })
        env.update(extra_env or {})
        self.log_path = os.path.join(folder, "program.log")
        self.stopped_by_us = False
        self.end_expected = False
        self.process = _spawn([program], self.log_path, env=env, cwd=folder)
        self.pid = self.process.pid

    def log(self):
        return _tail(self.log_path, 400)

    def problem(self):
        """Why the program is not well: died, or wrote a sanitizer report; None when fine."""
        code = self.process.poll()
        text = self.log()
        reported = any(marker in text for marker in SANITIZER_MARKERS)
        if code is not None and not (self.stopped_by_us or (self.end_expected and code == 0)):
            how = ("killed by %s" % _signal_name(-code)) if code < 0 else ("exited with %d" % code)
            return "the program %s. Its output:\n%s" % (how, text)
        if reported:
            return "the program wrote a sanitizer report. Its output:\n%s" % text
        return None

    def preferences(self):
        try:
            with open(os.path.join(self.config_home, "Plodwise", "preferences.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def token(self):
        """The sign-in token, from the preferences file the program falls back to when no
        secret store answers (none can on the tests' bus)."""
        return self.preferences().get("plodwise_token")

    def device_id(self):
        return self.preferences().get("plodwise_device_id")

    def expect_end(self):
        """For a test that ends the program itself (Quit, an update's hand-over): a clean
        exit is then no fault; a signal or a sanitizer report still is."""
        self.end_expected = True

    def stop(self):
        self.stopped_by_us = self.process.poll() is None
        _kill_group(self.process)


# --- Nodes of the accessibility tree --------------------------------------------------------

class Node:
    """One accessible object: role, name, states, actions, extents, text."""

    def __init__(self, accessible):
        self.acc = accessible

    def __repr__(self):
        try:
            return "<%s %r>" % (self.role, self.name)
        except Exception:
            return "<gone node>"

    def __eq__(self, other):
        return isinstance(other, Node) and self.key == other.key

    def __hash__(self):
        return hash(self.key)

    @property
    def key(self):
        """What names this node across reads: its object path in the program (the tests
        look at one program at a time)."""
        return self.acc.path

    @property
    def role(self):
        return self.acc.get_role_name()

    @property
    def name(self):
        return self.acc.get_name() or ""

    @property
    def description(self):
        return self.acc.get_description() or ""

    def has_state(self, state):
        """state: an Atspi.StateType member or its lower-case name ("focused", "checked")."""
        if isinstance(state, str):
            state = getattr(Atspi.StateType, state.upper().replace("-", "_"))
        return self.acc.get_state_set().contains(state)

    @property
    def showing(self):
        return self.has_state("showing")

    @property
    def focused(self):
        return self.has_state("focused")

    @property
    def checked(self):
        return self.has_state("checked")

    @property
    def enabled(self):
        return self.has_state("enabled")

    def states(self):
        return sorted(s.value_nick for s in self.acc.get_state_set().get_states())

    @property
    def children(self):
        out = []
        for i in range(self.acc.get_child_count()):
            child = self.acc.get_child_at_index(i)
            if child is not None:
                out.append(Node(child))
        return out

    @property
    def parent(self):
        p = self.acc.get_parent()
        return Node(p) if p is not None else None

    def interfaces(self):
        return list(self.acc.get_interfaces())

    def actions(self):
        if "Action" not in self.interfaces():
            return []
        with warnings.catch_warnings():
            # Its successor get_name is hidden behind Accessible.get_name in the bindings.
            warnings.simplefilter("ignore", DeprecationWarning)
            return [Atspi.Action.get_action_name(self.acc, i)
                    for i in range(Atspi.Action.get_n_actions(self.acc))]

    def do(self, action):
        names = self.actions()
        if action not in names:
            raise AssertionError("%r has no action %r (it has %s)" % (self, action, names))
        return Atspi.Action.do_action(self.acc, names.index(action))

    def extents(self):
        """(x, y, width, height) on the screen."""
        r = Atspi.Component.get_extents(self.acc, Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height

    def centre(self):
        x, y, w, h = self.extents()
        return x + w // 2, y + h // 2

    @property
    def text(self):
        if "Text" not in self.interfaces():
            return None
        return Atspi.Text.get_text(self.acc, 0, Atspi.Text.get_character_count(self.acc))

    def walk(self, showing_only=True):
        """This node and its descendants, depth first; hidden subtrees left out."""
        for node, _ in self._walk(showing_only):
            yield node

    def _walk(self, showing_only):
        # Each node's states are read once per walk: every read is a round trip to the program.
        stack = [self]
        while stack:
            node = stack.pop()
            try:
                states = node.acc.get_state_set()
                if showing_only and not states.contains(Atspi.StateType.SHOWING):
                    continue
                kids = node.children
            except GLib.Error:
                continue  # gone while walking
            yield node, states
            stack.extend(reversed(kids))

    def find_all(self, role=None, name=None, showing_only=True, **states):
        return [n for n, s in self._walk(showing_only) if _matches(n, role, name, states, s)]

    def find(self, role=None, name=None, showing_only=True, **states):
        for n, s in self._walk(showing_only):
            if _matches(n, role, name, states, s):
                return n
        return None

    def ancestors(self):
        node = self.parent
        while node is not None and node.role != "desktop frame":
            yield node
            node = node.parent

    def describe(self, depth=0, showing_only=True):
        """The subtree as indented text, for failure messages."""
        lines = []

        def visit(node, level):
            try:
                if showing_only and not node.showing:
                    return
                lines.append("%s%s %r %s" % ("  " * level, node.role, node.name, node.actions()))
                for child in node.children:
                    visit(child, level + 1)
            except GLib.Error:
                lines.append("%s(gone)" % ("  " * level))

        visit(self, depth)
        return "\n".join(lines)


def _matches(node, role, name, states, state_set=None):
    """Whether the node has the role (or one of the roles), the name (a string, a compiled
    pattern or a predicate) and the states (state name: wanted) asked for."""
    try:
        # States first: a walk has read them already, the rest costs a round trip each.
        if states:
            state_set = state_set if state_set is not None else node.acc.get_state_set()
            for state, wanted in states.items():
                member = getattr(Atspi.StateType, state.upper().replace("-", "_"))
                if state_set.contains(member) != wanted:
                    return False
        if role is not None:
            roles = (role,) if isinstance(role, str) else role
            if node.role not in roles:
                return False
        if name is not None:
            actual = node.name
            if isinstance(name, re.Pattern):
                if not name.search(actual):
                    return False
            elif callable(name):
                if not name(actual):
                    return False
            elif actual != name:
                return False
    except GLib.Error:
        return False
    return True


class row_named:
    """A name test for a task row of the list: its accessible name is the title, then what
    it says of the task after the language's separator ("Buy milk, not done")."""

    SEPARATORS = (", ", "\u3001")

    def __init__(self, title):
        self.title = title

    def __call__(self, name):
        return name == self.title or any(name.startswith(self.title + s)
                                         for s in self.SEPARATORS)

    def __repr__(self):
        return "row %r" % self.title


# Roles a person can operate; each must have a name.
INTERACTIVE_ROLES = ("push button", "toggle button", "check box", "radio button", "page tab",
                     "text", "password text", "entry", "menu item", "check menu item",
                     "radio menu item", "combo box", "spin button", "slider", "link",
                     "list item", "tree item", "switch")


def interactive(node, states=None):
    """Whether a person operates this node: an operable role, the focusable state, or an
    action besides taking the focus."""
    try:
        if node.role in INTERACTIVE_ROLES:
            return True
        states = states if states is not None else node.acc.get_state_set()
        if states.contains(Atspi.StateType.FOCUSABLE):
            return True
        return any(a != "SetFocus" for a in node.actions())
    except GLib.Error:
        return False


def interactive_nodes(root):
    """The showing nodes under root that a person can operate, in tree order."""
    return [n for n, s in root._walk(True) if n is not root and interactive(n, s)]


# Roles that say nothing of what a node is.
VAGUE_ROLES = ("unknown", "invalid", "redundant object")


def unnamed_or_roleless(nodes, vague_roles=VAGUE_ROLES):
    """The nodes a screen reader could not announce: a vague role (one of vague_roles) that
    does not say what they are, or no name. As (role, name, states) for the failure
    message."""
    bad = []
    for node in nodes:
        try:
            role, name = node.role, node.name
            if role in vague_roles or not name.strip():
                bad.append((role, name, node.states()))
        except GLib.Error:
            continue
    return bad


I18N_DIR = os.environ.get("PLODWISE_I18N_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "i18n")


def translation(language, key):
    """The program's text for a dotted key ("topbar.language") in a language ("ja"), from
    the tables it ships."""
    with open(os.path.join(I18N_DIR, language + ".json"), encoding="utf-8") as f:
        value = json.load(f)
    for part in key.split("."):
        value = value[part]
    return value


# --- Real input through XTest --------------------------------------------------------------

MODIFIERS = {"shift": "Shift_L", "ctrl": "Control_L", "control": "Control_L", "alt": "Alt_L",
             "super": "Super_L"}


def _keycode(name):
    keysym = XK.string_to_keysym(name)
    if keysym == 0 and len(name) == 1:
        keysym = ord(name)
    code = xdisplay.keysym_to_keycode(keysym)
    if not code:
        raise ValueError("no key on the keyboard for %r" % name)
    return code


def press_keys(combo):
    """A key or a chord as a person types it: "F2", "Return", "shift+space", "alt+Up"."""
    parts = combo.split("+")
    *mods, key = parts if parts[-1] else parts[:-2] + ["plus"]
    codes = [_keycode(MODIFIERS.get(m.lower(), m)) for m in mods] + [_keycode(key)]
    for code in codes:
        xtest.fake_input(xdisplay, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(xdisplay, X.KeyRelease, code)
    xdisplay.sync()


def type_text(text):
    """Types printable ASCII with real key presses (Shift where the character needs it)."""
    shift = _keycode("Shift_L")
    for ch in text:
        keysym = XK.string_to_keysym(ch) or ord(ch)
        if ch == " ":
            keysym = XK.string_to_keysym("space")
        if not 0x20 <= ord(ch) < 0x7f:
            raise ValueError("type_text types printable ASCII only, not %r" % ch)
        choices = sorted(xdisplay.keysym_to_keycodes(keysym), key=lambda c: c[1])
        choices = [c for c in choices if c[1] in (0, 1)]
        if not choices:
            raise ValueError("no key for %r" % ch)
        code, level = choices[0]
        if level == 1:
            xtest.fake_input(xdisplay, X.KeyPress, shift)
        xtest.fake_input(xdisplay, X.KeyPress, code)
        xtest.fake_input(xdisplay, X.KeyRelease, code)
        if level == 1:
            xtest.fake_input(xdisplay, X.KeyRelease, shift)
    xdisplay.sync()


def move_pointer(x, y):
    xtest.fake_input(xdisplay, X.MotionNotify, x=int(x), y=int(y))
    xdisplay.sync()


def click_at(x, y, button=1):
    move_pointer(x, y)
    xtest.fake_input(xdisplay, X.ButtonPress, button)
    xtest.fake_input(xdisplay, X.ButtonRelease, button)
    xdisplay.sync()


def scroll_at(x, y, clicks):
    """Turns the wheel over a point: positive clicks scroll down."""
    move_pointer(x, y)
    button = 5 if clicks > 0 else 4
    for _ in range(abs(clicks)):
        xtest.fake_input(xdisplay, X.ButtonPress, button)
        xtest.fake_input(xdisplay, X.ButtonRelease, button)
    xdisplay.sync()


# --- Screenshots ---------------------------------------------------------------------------

RING_MARGIN = 4  # room around a control in its shots: some rings lie just outside it


class Shot:
    """Pixels of a screen rectangle (BGRX), as the X server shows them. The rectangle must lie
    on the screen (see screen_shot)."""

    def __init__(self, x, y, width, height):
        self.rect = (x, y, width, height)
        root = xdisplay.screen().root
        image = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        self.width, self.height = width, height
        self.data = image.data if isinstance(image.data, bytes) else bytes(image.data)

    def _differences(self, other, ignore):
        """The screen points (x, y) of this shot whose pixels differ in `other` (a shot of the
        same size, maybe elsewhere), row by row, leaving out the screen rectangles in
        ignore."""
        x0, y0 = self.rect[0], self.rect[1]
        stride = self.width * 4
        for row in range(self.height):
            start = row * stride
            a = self.data[start:start + stride]
            b = other.data[start:start + stride]
            if a == b:
                continue
            y = y0 + row
            for col in range(self.width):
                i = col * 4
                if a[i:i + 3] == b[i:i + 3]:
                    continue
                x = x0 + col
                if not any(rx <= x < rx + rw and ry <= y < ry + rh
                           for rx, ry, rw, rh in ignore):
                    yield x, y

    def differing_pixels(self, other, ignore=(), stop_at=None):
        """How many pixels differ between two shots of the same rectangle, leaving out the
        screen rectangles (x, y, width, height) in ignore; counting stops at stop_at."""
        if self.rect != other.rect:
            raise ValueError("screenshots of different rectangles")
        count = 0
        for _ in self._differences(other, ignore):
            count += 1
            if stop_at is not None and count >= stop_at:
                break
        return count

    def changed_box(self, before, ignore=()):
        """(box, count): the bounding box (x, y, width, height on the screen, as this shot
        lies) of the pixels that differ from `before`, and how many differ, leaving out the
        screen rectangles in ignore; (None, 0) when none do or the sizes differ. The shots may
        lie at different places: a list that scrolled moves its rows, and what is compared is
        the row."""
        if (before.width, before.height) != (self.width, self.height):
            return None, 0
        left = top = None
        right = bottom = -1
        count = 0
        for x, y in self._differences(before, ignore):
            count += 1
            left = x if left is None else min(left, x)
            right = max(right, x)
            top = y if top is None else top
            bottom = y
        if left is None:
            return None, 0
        return (left, top, right - left + 1, bottom - top + 1), count

    def save_png(self, path):
        """Keeps it for a person to look at (python3-pil)."""
        from PIL import Image
        Image.frombytes("RGB", (self.width, self.height), self.data, "raw", "BGRX").save(path)


def grown(rect, by):
    """A screen rectangle with `by` pixels more on every side."""
    x, y, w, h = rect
    return x - by, y - by, w + 2 * by, h + 2 * by


def screen_shot(rect, margin=0):
    """The pixels of a screen rectangle and a margin around it, cut to the screen (X refuses
    to read beyond it); None when nothing of it is on the screen."""
    screen = xdisplay.screen()
    x, y, w, h = grown(rect, margin)
    right = min(x + w, screen.width_in_pixels)
    bottom = min(y + h, screen.height_in_pixels)
    x, y = max(0, x), max(0, y)
    if right <= x or bottom <= y:
        return None
    return Shot(x, y, right - x, bottom - y)


def screenshot(node, margin=0):
    """The node's pixels (see screen_shot)."""
    return screen_shot(node.extents(), margin)


def in_sight(node, rect):
    """Whether the rectangle lies inside each of the node's ancestors (a row of a list that
    has scrolled lies outside the list's viewport)."""
    x, y, w, h = rect
    for ancestor in node.ancestors():
        ax, ay, aw, ah = ancestor.extents()
        if aw <= 0 or ah <= 0:
            continue
        if x < ax or y < ay or x + w > ax + aw or y + h > ay + ah:
            return False
    return True


def focus_leaf(root):
    """The control that has the keyboard focus under root, or None. A wrapper whose focus
    proxy has it is announced as focused too, and so is a text box's viewport: the innermost
    focused node of a control's role is the control."""
    focused = root.find_all(focused=True)
    controls = [n for n in focused if n.role in INTERACTIVE_ROLES]
    return (controls or focused or [None])[-1]


# A way round with Tab (see DesktopTestCase.focus_round).
Round = collections.namedtuple("Round", "stops trouble doubtful")

# Stands in for xdg-open (Qt's way to open an address on a desktop without a portal): it notes
# the address instead of starting a browser on the test machine.
URL_OPENER = """#!/bin/sh
printf '%%s\\n' "$*" >> '%(log)s'
"""

CODE = re.compile(r"\b(\d{6})\b")


# --- The test case --------------------------------------------------------------------------

class DesktopTestCase(unittest.TestCase):
    """Each test gets a fresh server and a fresh program; the display and buses are shared.

    The program starts on first use as a new user does (the sign-in card first), or through
    start_program(tasks=[...]) as a guest of an earlier run whose tasks are on the server.
    Set `language` (a LANG value) on a class to start the program in another system locale.
    """

    language = "en_US.UTF-8"

    def __init__(self, methodName="runTest"):
        super().__init__(methodName)
        test = getattr(self, methodName, None)
        if test is None or methodName == "runTest":
            return

        # Whatever step a crash breaks (a node gone, a read that comes back empty), the
        # failure says why: the program's own report.
        @functools.wraps(test)
        def guarded(this, *args, **kwargs):
            try:
                return test(*args, **kwargs)
            except Exception as error:
                problem = self.program.problem() if self.program is not None else None
                if problem and not self._problem_reported:
                    self._problem_reported = True
                    raise self.failureException(problem) from error
                raise

        # Bound, so that unittest still takes it for a test method when named on its own.
        setattr(self, methodName, types.MethodType(guarded, self))

    @classmethod
    def setUpClass(cls):
        try:
            cls.desktop = Desktop.get()
        except MissingTool as e:
            # A skip; under CI the test runner (tests/support/run_test.py) fails it.
            raise unittest.SkipTest(str(e))

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="test-", dir=self.desktop.dir)
        self.server = Server(os.path.join(self.folder, "server"))
        self.addCleanup(self.server.stop)
        self.api = self.server.client()
        self.program = None
        self._app = None
        self._problem_reported = False
        self._mails_seen = set()
        self.opened_urls_log = os.path.join(self.folder, "opened-urls.txt")

    def start_program(self, tasks=None, signed_in=None, account=None, settings=None,
                      extra_env=None):
        """Starts the program. With tasks (a list of task bodies, or titles, top to bottom) or
        signed_in=True, a guest account is made first and left in the preferences file the
        way an earlier run leaves it, so the list shows at once; with `account` (an ApiClient
        acting for an account) it starts signed in to that account. `settings` adds deployment
        settings to plodwise.json, `extra_env` variables to its environment. It opens
        addresses through a stand-in that notes them (see opened_urls) and keeps its temporary
        files in the test's folder."""
        if self.program is not None:
            raise AssertionError("the program is already running")
        if account is not None:
            self._write_sign_in(account)
        elif signed_in or (signed_in is None and tasks is not None):
            self.api.guest()
            # The server puts a new task on top: add the last first.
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
        env.update(extra_env or {})
        self.program = Program(self.desktop, self.server, self.folder, self.language,
                               extra_env=env, settings=settings)
        self.addCleanup(self._end_program)
        return self.program

    def opened_urls(self):
        """The addresses the program has asked the desktop to open, in order."""
        try:
            with open(self.opened_urls_log) as f:
                return f.read().split()
        except OSError:
            return []

    def _write_sign_in(self, client):
        """What an earlier run as this guest leaves in the preferences file."""
        folder = os.path.join(self.folder, "home", "config", "Plodwise")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        path = os.path.join(folder, "preferences.json")
        with open(path, "w") as f:
            json.dump({"plodwise_token": client.token, "plodwise_device_id": client.device_id,
                       "plodwise_guest_chosen": True}, f)
        os.chmod(path, 0o600)

    def _end_program(self):
        problem = self.program.problem()
        self.program.stop()
        if problem and not self._problem_reported:
            self._problem_reported = True
            raise AssertionError(problem)

    # -- the program as a whole --

    def check_program(self):
        """Fails at once when the program has died or reported a sanitizer fault."""
        if self.program is None:
            return
        problem = self.program.problem()
        if problem and not self._problem_reported:
            self._problem_reported = True
            raise self.failureException(problem)

    def app(self):
        """The program's application node in the tree (found by its process id)."""
        if self._app is not None:
            return self._app
        if self.program is None:
            self.start_program()

        def found():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(i)
                try:
                    if child is not None and child.get_process_id() == self.program.pid:
                        return child
                except GLib.Error:
                    continue
            return None

        acc = self.wait_for(found, "the program to appear on the accessibility bus",
                            timeout=START_TIMEOUT)
        # Nothing is cached: no main loop runs here to apply the program's change events.
        acc.set_cache_mask(Atspi.Cache.NONE)
        self._app = Node(acc)
        return self._app

    def eventually(self, probe, timeout=DEFAULT_TIMEOUT):
        """Polls probe() until it returns something true, and returns that; None when the
        deadline passes. Fails at once when the program dies meanwhile."""
        deadline = time.monotonic() + timeout
        self._last_error = None
        while True:
            self.check_program()
            try:
                value = probe()
                if value:
                    return value
            except GLib.Error as e:  # a node went away under us; ask again
                self._last_error = e
            if time.monotonic() > deadline:
                self.check_program()
                return None
            time.sleep(0.05)

    def wait_for(self, probe, what, timeout=DEFAULT_TIMEOUT):
        """Polls probe() until it returns something true, and returns that. Fails when the
        program dies meanwhile, or (as a watchdog) when the deadline passes."""
        value = self.eventually(probe, timeout)
        if value:
            return value
        message = "gave up waiting for %s" % what
        if self._last_error:
            message += " (last error: %s)" % self._last_error.message
        if self._app is not None:
            try:
                message += "\nThe showing tree:\n" + self._app.describe()
            except GLib.Error:
                pass
        raise self.failureException(message)

    # -- finding nodes --

    def root(self, within=None):
        return within if within is not None else self.app()

    def find(self, role=None, name=None, within=None, **states):
        """A showing node by role and name, or None (no waiting)."""
        return self.root(within).find(role, name, **states)

    def find_all(self, role=None, name=None, within=None, **states):
        return self.root(within).find_all(role, name, **states)

    def wait_node(self, role=None, name=None, within=None, timeout=DEFAULT_TIMEOUT, **states):
        """Waits for a showing node of this role and name (a string, a compiled pattern or a
        predicate on the name) and returns it."""
        return self.wait_for(lambda: self.find(role, name, within, **states),
                             "a showing %s named %r" % (role or "node", name), timeout)

    def wait_gone(self, role=None, name=None, within=None, timeout=DEFAULT_TIMEOUT):
        self.wait_for(lambda: self.find(role, name, within) is None,
                      "the %s named %r to go" % (role or "node", name), timeout)

    def wait_text(self, node, text):
        """Waits until a text field holds this text (typed keys arrive a moment later)."""
        if not self.eventually(lambda: node.text == text):
            raise self.failureException("%r holds %r, not %r" % (node, node.text, text))

    def focused(self, within=None):
        """The showing node that has the keyboard focus, or None."""
        return self.find(within=within, focused=True)

    def wait_focus(self, role=None, name=None, within=None, timeout=DEFAULT_TIMEOUT):
        def probe():
            node = self.focused(within)
            return node if node is not None and _matches(node, role, name, {}) else None
        return self.wait_for(probe, "the focus on a %s named %r" % (role or "node", name),
                             timeout)

    def is_within(self, node, ancestor):
        return any(a == ancestor for a in node.ancestors())

    def focus_leaf(self, within=None):
        """The control that has the keyboard focus (not a wrapper or its inner view), or
        None; see focus_leaf()."""
        return focus_leaf(self.root(within))

    def move_focus(self, combo, within=None, before=None):
        """Presses a key that moves the focus (Tab, shift+Tab, an arrow) and returns the
        control that has the focus then: under `within`, else anywhere in the window. Pass the
        control that has it now when known."""
        def focus_now():
            node = self.focus_leaf(within)
            return node if node is not None or within is None else self.focus_leaf()

        if before is None:
            before = focus_now()
        self.key(combo)

        def moved():
            node = focus_now()
            return node if node is not None and node != before else None

        return self.wait_for(moved, "the focus to leave %r on %s" % (before, combo))

    def fill(self, field, text):
        """Types into a field, what it held before replaced, after giving it the focus through
        its accessible action."""
        self.act(field, "SetFocus")
        self.wait_for(lambda: self.focus_leaf() == field, "the focus on %r" % field)
        self.key("ctrl+a")
        self.type(text)
        if field.role == "text":  # a password field shows bullets
            self.wait_text(field, text)

    def focus_round(self, start, combo="Tab", within=None, rings=False, until=None,
                    limit=None, label=None):
        """Presses combo from start (the control with the focus) until the focus is back on
        start, and returns a Round: `stops`, the controls it went to in order (start last
        when it came back); `trouble`, what went wrong or None (the focus leaving `within`,
        coming round without start, not round in `limit` presses); `doubtful`, for
        check_rings. With rings, each stop's look with the focus is compared with its look
        once the focus has gone on (start's: one press after it is back). `until`: a set of
        controls; the round ends once it has been on each of them, and only their rings are
        looked at."""
        label = label or repr(within if within is not None else self.app())
        if limit is None:
            limit = 4 * max(len(interactive_nodes(self.root(within))), 10)
        if rings:
            self.park_pointer()
        stops, doubtful = [], []
        node, pending, done = start, None, False
        while True:
            following = self.move_focus(combo, within, before=node)
            if pending is not None:
                finding = self.ring_shown(pending, following, label)
                if finding != "":
                    doubtful.append((pending[0], finding))
                pending = None
            if done:
                return Round(stops, None, doubtful)
            if within is not None and not self.is_within(following, within):
                return Round(stops, "%s left %s for %r after %s" % (
                    combo, label, following, stops), doubtful)
            if following in stops:
                return Round(stops, "%s came round in %s without coming back to %r: %s" % (
                    combo, label, start, stops + [following]), doubtful)
            stops.append(following)
            done = following == start or (until is not None and set(until) <= set(stops))
            if rings and (until is None or following in until):
                pending = (following, following.extents(),
                           self.settled_shot(following, RING_MARGIN))
            if done and pending is None:
                return Round(stops, None, doubtful)
            if not done and len(stops) >= limit:
                return Round(stops, "%s never came round in %s: %s" % (combo, label, stops),
                             doubtful)
            node = following

    # -- focus rings --

    def ring_shown(self, pending, following, label):
        """Whether a stop looked different with the focus than it does now that the focus
        has gone on to `following`: pending is (the stop, its extents then, its settled shot
        with RING_MARGIN then). A ring is a change across at least half the stop's width and
        half its height, of 8 pixels or more (a text caret alone, a thin line, or a
        neighbour's ring is no ring); the following stop's own ring is left out. An empty
        text when it did, a finding when it did not, None when the stop has scrolled out of
        sight."""
        node, rect, focused = pending
        _, _, w, h = rect
        ignore = [grown(following.extents(), RING_MARGIN)]
        state = {}

        def ring():
            now = node.extents()
            if now != rect and not in_sight(node, now):
                state["unseen"] = True
                return True
            shot = screen_shot(now, RING_MARGIN)
            box, count = shot.changed_box(focused, ignore) if shot is not None else (None, 0)
            state["shot"] = shot
            return box is not None and box[2] * 2 >= w and box[3] * 2 >= h and count >= 8

        if self.eventually(ring, timeout=3):
            return None if state.get("unseen") else ""
        name = ("%s-%s-%s" % (label, node.role, node.name))[:80]
        return "%r in %s shows no focus ring (%s, %s)" % (
            node, label, self.keep(focused, name + "-focused"),
            state.get("shot") and self.keep(state["shot"], name + "-unfocused"))

    def check_rings(self, doubtful, within, label):
        """The findings of a round's doubtful stops, each looked at once more on its own (the
        ring may have been painted a moment after the focus was announced, or the stop
        scrolled out of sight): empty when every ring showed."""
        findings = []
        for node, finding in dict(doubtful).items():
            verdict = self.look_again(node, within, label)
            if verdict != "":
                findings.append(verdict or finding or "the looks of %r in %s could not be "
                                "compared with and without the focus" % (node, label))
        return findings

    def look_again(self, node, within, label):
        """The ring check of one control by itself: the focus put on it, moved to a neighbour
        and brought back by key (so that it is the keyboard's focus), then moved on again.
        Both neighbours are tried, for a control at the end of a list that scrolls. Returns
        as ring_shown does; None also when the control takes no focus this way."""
        if "SetFocus" not in node.actions():
            return None
        verdict = None
        for away, back in (("Tab", "shift+Tab"), ("shift+Tab", "Tab")):
            self.act(node, "SetFocus")
            if not self.eventually(lambda: self.focus_leaf(within) == node, timeout=5):
                return None
            other = self.move_focus(away, within, before=node)
            if self.move_focus(back, within, before=other) != node:
                continue
            pending = (node, node.extents(), self.settled_shot(node, RING_MARGIN))
            verdict = self.ring_shown(pending, self.move_focus(away, within, before=node),
                                      label)
            if verdict is not None:
                return verdict
        return verdict

    def press_for_focus(self, combo="Tab", before=None):
        """Presses a key that moves the focus and returns the node that has it then. Pass
        the node that has the focus now when known: finding it is a walk of the tree."""
        before = before if before is not None else self.focused()

        def moved():
            node = self.focused()
            return node if node is not None and node != before else None

        self.key(combo)
        return self.wait_for(moved, "the focus to leave %r on %s" % (before, combo))

    def tab_until(self, role=None, name=None, within=None, combo="Tab", limit=40):
        """Presses Tab (or combo) until the focus is on a node of this role and name (inside
        `within` when given) and returns it; fails with the stops it passed."""
        visited = []
        node = None
        for _ in range(limit):
            node = self.press_for_focus(combo, node)
            visited.append(node)
            if _matches(node, role, name, {}) and (within is None
                                                   or self.is_within(node, within)):
                return node
        raise self.failureException("%s never reached a %s named %r; it went through %s" % (
            combo, role or "node", name, visited))

    # -- operating nodes --

    def act(self, node, action="Press"):
        """Runs an accessible action (Press, Toggle, SetFocus) as a screen reader does."""
        self.assertTrue(node.do(action), "%s on %r was refused" % (action, node))
        self.check_program()

    def click(self, node, button=1):
        """A real mouse click at the middle of the node's extents."""
        self.focus_window()
        x, y = node.centre()
        click_at(x, y, button)
        self.check_program()

    def key(self, combo):
        """A real key press (see press_keys) to the program's window."""
        self.focus_window()
        press_keys(combo)
        self.check_program()

    def type(self, text):
        self.focus_window()
        type_text(text)
        self.check_program()

    def focus_window(self):
        """Gives the program's top-level window the X input focus, as a window manager does
        when a person clicks on it (there is none on Xvfb)."""
        window = self._top_level_window()
        if window is not None:
            focus = xdisplay.get_input_focus().focus
            if getattr(focus, "id", None) != window.id:
                window.set_input_focus(X.RevertToParent, X.CurrentTime)
                xdisplay.sync()

    def _top_level_window(self):
        pid_atom = xdisplay.intern_atom("_NET_WM_PID")
        root = xdisplay.screen().root
        best = None
        for window in root.query_tree().children:
            try:
                attributes = window.get_attributes()
                if attributes.map_state != X.IsViewable:
                    continue
                prop = window.get_full_property(pid_atom, X.AnyPropertyType)
                if prop is None or not prop.value or prop.value[0] != self.program.pid:
                    continue
                geometry = window.get_geometry()
                if best is None or geometry.width * geometry.height > best[0]:
                    best = (geometry.width * geometry.height, window)
            except Exception:
                continue
        return best[1] if best else None

    # -- screenshots --

    def shot(self, node, margin=0):
        """The pixels of the node's extents (plus margin) as the screen shows them now, cut to
        the screen; None when it is off the screen."""
        return screenshot(node, margin)

    def settled_shot(self, node, margin=0):
        """A screenshot once the node has stopped changing (two shots a poll apart alike), so
        a running transition is not taken for its end."""
        last = [None]

        def settled():
            shot = self.shot(node, margin)
            same = (shot is not None and last[0] is not None and shot.rect == last[0].rect
                    and shot.data == last[0].data)
            last[0] = shot
            return shot if same else None

        return self.wait_for(settled, "%r to stop changing" % node)

    def keep(self, shot, name):
        """Saves a screenshot as PNG where a person can look at it after the run
        (PLODWISE_DESKTOP_ARTIFACTS, else the system's temporary folder) and returns the
        path."""
        folder = os.environ.get("PLODWISE_DESKTOP_ARTIFACTS") or tempfile.gettempdir()
        folder = os.path.join(folder, self.id())
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, re.sub(r"[^A-Za-z0-9_.-]+", "_", name) + ".png")
        try:
            shot.save_png(path)
        except ImportError:
            return None
        return path

    def park_pointer(self):
        """Moves the pointer off the window, so no hover look shows in screenshots."""
        screen = xdisplay.screen()
        move_pointer(screen.width_in_pixels - 1, screen.height_in_pixels - 1)

    # -- the server --

    def account(self):
        """A client acting for the program's signed-in account (token from the program)."""
        token = self.wait_for(self.program.token, "the program to keep a sign-in token")
        return self.server.client(token, self.program.device_id())

    def server_tasks(self):
        return self.account().tasks()

    def wait_server(self, probe, what, timeout=DEFAULT_TIMEOUT):
        """Waits until probe(tasks on the server) holds; returns the tasks then."""
        client = self.account()
        result = {}

        def check():
            tasks = client.tasks()
            result["tasks"] = tasks
            return tasks if probe(tasks) else None

        try:
            return self.wait_for(check, what, timeout)
        except self.failureException as e:
            raise self.failureException("%s\nThe server holds: %s" % (
                e, json.dumps(result.get("tasks"), indent=1, ensure_ascii=False))) from None

    def mailed_code(self, address, purpose):
        """The six-digit code of the newest unread mail the server wrote (to its outbox
        folder) to this address for this purpose ("verify" or "reset")."""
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
        """An account registered through the API with the mailed code; a client that acts
        for it."""
        client = self.server.client()
        client.request("POST", "/auth/send-verification-code", {"email": address})
        answer = client.request("POST", "/auth/register", {
            "email": address, "password": password,
            "verificationCode": self.mailed_code(address, "verify")})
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


def main():
    unittest.main(verbosity=2)
