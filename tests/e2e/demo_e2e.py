#!/usr/bin/env python3
"""The demo desktop as the README's run command opens it, with the settings of a first start:
it shows no message and is moving on screen at once. Run under an X server of 1280x1024:

    demo_e2e.py PROGRAM"""

import os
import subprocess
import sys
import tempfile
import time

import xdriver as x

CHASE = (255, 190, 110)   # the strip colour of the chase's panels; the chaser's comes first
CHASER_AT = (16, 24)      # where the chaser lies on the desktop
CHASER_OUTPUTS = (8, 32, 200, 56)  # its row of output pins, within its panel


def changed(a, b, area):
    """How many pixels of the area differ between two screenshots."""
    left, top, right, bottom = area
    return sum(a.pixel(px, py) != b.pixel(px, py) for py in range(top, bottom) for px in range(left, right))


def start(program, folder):
    config = os.path.join(folder, "config")
    os.makedirs(config)
    with open(os.path.join(config, "registry.reg"), "w") as f:
        # A first start, but for the splash and the question about the SmallPort driver.
        f.write('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n"Splash"=dword:00000000\n'
                '"SmallPortQuery"=dword:00000001\n')
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP")}
    env.update(FLAREWAVE_CONFIG_DIR=config, QT_QPA_PLATFORM="xcb", QT_STYLE_OVERRIDE="Fusion",
               XDG_RUNTIME_DIR=runtime)
    log = open(os.path.join(folder, "flarewave.log"), "w")
    # A desktop named without a folder comes from the program folder, as in scripts/run-demo.sh.
    process = subprocess.Popen([program, "demo.fwd"], cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    return process, log


def check_moving(program, folder):
    before = x.visible_windows("^Flarewave")
    process, log = start(program, folder)
    try:
        window = x.wait_window(r"^Flarewave - demo\.fwd", 30, exclude=before)
        shown = time.monotonic()
        left, top, width, height = x.geometry(window)
        # The panels are painted once the chaser's strip is on screen.
        strip = x.wait_until("the demo's panels on screen",
                             lambda: x.screenshot().find(CHASE, 20, (left, top, left + width, top + height)))
        ox, oy = strip[0] - CHASER_AT[0] - 1, strip[1] - CHASER_AT[1] - 1
        pins = (ox + CHASER_AT[0] + CHASER_OUTPUTS[0], oy + CHASER_AT[1] + CHASER_OUTPUTS[1],
                ox + CHASER_AT[0] + CHASER_OUTPUTS[2], oy + CHASER_AT[1] + CHASER_OUTPUTS[3])
        # The desktop: below the menu bar, above the status bar.
        desktop = (left, oy, left + width, top + height - 40)
        shots = [x.screenshot()]
        taken = [time.monotonic() - shown]
        for _ in range(2):
            time.sleep(0.5)
            shots.append(x.screenshot())
            taken.append(time.monotonic() - shown)
        print("screenshots at " + ", ".join(f"{t:.2f}" for t in taken) + " s after the window showed")
        for a, b in zip(shots, shots[1:]):
            on_desktop, on_chaser = changed(a, b, desktop), changed(a, b, pins)
            print(f"{on_desktop} pixels of the desktop changed, {on_chaser} of them on the chaser's outputs")
            if on_chaser == 0:
                raise AssertionError("the chaser's outputs stood still for half a second")
        names = sorted(x.run("xdotool", "getwindowname", str(w)).strip().split(" \u2014 ")[0]
                       for w in x.program_windows())
        if names != ["Flarewave - demo.fwd", "Program Manager", "Scene Manager"]:
            raise AssertionError(f"windows shown: {names}")
        if process.poll() is not None:
            raise AssertionError(f"the program ended with {process.returncode}")
    finally:
        x.stop(process)
        log.close()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="fw-demo-") as folder:
        try:
            check_moving(sys.argv[1], folder)
        except Exception:
            with open(os.path.join(folder, "flarewave.log")) as f:
                sys.stderr.write("program output:\n" + f.read())
            raise
    print("ok")


if __name__ == "__main__":
    main()
