#!/usr/bin/env python3
"""The main window's own commands under real X input: Lock (F12), the tool bar and the
Scroll Lock panel. Run under an
X server of 1280x1024:

    mainwindow_e2e.py PROGRAM CASE"""

import os
import sys
import time

import desktop_e2e as d
import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect


def delete_asks(fw):
    """Select all and press Delete: whether the confirmation came (it is answered Yes)."""
    x.focus(fw.window)
    x.key("ctrl+a")
    x.key("Delete")
    try:
        box = x.wait_window("^Confirmation", timeout=1.5)
    except AssertionError:
        return False
    x.key("Return")
    x.wait_until("the confirmation to close", lambda: box not in x.program_windows())
    return True


def lock(s):
    # Locked, the desktop refuses edits, shortcuts included; F12 takes the lock back.
    desktop = d.demo_desktop()
    fw = s.start(desktop)
    x.focus(fw.window)
    x.key("F12")
    time.sleep(0.3)
    s.shot("locked")
    wave = desktop.modules[0]
    x.drag(fw.at(wave.left + 4, wave.top + 28), fw.at(wave.left + 200, wave.top + 300))
    expect(not delete_asks(fw), "Delete asked while locked")
    saved = fw.save()  # File still works
    expect(d.positions(saved) == d.positions(desktop), f"a locked desktop changed: {d.positions(saved)}")
    x.key("F12")
    time.sleep(0.3)
    expect(delete_asks(fw), "Delete did not ask once unlocked")
    expect(not fw.save().modules, "the unlocked Delete left modules")


def tool_bar_buttons(fw):
    """The tool bar's buttons left to right, as the screen points of their middles."""
    runs, row = x.tool_bar_controls(fw)
    return [((a + b) // 2, row) for a, b in runs]


def tool_bar(s):
    # With the tool bar shown, its Delete button deletes the selection and its New button
    # empties the desktop.
    x.SETTINGS["ToolBar"] = 1
    desktop = d.demo_desktop()
    fw = s.start(desktop)
    s.shot("tool-bar")
    buttons = tool_bar_buttons(fw)[:4]  # the grand master's controls follow them
    expect(len(buttons) == 4, f"{len(buttons)} tool bar buttons seen, expected New, Open, Save and Delete")
    scale = desktop.modules[4]
    d.ctrl_click(fw, d.body(scale))
    x.click(*buttons[3])
    d.confirm()
    ids = [m.id for m in fw.save().modules]
    expect(scale.id not in ids and len(ids) == len(desktop.modules) - 1, f"modules left {ids}")


def scroll_indicator(s):
    # Status panel 1 reads "SCROLL" while the keyboard's Scroll Lock is on, from the next key on.
    desktop = d.demo_desktop()
    fw = s.start(desktop)

    def panel_after_a_key():
        x.focus(fw.window)
        x.key("shift")
        time.sleep(0.3)
        return x.status_panels(x.screenshot(), fw.window, [1])[0]

    try:
        x.run("xset", "led", "named", "Scroll Lock")
        expect(x.ocr_equal(panel_after_a_key(), "SCROLL"), "no SCROLL while Scroll Lock is on")
    finally:
        x.run("xset", "-led", "named", "Scroll Lock")
    expect(panel_after_a_key() == "", "SCROLL stayed after Scroll Lock went off")


def view_toggles(s):
    # F7 hides and shows the links, F9 puts the levels on the pins, the View menu's DMX scale and
    # tool bar take effect; the settings keep what was chosen.
    desktop = d.demo_desktop()
    fw = s.start(desktop)
    wave, invert = desktop.modules[:2]
    (ax, ay), (bx, by) = d.output_pin(fw, wave, 1), d.input_pin(invert, 1)
    middle = fw.at((ax + bx) // 2, (ay + by) // 2)
    around = (middle[0] - 3, middle[1] - 3, middle[0] + 4, middle[1] + 4)

    def link_shown():
        return x.screenshot().find(d.GREY, 1, around) is not None

    def pin_picture():
        px, py = fw.at(ax - 8, ay - 8)
        shot = x.screenshot()
        return [shot.pixel(px + i, py + j) for j in range(17) for i in range(17)]

    expect(link_shown(), "no link drawn to begin with")
    x.focus(fw.window)
    x.key("F7")
    x.wait_until("the links to go", lambda: not link_shown())
    x.key("F7")
    x.wait_until("the links to come back", link_shown)
    plain = pin_picture()
    x.key("F9")
    x.wait_until("a level on the Wave's pin", lambda: pin_picture() != plain)
    x.menu_command(fw.window, "alt+v", "2")  # "Values 0 - &255 (DMX)"
    before = fw.origin
    x.menu_command(fw.window, "alt+v", "t")  # "&Tool Bar"
    x.wait_until("the tool bar to push the desktop down", lambda: fw.find_desktop(wave)[1] > before[1])
    s.shot("view")
    fw.stop()
    settings = {}
    with open(os.path.join(s.folder, "config-show", "registry.reg")) as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            if value.startswith("dword:"):
                settings[name.strip('"')] = int(value[6:], 16)
    kept = {k: settings.get(k) for k in ("PaintUnpoweredLines", "VisualiseDataFlow", "DisplayValues", "ToolBar")}
    expect(kept == {"PaintUnpoweredLines": 1, "VisualiseDataFlow": 1, "DisplayValues": 256, "ToolBar": 1},
           f"settings kept {kept}")


CASES = {f.__name__: f for f in (lock, tool_bar, scroll_indicator, view_toggles)}

if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, CASES))
