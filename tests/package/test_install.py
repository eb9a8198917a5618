"""The two packages on this machine, as a person installs and uses them: dpkg -i (and apt-get -f
install for anything missing), the server started as its systemd unit starts it (the unit's
command line, user, folder and umask), the program started from its launcher entry under Xvfb
against that server, the entry's "New task" action with the program running and not running,
--version and --help, Check for Updates, the launch-at-login entry; then removal, after which
nothing is left in /usr, /etc or /lib but what the system keeps.

This machine has no systemd running, so the unit's start is carried out by hand: ExecStart=
under setpriv with the unit's User= and Group=, in its WorkingDirectory=, with its UMask= and
an environment as systemd gives it. systemd-analyze verify checks the installed unit itself.

Needs root, and refuses to run where the packages are installed already. The desktop parts use
the desktop tests' harness (tests/desktop/harness.py): display, buses, accessibility tree."""

import configparser
import glob
import json
import os
import pwd
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "desktop"))
import harness  # noqa: E402
from harness import DesktopTestCase, row_named  # noqa: E402

DEBS = os.environ.get("PLODWISE_DEBS", "")
VERSION = os.environ.get("PLODWISE_VERSION", "")
PACKAGES = ("plodwise", "plodwise-server")
UNIT = "/lib/systemd/system/plodwise-server.service"
SERVER_CONF = "/etc/plodwise/server.conf"
PROGRAM_SETTINGS = "/etc/plodwise/plodwise.json"
DESKTOP_ENTRY = "/usr/share/applications/net.plodwise.plodwise.desktop"
STATE = "/var/lib/plodwise"
WATCHED = ("/usr", "/etc", "/lib")
# What the system itself writes beside installed files: Python's compiled modules of the tools
# this test imports.
SYSTEM_KEEPS = re.compile(r"/__pycache__(/|$)")

DESKTOP_KEY = "56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36"  # the built-in one


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **kwargs)


def snapshot():
    paths = set()
    for top in WATCHED:
        for folder, dirs, files in os.walk(top):
            for name in dirs + files:
                paths.add(os.path.join(folder, name))
    return paths


def installed(name):
    status = run(["dpkg-query", "-W", "-f=${Status}", name]).stdout
    return status == "install ok installed"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unit_settings(path):
    """The [Service] settings of a unit file: {key: [values]}."""
    settings = {}
    section = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif section == "[Service]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                settings.setdefault(key, []).append(value)
    return settings


def desktop_exec(group):
    entry = configparser.ConfigParser(interpolation=None, strict=False)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY, encoding="utf-8")
    return entry[group]["Exec"]


class Machine:
    """What setUpModule did to this machine, so tearDownModule can undo exactly that."""
    before = None
    user_existed = True
    state_existed = True
    dpkg_ran = False
    server = None
    server_log = None
    port = None
    problem = None


