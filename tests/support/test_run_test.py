"""The one skip rule (run_test.py): under CI a skip anywhere fails the run; elsewhere it shows
as skipped (77), never as passed. Needs PLODWISE_SKIP_PROBE, the skip_probe program."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_TEST = os.path.join(HERE, "run_test.py")
PROBE = os.environ.get("PLODWISE_SKIP_PROBE", "")

# Values of CI that turn CI mode on, and those that leave it off (None: not set at all).
CI_ON = ("true", "1", "yes", "on", "TRUE", "True", "anything")
CI_OFF = (None, "", "0", "false", "no", "off", "FALSE", "Off")


def run(command, ci, probe=None):
    environment = {k: v for k, v in os.environ.items() if k not in ("CI", "PLODWISE_PROBE")}
    if ci is not None:
        environment["CI"] = ci
    if probe is not None:
        environment["PLODWISE_PROBE"] = probe
    done = subprocess.run([sys.executable, RUN_TEST] + command, env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace")


class SkipRule(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not PROBE or not os.access(PROBE, os.X_OK):
            raise AssertionError("PLODWISE_SKIP_PROBE must name the built skip_probe program")
        cls.folder = tempfile.TemporaryDirectory()
        # A Python test module with one passing and one skipped test, and one whose class
        # is skipped as a whole (the desktop tests' missing-tool path).
        for name, body in (
                ("probe_skip_one", """
                    import unittest
                    class T(unittest.TestCase):
                        def test_runs(self):
                            pass
                        def test_not_here(self):
                            raise unittest.SkipTest("a tool is missing")
                    """),
                ("probe_skip_class", """
                    import unittest
                    class T(unittest.TestCase):
                        @classmethod
                        def setUpClass(cls):
                            raise unittest.SkipTest("desktop tools missing: Xvfb")
                        def test_runs(self):
                            pass
                    """),
                ("probe_pass", """
                    import unittest
                    class T(unittest.TestCase):
                        def test_runs(self):
                            pass
                    """)):
            with open(os.path.join(cls.folder.name, name + ".py"), "w") as f:
                f.write(textwrap.dedent(body))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def python(self, module):
        return [sys.executable, "-m", "unittest", "-v", module]

    def run_python(self, module, ci):
        old = os.getcwd()
        os.chdir(self.folder.name)
        try:
            return run(self.python(module), ci)
        finally:
            os.chdir(old)

    def test_a_qtest_skip_inside_a_function_fails_under_ci_and_shows_skipped_elsewhere(self):
        for ci in CI_ON:
            with self.subTest(ci=ci):
                status, output = run([PROBE], ci, "skip-one")
                self.assertEqual(status, 1, output)
                self.assertIn("SKIP   : SkipProbe::skipsInsideAFunction()", output)
                self.assertIn("under CI", output)
        for ci in CI_OFF:
            with self.subTest(ci=ci):
                status, output = run([PROBE], ci, "skip-one")
                self.assertEqual(status, 77, output)
                self.assertIn("PASS   : SkipProbe::passes()", output)

    def test_a_qtest_skip_of_the_whole_run_fails_under_ci_and_shows_skipped_elsewhere(self):
        self.assertEqual(run([PROBE], "true", "skip-all")[0], 1)
        self.assertEqual(run([PROBE], "1", "skip-all")[0], 1)
        self.assertEqual(run([PROBE], None, "skip-all")[0], 77)

    def test_a_python_skip_fails_under_ci_and_shows_skipped_elsewhere(self):
        for module in ("probe_skip_one", "probe_skip_class"):
            for ci in ("true", "1"):
                with self.subTest(module=module, ci=ci):
                    status, output = self.run_python(module, ci)
                    self.assertEqual(status, 1, output)
            for ci in (None, "false", "0"):
                with self.subTest(module=module, ci=ci):
                    status, output = self.run_python(module, ci)
                    self.assertEqual(status, 77, output)

    def test_runs_without_skips_pass_in_both_modes(self):
        for ci in ("true", None):
            with self.subTest(ci=ci):
                status, output = run([PROBE], ci, "")
                self.assertEqual(status, 0, output)
                self.assertIn("Totals: 5 passed, 0 failed, 0 skipped", output)
                self.assertEqual(self.run_python("probe_pass", ci)[0], 0)

    def test_failures_stay_failures(self):
        for ci in ("true", None):
            with self.subTest(ci=ci):
                status, output = run([PROBE], ci, "fail")
                self.assertNotIn(status, (0, 77), output)
                self.assertIn("FAIL!  : SkipProbe::fails() the probe fails", output)
                # A program that happens to exit with the skip status did not skip.
                self.assertEqual(run(["/bin/sh", "-c", "exit 77"], ci)[0], 1)
                # One killed by a signal is reported as killed by it.
                self.assertEqual(run(["/bin/sh", "-c", "kill -ABRT $$"], ci)[0], -6)


if __name__ == "__main__":
    unittest.main()
