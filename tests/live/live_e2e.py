#!/usr/bin/env python3
"""The settings views of the live modules under real X input: each case starts the program on a
desktop of one module, opens its details window by its settings button, changes a setting with
the keyboard as a user would, saves with Ctrl+S and reads the setting back from the file.

    live_e2e.py PROGRAM CASE

Each run starts an X server of 1280x1024 of its own: the server picks a free display itself, so
runs side by side (several test runs on one machine) never meet on one display.

With FW_LIVE_SHOTS naming a folder, each case keeps a picture of its details window there."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xdriver as x  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402


def panel_width(fw, module):
    """Row 7 of a panel holds only its face up to the right bevel."""
    shot = x.screenshot()
    px, py = fw.at(module.left, module.top + 7)
    face = shot.pixel(px + 1, py)
    for dx in range(2, 400):
        if shot.pixel(px + dx, py) != face:
            return dx + 1
    raise AssertionError("no right edge found for " + module.file)


class Case:
    """One program on a desktop holding one module, and its details window."""

    def __init__(self, program, name, file, outputs, settings=""):
        self.name = name
        self.folder = tempfile.mkdtemp(prefix="flarewave-live-e2e-")
        self.module = Module(file, 40, 40, "1001", x.MARKER, settings=settings)
        self.program, self.outputs = program, outputs
        self.fw = None
        self.details = None

    def start(self):
        self.fw = x.Flarewave(self.program, DesktopFile([self.module], [], [self.outputs]), self.folder, "show")
        self.fw.find_desktop(self.module)

    def lost_display(self):
        """Whether the program found no X server on its display."""
        log = os.path.join(self.folder, "show.log")
        return os.path.exists(log) and "could not connect to display" in open(log).read()

    def open_details(self):
        button = (self.module.left + panel_width(self.fw, self.module) - 6, self.module.top + 3)
        x.click(*self.fw.at(*button))
        self.details = x.wait_window("^Details")
        time.sleep(0.3)  # the view lays itself out
        shots = os.environ.get("FW_LIVE_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            x.run("import", "-window", str(self.details), os.path.join(shots, f"live_{self.name}.png"))
        x.focus(self.details)
        return self.details

    def keys(self, *keys):
        x.focus(self.details)
        x.key(*keys)
        time.sleep(0.2)

    def saved(self):
        return self.fw.save().by_id(self.module.id).settings

    def close(self, failed):
        if self.fw:
            self.fw.stop()
        if failed:
            log = os.path.join(self.folder, "show.log")
            text = open(log).read().strip() if os.path.exists(log) else ""
            if text:
                print("--- output of the program:\n" + text)
            print("desktop files kept in", self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)


def expect_field(settings, field, value):
    fields = dict(item.split("=", 1) for item in settings.split(";") if "=" in item)
    if fields.get(field) != value:
        raise AssertionError(f"saved {settings!r}: expected {field}={value}")


# ---- the cases: module file, outputs, and what is done in the view

def faders(c):
    c.open_details()  # fader 1 has the focus
    c.keys("Prior", "Prior", "Up")  # two pages of 512 and a step of 51
    settings = c.saved()
    expect_field(settings, "f1", "1075")
    expect_field(settings, "f2", "4000")  # as the desktop had it


def flashkeys(c):
    c.open_details()  # the key button of flash 1 has the focus
    c.keys("space")   # assign...
    c.keys("q")       # ...the Q key
    settings = c.saved()
    expect_field(settings, "k1", "81")
    expect_field(settings, "k2", "50")


def oscillator(c):
    c.open_details()  # the wave has the focus
    c.keys("Down")    # sine to square
    c.keys("Tab", "End")  # the rate slider to its top
    settings = c.saved()
    expect_field(settings, "wave", "square")
    expect_field(settings, "rate", "20.000")


def beatclock(c):
    c.open_details()  # the tempo slider has the focus
    c.keys("Prior")   # a tenth of its range: 28 beats a minute faster
    expect_field(c.saved(), "bpm", "148.00")
    # Its tap key T, which the slider leaves to the modules, three times 0.4 s apart: 150 a minute.
    for i in range(3):
        if i:
            time.sleep(0.4)
        x.key("t")
    bpm = dict(item.split("=", 1) for item in c.saved().split(";"))["bpm"]
    if not 135 <= float(bpm) <= 165:
        raise AssertionError(f"tapped at 150 a minute, the clock saved {bpm}")


def scaleoffset(c):
    c.open_details()
    c.keys("Right", "Right", "Right")
    expect_field(c.saved(), "gain", "103")


def merge(c):
    c.open_details()
    c.keys("Down")
    expect_field(c.saved(), "mode", "min")


def delay(c):
    c.open_details()
    c.keys("Prior")
    expect_field(c.saved(), "delay", "1500")


def smooth(c):
    c.open_details()
    c.keys("Prior")
    expect_field(c.saved(), "rise", "1200")


def gate(c):
    c.open_details()
    c.keys("Down", "Tab", "Home")
    settings = c.saved()
    expect_field(settings, "mode", "switch")
    expect_field(settings, "threshold", "0")


CASES = {
    "faders": ("in_faders.dll", 8, faders, "f2=4000;f3=2600;f4=1200;f5=5119;f6=3000;f7=800"),
    "flashkeys": ("in_flashkeys.dll", 8, flashkeys, ""),
    "oscillator": ("in_oscillator.dll", 8, oscillator, ""),
    "beatclock": ("in_beatclock.dll", 2, beatclock, ""),
    "scaleoffset": ("p_scaleoffset.dll", 1, scaleoffset, ""),
    "merge": ("p_merge.dll", 1, merge, ""),
    "delay": ("p_delay.dll", 1, delay, ""),
    "smooth": ("p_smooth.dll", 1, smooth, ""),
    "gate": ("p_gate.dll", 1, gate, ""),
}


class OwnDisplay:
    """An Xvfb that chose its own free display, as DISPLAY for the case."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                        "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait(10)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(__doc__ + "\nCases: " + ", ".join(CASES))
        return 2
    program, name = sys.argv[1], sys.argv[2]
    file, outputs, run, settings = CASES[name]
    failed = True
    # A server that goes away under the program before its window shows is the machine's fault,
    # not the view's: such a start is tried once more, on a new server.
    for attempt in (1, 2):
        retry = False
        with OwnDisplay() as display:
            case = Case(program, name, file, outputs, settings)
            try:
                case.start()
                run(case)
                failed = False
            except Exception:
                if case.fw is None and attempt == 1 and case.lost_display():
                    alive = "alive" if display.server.poll() is None else "ended"
                    print(f"display {os.environ['DISPLAY']} lost before the window showed (server {alive}); "
                          "starting again")
                    retry = True
                else:
                    traceback.print_exc(file=sys.stdout)
                    path = os.path.join(tempfile.gettempdir(), f"flarewave-live-e2e-{name}-{os.getpid()}.png")
                    print("screenshot at the failure:", x.keep_screenshot(path))
            finally:
                case.close(failed and not retry)
        if not retry:
            break
    print(name, "FAILED" if failed else "passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
