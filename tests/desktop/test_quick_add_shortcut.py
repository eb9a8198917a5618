"""The system-wide quick-add key: switched on in the title bar's menu, pressed while another
program has the focus, a task typed into the small window that opens; off, the key is the
other program's again; held by another program, the switch says so and stays off."""

import re

import harness
from harness import DesktopTestCase

SWITCH = "Quick add shortcut"
PREF = "plodwise_quick_add_shortcut"


class OtherProgram:
    """A plain X client of its own: a window that takes the focus and notes the keys it gets,
    and the power to grab a key on the root window as any program may."""

    def __init__(self):
        from Xlib import X, XK, display
        self.X = X
        self.display = display.Display(harness.xdisplay.get_display_name())
        screen = self.display.screen()
        self.root = screen.root
        self.window = self.root.create_window(
            40, 40, 320, 200, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel,
            event_mask=X.KeyPressMask | X.StructureNotifyMask)
        self.window.set_wm_name("Other program")
        self.window.map()
        self.display.sync()
        self.space = self.display.keysym_to_keycode(XK.string_to_keysym("space"))
        self.presses = []

    def take_focus(self):
        self.window.set_input_focus(self.X.RevertToParent, self.X.CurrentTime)
        self.display.sync()

    def has_focus(self):
        focus = self.display.get_input_focus().focus
        return getattr(focus, "id", None) == self.window.id

    def got_chord(self):
        """Whether Ctrl+Alt+Space has reached this window (the events read so far)."""
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == self.X.KeyPress:
                self.presses.append((event.detail, event.state))
        wanted = self.X.ControlMask | self.X.Mod1Mask
        return any(code == self.space and state & wanted == wanted
                   for code, state in self.presses)

    def grab_chord(self):
        self.root.grab_key(self.space, self.X.ControlMask | self.X.Mod1Mask, True,
                           self.X.GrabModeAsync, self.X.GrabModeAsync)
        self.display.sync()

    def close(self):
        """Ends the client; the server drops its grabs and its window."""
        if self.display is not None:
            self.display.close()
            self.display = None


class QuickAddShortcut(DesktopTestCase):

    def other_program(self):
        other = OtherProgram()
        self.addCleanup(other.close)
        return other

    def switch(self):
        self.act(self.wait_node("push button", "Menu"))
        menu = self.wait_node("popup menu", "Menu")
        return self.wait_node("menu item", SWITCH, within=menu)

    def close_menu(self):
        self.key("Escape")
        self.wait_gone("popup menu", "Menu")

    def press_chord_in(self, other):
        other.take_focus()
        self.wait_for(other.has_focus, "the other program having the focus")
        harness.press_keys("ctrl+alt+space")

    def wait_line_focused(self):
        """The quick-add line with the keyboard focus (the field around it reports the focus
        too, so the innermost focused control is the one asked about)."""
        def probe():
            leaf = self.focus_leaf()
            return leaf if leaf is not None and (leaf.role, leaf.name) == ("text", "Quick add") \
                else None
        return self.wait_for(probe, "the focus on the quick-add line")

    def program_has_x_focus(self):
        focus = harness.xdisplay.get_input_focus().focus
        window = self._top_level_window()
        return window is not None and getattr(focus, "id", None) == window.id

    def test_key_opens_the_window_over_another_program_and_adds_a_task(self):
        self.start_program(tasks=["Call mum"])
        other = self.other_program()

        switch = self.switch()
        self.assertFalse(switch.checked, "the shortcut starts off")
        self.assertIn("Ctrl+Alt+Space", switch.description or "",
                      "the switch shows its key")
        self.act(switch)
        self.wait_for(lambda: switch.checked, "the switch shown on")
        self.wait_for(lambda: self.program.preferences().get(PREF) is True,
                      "the choice kept in the preferences")
        self.close_menu()

        # The main window hidden to the tray: the key works all the same.
        self.act(self.wait_node("push button", "Close"))
        self.wait_gone("push button", "Menu")

        self.press_chord_in(other)
        window = self.wait_node("frame", "Quick add")
        self.wait_for(self.program_has_x_focus, "the quick-add window holding the X focus")
        line = self.wait_line_focused()
        self.assertFalse(other.got_chord(), "the grabbed key also reached the other program")

        self.park_pointer()
        self.keep(self.settled_shot(window, margin=24), "quick_add_window")

        harness.type_text("Water the plants")
        self.wait_text(line, "Water the plants")
        self.keep(self.settled_shot(window, margin=24), "quick_add_window_typed")
        harness.press_keys("Return")
        self.wait_server(lambda tasks: "Water the plants" in [t["text"] for t in tasks],
                         "the quick-added task on the server")
        self.wait_gone("frame", "Quick add")

        # Escape closes it without adding anything.
        self.press_chord_in(other)
        line = self.wait_line_focused()
        harness.type_text("Not this")
        self.wait_text(line, "Not this")
        harness.press_keys("Escape")
        self.wait_gone("frame", "Quick add")
        self.assertNotIn("Not this", [t["text"] for t in self.server_tasks()])

    def test_switched_off_the_key_goes_to_the_focused_program(self):
        self.start_program(tasks=[])
        other = self.other_program()
        switch = self.switch()
        self.act(switch)
        self.wait_for(lambda: switch.checked, "the switch shown on")
        self.act(switch)
        self.wait_for(lambda: not switch.checked, "the switch shown off")
        self.wait_for(lambda: self.program.preferences().get(PREF) is False,
                      "off kept in the preferences")
        self.close_menu()

        self.press_chord_in(other)
        # No grab left: the key reaches the program that has the focus, as if we were not there.
        self.wait_for(other.got_chord, "the key reaching the other program")
        self.assertIsNone(self.find("frame", "Quick add"))

    def test_a_key_held_by_another_program_is_reported_and_the_switch_stays_off(self):
        self.start_program(tasks=[])
        holder = self.other_program()
        holder.grab_chord()

        switch = self.switch()
        self.act(switch)
        self.wait_node(name=re.compile(r"Ctrl\+Alt\+Space is already used by another program"))
        self.assertFalse(switch.checked, "the switch shows on though the key is not ours")
        self.assertNotEqual(self.program.preferences().get(PREF), True)

        # Once the other program lets go, the same switch takes the key.
        holder.close()
        self.act(switch)
        self.wait_for(lambda: switch.checked, "the switch shown on")


class QuickAddShortcutInJapanese(DesktopTestCase):
    language = "ja_JP.UTF-8"

    def test_the_switch_and_its_refusal_speak_the_users_language(self):
        self.start_program(tasks=[])
        holder = OtherProgram()
        self.addCleanup(holder.close)
        holder.grab_chord()
        self.act(self.wait_node("push button", "メニュー"))
        switch = self.wait_node("menu item", "クイック追加のショートカット",
                                within=self.wait_node("popup menu"))
        self.act(switch)
        self.wait_node(name=re.compile(r"Ctrl\+Alt\+Space は他のプログラムが使用中"))
        self.assertFalse(switch.checked)