def start_server_as_the_unit_does():
    service = unit_settings(UNIT)
    user = service["User"][-1]
    group = service["Group"][-1]
    umask = service["UMask"][-1]
    workdir = service["WorkingDirectory"][-1]
    command = shlex.split(service["ExecStart"][-1])
    entry = pwd.getpwnam(user)
    # The environment systemd gives a system service with User=.
    env = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
           "LANG": "C.UTF-8", "USER": user, "LOGNAME": user, "HOME": entry.pw_dir,
           "SHELL": entry.pw_shell, "STATE_DIRECTORY": STATE,
           # The sanitizers of a CI build; an optimised build ignores them.
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1",
           "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}
    Machine.server_log = tempfile.NamedTemporaryFile(prefix="plodwise-server-", suffix=".log",
                                                     delete=False).name
    with open(Machine.server_log, "wb") as log:
        Machine.server = subprocess.Popen(
            ["setpriv", "--reuid=" + user, "--regid=" + group, "--init-groups",
             "--no-new-privs"] + command,
            env=env, cwd=workdir, stdin=subprocess.DEVNULL, stdout=log,
            stderr=subprocess.STDOUT, start_new_session=True,
            preexec_fn=lambda: os.umask(int(umask, 8)))
    deadline = time.monotonic() + harness.START_TIMEOUT
    while True:
        try:
            socket.create_connection(("127.0.0.1", Machine.port), 0.5).close()
            return
        except OSError:
            pass
        if Machine.server.poll() is not None:
            raise AssertionError("the installed server ended at start:\n"
                                 + open(Machine.server_log).read())
        if time.monotonic() > deadline:
            raise AssertionError("the installed server did not accept connections")
        time.sleep(0.05)


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("installing packages needs root")
    for tool in ("dpkg", "apt-get", "setpriv", "systemd-analyze"):
        if not shutil.which(tool):
            raise unittest.SkipTest("%s is missing" % tool)
    if not DEBS or not VERSION:
        raise unittest.SkipTest("PLODWISE_DEBS and PLODWISE_VERSION: run through CTest")
    for name in PACKAGES:
        if installed(name):
            raise AssertionError("%s is installed on this machine already; this test installs "
                                 "and removes it, so it does not run here" % name)
    debs = sorted(glob.glob(os.path.join(DEBS, "*.deb")))
    if len(debs) != 2:
        raise AssertionError("expected the two packages in %s, found %s" % (DEBS, debs))

    Machine.before = snapshot()
    Machine.user_existed = _user_exists("plodwise")
    Machine.state_existed = os.path.exists(STATE)
    Machine.dpkg_ran = True
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = run(["dpkg", "-i"] + debs, env=env)
    if result.returncode != 0:
        # What dpkg could not satisfy comes from the archive, as a person would fetch it.
        fixed = run(["apt-get", "-f", "install", "-y", "-q", "--no-install-recommends"], env=env)
        if fixed.returncode != 0:
            raise AssertionError("dpkg -i failed:\n%s\napt-get -f install failed:\n%s"
                                 % (result.stdout, fixed.stdout))
    for name in PACKAGES:
        if not installed(name):
            raise AssertionError("%s is not installed:\n%s" % (name, result.stdout))

    # The administrator's part: the service on a port of its own (so no test that expects the
    # default address to be free meets it), and the program told where it is.
    Machine.port = free_port()
    with open(SERVER_CONF) as f:
        conf = f.read()
    conf, count = re.subn(r"(?m)^listen = .*$", "listen = 127.0.0.1:%d" % Machine.port, conf)
    if count != 1:
        raise AssertionError("server.conf has no listen line:\n" + conf)
    with open(SERVER_CONF, "w") as f:
        f.write(conf)
    os.makedirs(os.path.dirname(PROGRAM_SETTINGS), exist_ok=True)
    with open(PROGRAM_SETTINGS, "w") as f:
        json.dump({"apiBaseUrl": "http://127.0.0.1:%d/api" % Machine.port,
                   "updateManifestUrl": "http://127.0.0.1:%d/updates/manifest.json"
                   % Machine.port}, f)
    start_server_as_the_unit_does()

    # The desktop harness looks for the programs here.
    os.environ["PLODWISE_BIN"] = "/usr/bin/plodwise"
    os.environ["PLODWISE_SERVER"] = "/usr/bin/plodwise-server"


