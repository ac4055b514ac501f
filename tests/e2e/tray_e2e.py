#!/usr/bin/env python3
"""Minimized into the notification area, under an X server with a tray (trayer):

    tray_e2e.py FLAREWAVE

Started minimized with MinimizeToSystemTray, the program shows only its tray icon; a right
click on the icon does nothing, a left click brings the window back and takes the icon away."""

import os
import subprocess
import sys
import time

import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect

TRAY = (1160, 992, 120, 32)  # where trayer lies: bottom right


def tray_inked(shot):
    """Points of the tray that differ from its background: the icon, when it is shown."""
    left, top, width, height = TRAY
    face = shot.pixel(left + 2, top + 2)
    return [(px, py) for py in range(top + 2, top + height - 2) for px in range(left + 2, left + width - 2)
            if shot.pixel(px, py) != face]


def tray(s):
    s.own(subprocess.Popen(
        ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", str(TRAY[2]),
         "--height", str(TRAY[3]), "--transparent", "false"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    x.wait_until("the tray", lambda: x.run("xdotool", "search", "--onlyvisible", "--class", "trayer", check=False))
    settings = dict(x.SETTINGS, MinimizeToSystemTray=1, LaunchPulsetap=0, LaunchUnibridge=0)
    s.launch(["/M"], "flarewave", x.settings_store(os.path.join(s.folder, "config"), settings))

    icon = x.wait_until("the tray icon", lambda: tray_inked(x.screenshot()))
    time.sleep(0.5)
    expect(not x.visible_windows("^Flarewave"), "the main window shows beside its tray icon")
    x.keep_screenshot(os.path.join(s.folder, "tray.png"))
    middle = icon[len(icon) // 2]

    x.click(*middle, 3)
    time.sleep(1.0)
    expect(not x.visible_windows("^Flarewave") and tray_inked(x.screenshot()), "a right click on the tray icon did something")

    x.click(*middle, 1)
    x.wait_window("^Flarewave")
    x.wait_until("the tray icon to go", lambda: not tray_inked(x.screenshot()))


if __name__ == "__main__":
    program = sys.argv[1]
    sys.exit(e2e.run("tray", tray, lambda: e2e.Session(program, "tray", "flarewave-tray-")))
