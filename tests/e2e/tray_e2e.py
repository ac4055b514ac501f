#!/usr/bin/env python3
"""Minimized into the notification area, under an X server with a tray (trayer):

    tray_e2e.py FLAREWAVE

Started minimized with MinimizeToSystemTray, the program shows only its tray icon; a right
click on the icon does nothing, a left click brings the window back and takes the icon away."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import xdriver as x

TRAY = (1160, 992, 120, 32)  # where trayer lies: bottom right


def tray_inked(shot):
    """Points of the tray that differ from its background: the icon, when it is shown."""
    left, top, width, height = TRAY
    face = shot.pixel(left + 2, top + 2)
    return [(px, py) for py in range(top + 2, top + height - 2) for px in range(left + 2, left + width - 2)
            if shot.pixel(px, py) != face]


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="flarewave-tray-")
    processes = []
    failed = True
    try:
        processes.append(subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", str(TRAY[2]),
             "--height", str(TRAY[3]), "--transparent", "false"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        x.wait_until("the tray", lambda: x.run("xdotool", "search", "--onlyvisible", "--class", "trayer", check=False))
        config = os.path.join(folder, "config")
        os.makedirs(config)
        with open(os.path.join(config, "registry.reg"), "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n")
            settings = dict(x.SETTINGS, MinimizeToSystemTray=1, LaunchPulsetap=0, LaunchUnibridge=0)
            f.writelines(f'"{k}"=dword:{v:08x}\n' for k, v in settings.items())
        env = dict(os.environ, FLAREWAVE_CONFIG_DIR=config, QT_QPA_PLATFORM="xcb", QT_STYLE_OVERRIDE="Fusion")
        log = open(os.path.join(folder, "flarewave.log"), "w")
        processes.append(subprocess.Popen([program, "/M"], env=env, stdout=log, stderr=subprocess.STDOUT))

        icon = x.wait_until("the tray icon", lambda: tray_inked(x.screenshot()))
        time.sleep(0.5)
        if x.visible_windows("^Flarewave"):
            raise AssertionError("the main window shows beside its tray icon")
        x.keep_screenshot(os.path.join(folder, "tray.png"))
        middle = icon[len(icon) // 2]

        x.click(*middle, 3)
        time.sleep(1.0)
        if x.visible_windows("^Flarewave") or not tray_inked(x.screenshot()):
            raise AssertionError("a right click on the tray icon did something")

        x.click(*middle, 1)
        x.wait_window("^Flarewave")
        x.wait_until("the tray icon to go", lambda: not tray_inked(x.screenshot()))
        failed = False
    except Exception:
        traceback.print_exc(file=sys.stdout)
        print("screenshot at the failure:", x.keep_screenshot(os.path.join(tempfile.gettempdir(), "tray-failure.png")))
    finally:
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        if not failed:
            shutil.rmtree(folder, ignore_errors=True)
    print("tray", "FAILED" if failed else "passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