def _user_exists(name):
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def tearDownModule():
    if Machine.server is not None:
        harness._kill_group(Machine.server)
    if not Machine.dpkg_ran:
        return
    problems = []
    if os.path.exists(PROGRAM_SETTINGS):
        os.remove(PROGRAM_SETTINGS)
    result = run(["dpkg", "--purge"] + list(PACKAGES),
                 env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0:
        problems.append("dpkg --purge failed:\n" + result.stdout)
    # The service's data and user stay after a purge on purpose (they hold every account);
    # this test made them, so it takes them away.
    if not Machine.state_existed:
        shutil.rmtree(STATE, ignore_errors=True)
    if not Machine.user_existed and _user_exists("plodwise"):
        run(["deluser", "--system", "plodwise"])
    if Machine.server_log and os.path.exists(Machine.server_log):
        os.remove(Machine.server_log)
    left = sorted(p for p in snapshot() - Machine.before if not SYSTEM_KEEPS.search(p))
    if left:
        problems.append("left behind after removal:\n  " + "\n  ".join(left))
    if problems:
        raise AssertionError("\n".join(problems))


class Installed(DesktopTestCase):
    """The installed program under the harness's display, against the installed server."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="test-", dir=self.desktop.dir)
        self.server = None
        self.api = harness.ApiClient("http://127.0.0.1:%d/api" % Machine.port, DESKTOP_KEY)
        self.program = None
        self._app = None
        self._problem_reported = False
        self.home = os.path.join(self.folder, "home")
        self.launched = []
        self.addCleanup(self._stop_launched)

    def server_tasks(self):
        return self.api.tasks()

    def _stop_launched(self):
        problem = self.program.problem() if self.program is not None else None
        for process in self.launched:
            harness._kill_group(process)
        if problem and not self._problem_reported:
            self._problem_reported = True
            raise AssertionError(problem)

    def environment(self):
        """A desktop session's environment for the installed program, with its own home."""
        dirs = {"XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                "XDG_DATA_HOME": os.path.join(self.home, "data"),
                "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime")}
        for path in dirs.values():
            os.makedirs(path, mode=0o700, exist_ok=True)
        tmp = os.path.join(self.folder, "tmp")
        os.makedirs(tmp, mode=0o700, exist_ok=True)
        env = dict(dirs, PATH="/usr/bin:/bin", HOME=self.home, TMPDIR=tmp,
                   DISPLAY=self.desktop.display,
                   DBUS_SESSION_BUS_ADDRESS=self.desktop.bus_address, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="en_US.UTF-8",
                   TZ=harness.TIME_ZONE, ASAN_OPTIONS=harness.PROGRAM_ASAN_OPTIONS,
                   UBSAN_OPTIONS=harness.PROGRAM_UBSAN_OPTIONS)
        return env

    def sign_in_as_guest_with(self, titles):
        """What an earlier run as a guest leaves behind: the account and its tasks."""
        self.api.guest()
        for title in reversed(titles):
            self.api.add_task(title)
        folder = os.path.join(self.home, "config", "Plodwise")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        path = os.path.join(folder, "preferences.json")
        with open(path, "w") as f:
            json.dump({"plodwise_token": self.api.token, "plodwise_device_id": self.api.device_id,
                       "plodwise_guest_chosen": True}, f)
        os.chmod(path, 0o600)

    def launch(self, group):
        """Runs the desktop entry's Exec= line of `group` as a launcher does."""
        args = shlex.split(desktop_exec(group))
        self.assertFalse([a for a in args if a.startswith("%")], "no field codes expected")
        log = os.path.join(self.folder, "launch-%d.log" % len(self.launched))
        process = harness._spawn(args, log, env=self.environment(), cwd=self.home)
        process.log_path = log
        self.launched.append(process)
        return process

    def run_as_program(self, process):
        """Takes a launched process as the program the tree is searched in."""
        self.program = LaunchedProgram(process)
        self._app = None

    def open_shell_menu(self):
        self.act(self.wait_node("push button", "Menu"))
        return self.wait_node("popup menu", "Menu")

    def test_the_launcher_starts_the_program_and_its_new_task_action_reaches_it(self):
        self.sign_in_as_guest_with(["Water the plants", "Call the plumber"])
        self.run_as_program(self.launch("Desktop Entry"))
        self.wait_node(name=row_named("Water the plants"))
        self.wait_node(name=row_named("Call the plumber"))

        # The first start puts the installed program into the session's start-up.
        autostart = os.path.join(self.home, "config", "autostart", "plodwise.desktop")
        self.wait_for(lambda: os.path.exists(autostart), "the launch-at-login entry")
        with open(autostart) as f:
            self.assertIn('Exec="/usr/bin/plodwise"\n', f.read())

        # "New task" while it runs: the action's process hands over and ends; the editor opens.
        action = self.launch("Desktop Action new-task")
        self.assertEqual(action.wait(harness.START_TIMEOUT), 0, harness._tail(action.log_path))
        editor = self.wait_node("dialog", "New task")
        self.wait_focus("text", "What needs doing?", within=editor)
        self.type("Buy stamps")
        self.key("Return")
        self.wait_gone("dialog", "New task")
        self.wait_node(name=row_named("Buy stamps"))
        self.wait_for(lambda: "Buy stamps" in [t["text"] for t in self.server_tasks()],
                      "the new task on the installed server")

        # Updates come through the package manager: said, and nothing fetched or written.
        self.act(self.wait_node("menu item", "Check for Updates", within=self.open_shell_menu()))
        card = self.wait_node("dialog", "Updated by your system")
        self.wait_node("label", re.compile(r".*sudo apt update && sudo apt upgrade"), within=card)
        self.assertIsNone(self.find("push button", "Download & Install", within=card))
        self.act(self.wait_node("push button", "OK", within=card))
        self.wait_gone("dialog", "Updated by your system")
        tmp = os.path.join(self.folder, "tmp")
        self.assertEqual(os.listdir(tmp), [], "the updater wrote into its folder")

    def test_the_new_task_action_starts_the_program_when_none_runs(self):
        self.sign_in_as_guest_with(["Water the plants"])
        self.run_as_program(self.launch("Desktop Action new-task"))
        self.wait_node("dialog", "New task")
        self.key("Escape")
        self.wait_gone("dialog", "New task")
        self.wait_node(name=row_named("Water the plants"))


