"""The two packages checked by the tools made for each part, without installing them: lintian
on the packages, desktop-file-validate on the desktop entry, appstreamcli on the AppStream data
(with the entry beside it), systemd-analyze's exposure figure of the service; and what ties
them to the program: the version, the dependencies, the translated "New task" action, the
screenshots. The installed unit is verified by test_install.py, where its program exists."""

import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEBS = os.environ.get("PLODWISE_DEBS", "")
VERSION = os.environ.get("PLODWISE_VERSION", "")
DESKTOP_ID = "net.plodwise.plodwise"

# Lintian warnings we keep, each with its reason (README.md, "Install", says the same).
EXPLAINED_WARNINGS = {
    # The packages are not uploaded to Debian, so no "intent to package" bug is closed.
    "initial-upload-closes-no-bugs",
}

# The worst exposure systemd-analyze may give the service (0 = locked down, 10 = none).
MAX_EXPOSURE = 2.0

# The six interface languages and their names in desktop entries and AppStream.
LANGUAGES = {"en": None, "es": "es", "ja": "ja", "ko": "ko", "pt": "pt_BR", "zh": "zh_CN"}


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **kwargs)


def deb(name):
    found = glob.glob(os.path.join(DEBS, "%s_*.deb" % name))
    if len(found) != 1:
        raise AssertionError("expected one %s package in %s, found %s" % (name, DEBS, found))
    return found[0]


def need(tool, package):
    if not shutil.which(tool):
        raise unittest.SkipTest("%s is missing (Debian package %s; scripts/bootstrap)"
                                % (tool, package))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is no PNG picture" % path)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def desktop_groups(text):
    """A desktop entry's groups: {group: {key: value}}."""
    groups, current = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = groups.setdefault(line[1:-1], {})
        elif "=" in line and current is not None and not line.startswith("#"):
            key, value = line.split("=", 1)
            current[key] = value
    return groups


