"""What a new user's first minute must not bring: a browser sign-in the deployment does not
offer, or the desktop keyring asking for a password because a guest's token was saved."""

import os
import stat
import threading

import harness
from harness import DesktopTestCase

SECRETS = "org.freedesktop.secrets"
SERVICE_PATH = "/org/freedesktop/secrets"
COLLECTION_PATH = "/org/freedesktop/secrets/collection/login"

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="ReadAlias">
      <arg type="s" name="name" direction="in"/>
      <arg type="o" name="collection" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <property name="Locked" type="b" access="read"/>
  </interface>
</node>
"""


class LockedKeyring:
    """A secret service whose default collection is locked, as on a desktop that would ask
    for the keyring's password: it answers the two questions about that collection and
    records every message that reaches it (anything else would be a prompt)."""

    def __init__(self, bus_address):
        Gio, GLib = harness.Gio, harness.GLib
        self.calls = []
        self._lock = threading.Lock()
        self._context = GLib.MainContext.new()
        self._loop = GLib.MainLoop.new(self._context, False)
        ready = threading.Event()
        failure = []

        def serve():
            self._context.push_thread_default()
            try:
                self._bus = Gio.DBusConnection.new_for_address_sync(
                    bus_address,
                    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                    | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
                self._bus.add_filter(self._note)
                info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
                self._bus.register_object(SERVICE_PATH, info.interfaces[0], self._call, None,
                                          None)
                self._bus.register_object(COLLECTION_PATH, info.interfaces[1], None,
                                          self._property, None)
                owned = self._bus.call_sync(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "RequestName", GLib.Variant("(su)", (SECRETS, 4)),
                    GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None)
                if owned.unpack()[0] != 1:
                    failure.append("%s is already owned on the test bus" % SECRETS)
            except Exception as e:  # reported to the test below
                failure.append(str(e))
            ready.set()
            if not failure:
                self._loop.run()
            self._context.pop_thread_default()

        self._thread = threading.Thread(target=serve, daemon=True)
        self._thread.start()
        ready.wait(30)
        if failure or not ready.is_set():
            raise AssertionError("the fake keyring did not start: %s" % failure)

    def _note(self, connection, message, incoming):
        if incoming and message.get_message_type() == harness.Gio.DBusMessageType.METHOD_CALL:
            with self._lock:
                self.calls.append("%s.%s" % (message.get_interface(), message.get_member()))
        return message

    def _call(self, connection, sender, path, interface, method, args, invocation):
        invocation.return_value(harness.GLib.Variant("(o)", (COLLECTION_PATH,)))

    def _property(self, connection, sender, path, interface, name):
        return harness.GLib.Variant("b", True)

    def stop(self):
        self._bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "ReleaseName",
                            harness.GLib.Variant("(s)", (SECRETS,)), None,
                            harness.Gio.DBusCallFlags.NONE, 5000, None)
        self._context.invoke_full(harness.GLib.PRIORITY_DEFAULT, self._loop.quit)
        self._thread.join(10)

    def snapshot(self):
        with self._lock:
            return list(self.calls)


class FirstStartSafety(DesktopTestCase):

    def test_browser_sign_in_only_where_the_deployment_offers_it(self):
        # The local server's page asks for e-mail and password only: no "Google" promise.
        self.wait_node("push button", "Continue as guest")
        self.assertIsNone(self.find(name="Continue with Google"))

    def test_a_deployment_with_google_offers_it(self):
        self.start_program(settings={"browserSignIn": "google"})
        self.wait_node("push button", "Continue as guest")
        self.wait_node("push button", "Continue with Google")

    def test_going_on_as_a_guest_asks_no_keyring_password(self):
        keyring = LockedKeyring(self.desktop.bus_address)
        self.addCleanup(keyring.stop)
        self.start_program()
        self.act(self.wait_node("push button", "Continue as guest"))
        self.wait_node("push button", "Add task")
        token = self.wait_for(self.program.token, "the guest's token in the preferences file")
        # The token in the file is the one the server gave this guest.
        self.assertEqual(self.server.client(token, self.program.device_id()).tasks(), [])
        # The program asked how the keyring stands, and nothing that would make it ask.
        calls = keyring.snapshot()
        self.assertIn("org.freedesktop.Secret.Service.ReadAlias", calls)
        self.assertEqual([c for c in calls
                          if c not in ("org.freedesktop.Secret.Service.ReadAlias",
                                       "org.freedesktop.DBus.Properties.Get")], [])
        # The folder holding the token is the user's alone.
        folder = os.path.join(self.program.config_home, "Plodwise")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)


if __name__ == "__main__":
    harness.main()