class LaunchedProgram:
    """A program started by a launch, as the harness's checks expect one."""

    def __init__(self, process):
        self.process = process
        self.pid = process.pid
        self.stopped_by_us = False
        self.end_expected = False

    def log(self):
        return harness._tail(self.process.log_path, 400)

    def problem(self):
        code = self.process.poll()
        text = self.log()
        if code is not None and not self.stopped_by_us:
            return "the program exited with %s. Its output:\n%s" % (code, text)
        if any(marker in text for marker in harness.SANITIZER_MARKERS):
            return "the program wrote a sanitizer report. Its output:\n%s" % text
        return None

    def stop(self):
        self.stopped_by_us = self.process.poll() is None
        harness._kill_group(self.process)


class Commands(unittest.TestCase):
    """What runs without a desktop: the programs' --version and --help, the manual pages, the
    unit and the server's process."""

    def test_version_and_help_answer_without_a_display_or_database(self):
        bare = {"PATH": "/usr/bin:/bin", "HOME": "/nonexistent",
                "ASAN_OPTIONS": "detect_leaks=0"}
        for name in ("plodwise", "plodwise-server"):
            program = "/usr/bin/" + name
            version = run([program, "--version"], env=bare)
            self.assertEqual(version.returncode, 0, version.stdout)
            self.assertEqual(version.stdout, "%s %s\n" % (name, VERSION))
            help_text = run([program, "--help"], env=bare)
            self.assertEqual(help_text.returncode, 0, help_text.stdout)
            self.assertRegex(help_text.stdout, r"^Usage: (/usr/bin/)?%s " % name)
        self.assertIn("--config", run(["/usr/bin/plodwise-server", "--help"], env=bare).stdout)

    def test_the_chime_module_is_where_the_program_looks_and_finds_its_libraries(self):
        # The program loads it from ../lib/plodwise/modules beside itself on the first chime.
        module = "/usr/lib/plodwise/modules/libplodwise_chime.so"
        self.assertTrue(os.path.isfile(module), module)
        linked = run(["ldd", module], env={"PATH": "/usr/bin:/bin"})
        self.assertEqual(linked.returncode, 0, linked.stdout)
        self.assertIn("libQt6Multimedia", linked.stdout)
        self.assertNotIn("not found", linked.stdout)

    def test_manual_pages_are_found_by_man(self):
        for page, section in (("plodwise", "1"), ("plodwise-server", "8")):
            found = run(["man", "-w", section, page])
            self.assertEqual(found.stdout.strip(),
                             "/usr/share/man/man%s/%s.%s.gz" % (section, page, section))

    def test_the_unit_verifies_and_runs_the_server_as_its_user(self):
        result = run(["systemd-analyze", "verify", UNIT])
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        entry = pwd.getpwnam("plodwise")
        self.assertEqual(entry.pw_shell, "/usr/sbin/nologin")
        self.assertLess(entry.pw_uid, 1000, "a system user")
        with open("/proc/%d/status" % server_pid()) as f:
            status = f.read()
        uids = re.search(r"(?m)^Uid:\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)$", status).groups()
        self.assertEqual(set(uids), {str(entry.pw_uid)})
        self.assertRegex(status, r"(?m)^NoNewPrivs:\s+1$")
        database = os.path.join(STATE, "plodwise.sqlite3")
        info = os.stat(database)
        self.assertEqual((info.st_uid, info.st_mode & 0o777), (entry.pw_uid, 0o600))
        self.assertEqual(os.stat(STATE).st_mode & 0o777, 0o700)

    def test_the_configuration_is_a_conffile(self):
        conffiles = run(["dpkg-query", "-W", "-f=${Conffiles}", "plodwise-server"]).stdout
        self.assertIn(SERVER_CONF, conffiles)


def server_pid():
    """The server's own process: setpriv executes it in place."""
    return Machine.server.pid


if __name__ == "__main__":
    unittest.main(verbosity=2)
