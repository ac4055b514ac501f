#!/usr/bin/env python3
"""The main window's own commands under real X input: Lock (F12) and the tool bar. Run under an
X server of 1280x1024:

    mainwindow_e2e.py PROGRAM CASE"""

import os
import sys
import time

import desktop_e2e as d
import xdriver as x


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
    d.expect(not delete_asks(fw), "Delete asked while locked")
    saved = fw.save()  # File still works
    d.expect(d.positions(saved) == d.positions(desktop), f"a locked desktop changed: {d.positions(saved)}")
    x.key("F12")
    time.sleep(0.3)
    d.expect(delete_asks(fw), "Delete did not ask once unlocked")
    d.expect(not fw.save().modules, "the unlocked Delete left modules")


def tool_bar_buttons(fw):
    """The tool bar's buttons left to right, as the screen points of their middles."""
    left, top, width, _ = x.geometry(fw.window)
    row = fw.origin[1] - 18  # the tool bar lies just above the desktop
    shot = x.screenshot()
    face = shot.pixel(left + width - 5, row)
    runs, start = [], None
    for px in range(left, left + width):
        inked = shot.pixel(px, row) != face
        if inked and start is None:
            start = px
        if not inked and start is not None:
            runs.append((start, px))
            start = None
    # Icons are wide; the separator is a line of a pixel or two.
    return [((a + b) // 2, row) for a, b in runs if b - a > 6]


def tool_bar(s):
    # With the tool bar shown, its Delete button deletes the selection and its New button
    # empties the desktop.
    x.SETTINGS["ToolBar"] = 1
    desktop = d.demo_desktop()
    fw = s.start(desktop)
    s.shot("tool-bar")
    buttons = tool_bar_buttons(fw)
    d.expect(len(buttons) == 4, f"{len(buttons)} tool bar buttons seen, expected New, Open, Save and Delete")
    scale = desktop.modules[4]
    d.ctrl_click(fw, d.body(scale))
    x.click(*buttons[3])
    box = x.wait_window("^Confirmation")
    x.key("Return")
    x.wait_until("the confirmation to close", lambda: box not in x.program_windows())
    ids = [m.id for m in fw.save().modules]
    d.expect(scale.id not in ids and len(ids) == len(desktop.modules) - 1, f"modules left {ids}")


CASES = {f.__name__: f for f in (lock, tool_bar)}

if __name__ == "__main__":
    d.CASES = CASES
    sys.exit(d.main())
