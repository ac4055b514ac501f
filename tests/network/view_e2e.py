#!/usr/bin/env python3
"""The settings of a network output, or of the OLA input, as a user edits them: the details
window opened with the module's settings button, the fields typed into with real X input, and the
desktop saved with Ctrl+S. Run under an X server of 2000x1200 (a module of 64 inputs is 1545
pixels wide):

    view_e2e.py PROGRAM artnet|sacn|ola_in

The output is linked to nothing, so it sends nothing; no OLA daemon answers the input."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2e_cases as e2e  # noqa: E402
import xdriver as x  # noqa: E402
from e2e_cases import expect  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402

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
    # The inputs have no target to refuse; the first field of Art-Net's and sACN's is the address
    # they listen on, OLA's is its universe.
    "artnet_in": {
        "file": "in_artnet.dll",
        "outputs": 64,
        "settings": "net=0;subnet=0;universe=0;first=1;channels=64;listen=;port=0;loss=hold;lossms=2500",
        "fields": ["127.0.0.1", "2", "3", "4", "10", "8"],
        "saved": "net=2;subnet=3;universe=4;first=10;channels=8;listen=127.0.0.1;port=0;loss=hold;lossms=2500",
    },
    "sacn_in": {
        "file": "in_sacn.dll",
        "outputs": 64,
        "settings": "universe=1;first=1;channels=64;listen=;port=0;loss=hold;lossms=2500",
        "fields": ["", "7", "20", "12"],
        "saved": "universe=7;first=20;channels=12;listen=;port=0;loss=hold;lossms=2500",
    },
    "ola_in": {
        "file": "in_ola.dll",
        "outputs": 64,
        "settings": "universe=1;first=1;channels=64;loss=hold;lossms=2500;rpcport=9010",
        "fields": ["12", "9011", "5", "16"],
        "saved": "universe=12;first=5;channels=16;loss=hold;lossms=2500;rpcport=9011",
    },
}


def replace_field(text):
    x.key("ctrl+a", "BackSpace")
    if text:
        x.type_text(text)
    x.key("Tab")
    time.sleep(0.05)


def edit_settings(s):
    protocol = s.name
    case = CASES[protocol]
    marker = Module("in_wave.dll", 40, 40, "1001", x.MARKER, settings="period=400")
    net = Module(case["file"], 40, 200, "1002", settings=case["settings"])
    fw = s.start(DesktopFile([marker, net], [], [1, case.get("outputs", 0)]), protocol, find=False)
    x.run("xdotool", "windowmove", str(fw.window), "0", "0")
    x.run("xdotool", "windowsize", str(fw.window), "1990", "1150")
    time.sleep(0.5)
    fw.find_desktop(marker)
    details = x.open_details(fw, net)
    s.shot("details")
    if "outputs" not in case:
        # A target that is no address is refused and the old one kept.
        replace_field("lamp.local")
        time.sleep(0.2)
        s.shot("bad-target")
        got = fw.save().by_id(net.id).settings
        expect(got == case["settings"], f"after a bad target the module saved {got!r}")
        # Saving closed the details window; opened again, its first field is the target.
        details = x.open_details(fw, net)
    for text in case["fields"]:
        replace_field(text)
    time.sleep(0.2)
    s.shot("edited")
    got = fw.save().by_id(net.id).settings
    expect(got == case["saved"], f"the module saved {got!r}, expected {case['saved']!r}")


class Session(e2e.Session):
    def __init__(self, program, name):
        super().__init__(program, name, "flarewave-net-e2e-")

    def shot(self, label):
        """Keeps a screenshot as network-<protocol>-<label>.png when FW_E2E_SHOTS names a folder."""
        x.keep_picture("FW_E2E_SHOTS", f"network-{self.name}-{label}.png")


if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, dict.fromkeys(CASES, edit_settings), Session))