class Packages(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not DEBS or not VERSION:
            raise unittest.SkipTest("PLODWISE_DEBS and PLODWISE_VERSION: run through CTest")
        cls.tree = tempfile.mkdtemp(prefix="plodwise-debs-")
        for name in ("plodwise", "plodwise-server"):
            subprocess.run(["dpkg-deb", "-x", deb(name), cls.tree], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.tree, relative.lstrip("/"))

    def field(self, name, field):
        return run(["dpkg-deb", "-f", deb(name), field]).stdout.strip()

    def test_lintian_finds_no_error_and_no_unexplained_warning(self):
        need("lintian", "lintian")
        result = run(["lintian", "--allow-root", "--pedantic", "--no-tag-display-limit",
                      deb("plodwise"), deb("plodwise-server")])
        tags = re.findall(r"^([EWIPXO]): (\S+): (\S+)(.*)$", result.stdout, re.M)
        errors = [t for t in tags if t[0] == "E"]
        unexplained = [t for t in tags if t[0] == "W" and t[2] not in EXPLAINED_WARNINGS]
        # 2 and above: lintian could not check the packages at all.
        self.assertIn(result.returncode, (0, 1), result.stdout)
        self.assertEqual(errors, [], result.stdout)
        self.assertEqual(unexplained, [], result.stdout)

    def test_desktop_entry_is_valid_and_offers_new_task_in_every_language(self):
        need("desktop-file-validate", "desktop-file-utils")
        entry = self.path("/usr/share/applications/%s.desktop" % DESKTOP_ID)
        result = run(["desktop-file-validate", entry])
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        with open(entry, encoding="utf-8") as f:
            groups = desktop_groups(f.read())
        main = groups["Desktop Entry"]
        self.assertEqual(main["Exec"], "plodwise")
        self.assertEqual(main["Icon"], "plodwise")
        self.assertIn("new-task", main["Actions"].split(";"))
        action = groups["Desktop Action new-task"]
        self.assertEqual(action["Exec"], "plodwise --new-task")
        # The action says what the editor it opens is called, in each language of the program.
        for code, locale in LANGUAGES.items():
            with open(os.path.join(ROOT, "assets", "i18n", code + ".json"),
                      encoding="utf-8") as f:
                title = json.load(f)["addModal"]["title"]
            key = "Name" if locale is None else "Name[%s]" % locale
            self.assertEqual(action.get(key), title, key)
            comment = "Comment" if locale is None else "Comment[%s]" % locale
            self.assertTrue(main.get(comment), comment)

    def test_appstream_data_is_valid_with_its_entry(self):
        need("appstreamcli", "appstream")
        # No network here, so the addresses are checked for form only.
        result = run(["appstreamcli", "validate-tree", "--pedantic", "--no-net", self.tree])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotRegex(result.stdout, r"(?m)^[EWIP]: ", result.stdout)

    def test_appstream_data_names_this_release_its_languages_and_screenshots(self):
        tree = ElementTree.parse(self.path("/usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID))
        component = tree.getroot()
        self.assertEqual(component.findtext("id"), DESKTOP_ID)
        self.assertEqual(component.find("launchable").text, DESKTOP_ID + ".desktop")
        newest = component.find("releases/release")
        self.assertEqual(newest.get("version"), VERSION, "the newest release is this version")
        languages = {lang.text for lang in component.findall("languages/lang")}
        self.assertEqual(languages, {locale or code for code, locale in LANGUAGES.items()})
        # The screenshots are the screenshot tests' reference pictures, published beside the
        # packages by scripts/package.
        images = component.findall("screenshots/screenshot/image")
        self.assertTrue(images)
        for image in images:
            url = image.text
            self.assertTrue(url.startswith("https://"), url)
            picture = os.path.join(ROOT, "tests", "ui", "reference", url.rsplit("/", 1)[1])
            self.assertTrue(os.path.isfile(picture),
                            "%s is no reference picture of the screenshot tests" % url)
            self.assertEqual((image.get("width"), image.get("height")),
                             tuple(str(n) for n in png_size(picture)), url)

    def test_icons_come_in_the_theme_sizes(self):
        for size in (16, 22, 24, 32, 48, 64, 128, 256, 512):
            path = self.path("/usr/share/icons/hicolor/%dx%d/apps/plodwise.png" % (size, size))
            self.assertEqual(png_size(path), (size, size), path)
        self.assertTrue(os.path.isfile(
            self.path("/usr/share/icons/hicolor/scalable/apps/plodwise.svg")))

    def test_versions_and_dependencies_come_from_the_build(self):
        for name in ("plodwise", "plodwise-server"):
            self.assertEqual(self.field(name, "Version"), VERSION + "-1", name)
            depends = [d.strip().split(" ")[0] for d in self.field(name, "Depends").split(",")]
            # dpkg-shlibdeps names the libraries the program links.
            for library in ("libc6", "libqt6core6", "libqt6network6", "libsodium23"):
                self.assertIn(library, depends, name)
        self.assertIn("libqt6widgets6", self.field("plodwise", "Depends"))
        # A plug-in Qt loads by name, so no link can name it.
        self.assertIn("libqt6sql6-sqlite", self.field("plodwise-server", "Depends"))
        self.assertIn("/etc/plodwise/server.conf",
                      run(["dpkg-deb", "--info", deb("plodwise-server"), "conffiles"]).stdout)

    def test_the_service_is_locked_down(self):
        need("systemd-analyze", "systemd")
        unit = self.path("/lib/systemd/system/plodwise-server.service")
        result = run(["systemd-analyze", "security", "--offline=true", unit])
        found = re.search(r"Overall exposure level for plodwise-server\.service: ([0-9.]+)",
                          result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertLessEqual(float(found.group(1)), MAX_EXPOSURE, result.stdout)
        with open(unit) as f:
            text = f.read()
        for setting in ("User=plodwise", "StateDirectory=plodwise", "ProtectSystem=strict",
                        "ProtectHome=yes", "NoNewPrivileges=yes", "PrivateTmp=yes",
                        "SystemCallFilter=@system-service", "RestrictAddressFamilies="):
            self.assertIn(setting, text)

    def test_manual_pages_are_made_from_the_programs_help(self):
        for page, option in (("/usr/share/man/man1/plodwise.1.gz", "new-task"),
                             ("/usr/share/man/man8/plodwise-server.8.gz", "config")):
            text = run(["zcat", self.path(page)]).stdout
            self.assertRegex(text, r'(?m)^\.TH ', page)
            self.assertIn(option, text, page)
            self.assertIn(VERSION, text, page)


if __name__ == "__main__":
    unittest.main(verbosity=2)
