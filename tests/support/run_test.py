#!/usr/bin/env python3
"""Runs one test command for CTest and decides what a skip in it means.

Usage: run_test.py <command> [arguments...]

The command's output (standard output and standard error, merged) passes through unchanged.
A run that failed stays failed. A run that passed but skipped something (a QtTest "SKIP   :"
line, anywhere in the run; a Python unittest "skipped") is
  - under CI: a failure, because a green CI run must mean that every test really ran;
  - elsewhere: reported to CTest as skipped (exit status 77, the tests' SKIP_RETURN_CODE),
    so that a machine without some tool shows it instead of passing.
CI mode is the CI variable set to anything but "", 0, false, no or off (any case), read when
the test runs.
"""

import os
import re
import signal
import subprocess
import sys

SKIPPED = 77

# QtTest writes "SKIP   : Class::function(row) reason" at the start of a line; unittest writes
# "... skipped 'reason'" after a test's name (-v) and "(skipped=N)" in its summary.
SKIP_PATTERNS = (
    re.compile(rb"^SKIP   : "),
    re.compile(rb"\.\.\. skipped\b"),
    re.compile(rb"\bskipped=[1-9]"),
)

NOT_CI = ("", "0", "false", "no", "off")


def ci_mode(environment=os.environ):
    return environment.get("CI", "").strip().lower() not in NOT_CI


def shows_skip(line):
    return any(pattern.search(line) for pattern in SKIP_PATTERNS)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: run_test.py <command> [arguments...]\n")
        return 2
    try:
        child = subprocess.Popen(argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    except OSError as error:
        sys.stderr.write("run_test: cannot start %s: %s\n" % (argv[1], error))
        return 1

    # CTest ends a test that runs too long with a signal: the test goes with it.
    def forward(number, _frame):
        child.send_signal(number)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, forward)

    out = sys.stdout.buffer
    skipped = False
    pending = b""
    while True:
        chunk = os.read(child.stdout.fileno(), 65536)
        if not chunk:
            break
        out.write(chunk)
        out.flush()
        lines = (pending + chunk).split(b"\n")
        pending = lines.pop()
        skipped = skipped or any(shows_skip(line) for line in lines)
    skipped = skipped or shows_skip(pending)
    status = child.wait()

    if status < 0:
        # Died of a signal (a sanitizer's abort, a crash): die of the same one, so that CTest
        # reports it as it would without this wrapper.
        out.flush()
        signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
        return 128 - status
    if status == SKIPPED:
        sys.stdout.write("run_test: the test exited with %d, which is not a skip: failed\n" %
                         SKIPPED)
        return 1
    if status != 0:
        return status
    if skipped and ci_mode():
        sys.stdout.write("run_test: a test was skipped, and under CI (CI=%s) a skip fails the "
                         "run\n" % os.environ.get("CI"))
        return 1
    if skipped:
        sys.stdout.write("run_test: a test was skipped (see above); under CI this fails\n")
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
