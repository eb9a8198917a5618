"""Makes the two Debian packages from the build the tests run on, as scripts/package does from
its optimised build: CPack over the build's install rules. The package tests read them from
PLODWISE_DEBS. Quick compression: these packages are only installed here."""

import glob
import os
import shutil
import subprocess
import sys
import unittest


class MakeDebs(unittest.TestCase):

    def test_both_packages_are_made(self):
        build = os.environ["PLODWISE_BUILD_DIR"]
        out = os.environ["PLODWISE_DEBS"]
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        run = subprocess.run(
            ["cpack", "-G", "DEB", "-B", out, "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip"],
            cwd=build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)
        shutil.rmtree(os.path.join(out, "_CPack_Packages"), ignore_errors=True)
        made = sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "*.deb")))
        version = os.environ["PLODWISE_VERSION"]
        arch = subprocess.check_output(["dpkg", "--print-architecture"], text=True).strip()
        self.assertEqual(made, ["plodwise-server_%s-1_%s.deb" % (version, arch),
                                "plodwise_%s-1_%s.deb" % (version, arch)], run.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2, argv=sys.argv[:1])
