#!/usr/bin/env python3
"""The settings of a network output as a user edits them: the details window opened with the
module's settings button, the fields typed into with real X input, and the desktop saved with
Ctrl+S. Run under an X server of 2000x1200 (a module of 64 inputs is 1545 pixels wide):

    view_e2e.py PROGRAM artnet|sacn

The module is linked to nothing, so it sends nothing."""

import os
import sys
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import xdriver as x  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402

PANEL_WIDTH = 64 * 24 + 9

# Per protocol: the stored settings, the keys typed field by field (target first), and what
# the desktop then holds.
CASES = {
    "artnet": {
        "file": "out_artnet.dll",
        "settings": "target=127.0.0.1:6999;net=0;subnet=0;universe=0;first=1;channels=64;rate=40",
        "fields": ["127.0.0.2", "3", "4", "5", "10", "8", "25"],
        "saved": "target=127.0.0.2;net=3;subnet=4;universe=5;first=10;channels=8;rate=25",
    },
    "sacn": {
        "file": "out_sacn.dll",
        "settings": "target=127.0.0.1:6999;universe=1;priority=100;first=1;channels=64;rate=40",
        "fields": ["", "300", "150", "500", "13", "44"],
        "saved": "target=;universe=300;priority=150;first=500;channels=13;rate=44",
    },
}


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def replace_field(text):
    x.key("ctrl+a", "BackSpace")
    if text:
        x.type_text(text)
    x.key("Tab")
    time.sleep(0.05)


def run_case(program, protocol, folder, shots):
    case = CASES[protocol]
    marker = Module("in_wave.dll", 40, 40, "1001", x.MARKER, settings="period=400")
    net = Module(case["file"], 40, 200, "1002", settings=case["settings"])
    desktop = DesktopFile([marker, net], [], [1, 0])
    fw = x.Flarewave(program, desktop, folder, protocol)
    try:
        x.run("xdotool", "windowmove", str(fw.window), "0", "0")
        x.run("xdotool", "windowsize", str(fw.window), "1990", "1150")
        time.sleep(0.5)
        fw.find_desktop(marker)
        button = (net.left + PANEL_WIDTH - 6, net.top + 3)  # the three dots at the right end
        x.click(*fw.at(*button))
        details = x.wait_window("^Details")
        x.focus(details)
        time.sleep(0.3)
        if shots:
            x.run("import", "-window", "root", os.path.join(shots, f"network-{protocol}-details.png"))
        # A target that is no address is refused and the old one kept.
        replace_field("lamp.local")
        time.sleep(0.2)
        if shots:
            x.run("import", "-window", "root", os.path.join(shots, f"network-{protocol}-bad-target.png"))
        saved = fw.save()
        got = saved.by_id(net.id).settings
        expect(got == case["settings"], f"after a bad target the module saved {got!r}")
        x.focus(details)
        x.key("shift+Tab")  # back to the target field
        for text in case["fields"]:
            replace_field(text)
        time.sleep(0.2)
        if shots:
            x.run("import", "-window", "root", os.path.join(shots, f"network-{protocol}-edited.png"))
        saved = fw.save()
        got = saved.by_id(net.id).settings
        expect(got == case["saved"], f"the module saved {got!r}, expected {case['saved']!r}")
    finally:
        fw.stop()


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(__doc__)
        return 2
    import tempfile
    import shutil
    folder = tempfile.mkdtemp(prefix="flarewave-net-e2e-")
    shots = os.environ.get("FW_E2E_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    failed = True
    try:
        run_case(sys.argv[1], sys.argv[2], folder, shots)
        failed = False
    except Exception:
        traceback.print_exc(file=sys.stdout)
        print("screenshot at the failure:",
              x.keep_screenshot(os.path.join(tempfile.gettempdir(), f"flarewave-net-e2e-{os.getpid()}.png")))
        for name in os.listdir(folder):
            if name.endswith(".log"):
                print(f"--- {name}:\n" + open(os.path.join(folder, name)).read())
    finally:
        if not failed:
            shutil.rmtree(folder, ignore_errors=True)
    print(sys.argv[2], "FAILED" if failed else "passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
