#!/usr/bin/env python3
"""The grand master and the blackout under real X input: a Step Chaser held at full feeds an
Art-Net output that sends to a receiver of the test's own on 127.0.0.1. Keys (Ctrl+Down,
Ctrl+B, Ctrl+Home) and clicks (the tool bar's slider and Blackout button) change what the
receiver gets; the chaser's pin looks the same throughout; the settings keep the master.

    master_e2e.py PROGRAM keys_and_clicks

Run under an X server of 2000x1200 (an output of 64 inputs is 1545 pixels wide)."""

import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop_e2e as d  # noqa: E402
import e2e_cases as e2e  # noqa: E402
import xdriver as x  # noqa: E402
from e2e_cases import expect  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402


class Receiver:
    """Art-Net packets on a port of 127.0.0.1: the last level of channel 1."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.settimeout(0.05)
        self.port = self.socket.getsockname()[1]
        self.level = None

    def channel_1(self):
        try:
            while True:
                packet = self.socket.recv(1024)
                if packet[:8] == b"Art-Net\x00" and len(packet) > 18:
                    self.level = packet[18]
        except socket.timeout:
            pass
        return self.level

    def wait_for(self, level, why):
        x.wait_until(lambda: f"channel 1 at {level} ({why}), not {self.level}", lambda: self.channel_1() == level)


def stored_settings(folder, name):
    values = {}
    with open(os.path.join(folder, "config-" + name, "registry.reg")) as f:
        for line in f:
            if "=dword:" in line:
                key, _, value = line.strip().partition("=dword:")
                values[key.strip('"')] = int(value, 16)
    return values


def master_row(fw):
    """The tool bar's controls after New, Open, Save and Delete: the slider (the widest) and the
    Blackout button (the last), as (left, right) runs of the row."""
    runs, row = x.tool_bar_controls(fw)
    rest = runs[4:]
    return max(rest, key=lambda r: r[1] - r[0]), rest[-1], row


def start_chaser_show(s, receiver, channels):
    """A Step Chaser held at full into channel 1 of an Art-Net output of that many channels,
    sending to the receiver; the main window over the screen. Gives the window and the modules."""
    steps = Module("in_steps.dll", 40, 40, "1001", x.MARKER, settings="hold=1000000")
    net = Module("out_artnet.dll", 40, 200, "1002", settings=f"target=127.0.0.1:{receiver.port};net=0;subnet=0;"
                 f"universe=0;first=1;channels={channels};rate=40")
    fw = s.start(DesktopFile([steps, net], [(0, 1, 1, 1)], [4, 0]))
    x.run("xdotool", "windowmove", str(fw.window), "0", "0")
    x.run("xdotool", "windowsize", str(fw.window), "1990", "1150")
    time.sleep(0.5)
    fw.find_desktop(steps)
    return fw, steps, net


def keys_and_clicks(s):
    x.SETTINGS["ToolBar"] = 1
    receiver = Receiver()
    fw, steps, _ = start_chaser_show(s, receiver, 1)
    receiver.wait_for(255, "the show at full")
    pin = d.output_pin(fw, steps, 1)

    def pin_look():
        shot = x.screenshot()
        return [shot.pixel(*fw.at(pin[0] + dx, pin[1] + dy)) for dx in (-5, 0, 5) for dy in (-5, 0, 5)]

    full_look = pin_look()
    s.shot("full")

    x.focus(fw.window)
    for _ in range(10):
        x.key("ctrl+Down")  # 5 % each
    receiver.wait_for(128, "the master at 50 %")
    s.shot("master-50")
    x.key("ctrl+b")
    receiver.wait_for(0, "a blackout")
    s.shot("blackout")
    expect(pin_look() == full_look, "the chaser's pin changed with the blackout")
    # Master Full lifts the blackout and sets the master to 100 %; then back to 50 % and dark.
    x.key("ctrl+Home")
    receiver.wait_for(255, "Master Full")
    for _ in range(10):
        x.key("ctrl+Down")
    receiver.wait_for(128, "the master at 50 % again")
    x.key("ctrl+b")
    receiver.wait_for(0, "a blackout again")

    # The tool bar: Blackout again lifts it; a click on the slider's groove right of the handle
    # moves the master a page (10 %) up.
    slider, blackout, row = master_row(fw)
    x.click((blackout[0] + blackout[1]) // 2, row)
    receiver.wait_for(128, "the blackout lifted on the tool bar")
    x.click(slider[1] - 3, row)
    receiver.wait_for(153, "the master at 60 % from the slider")
    expect(pin_look() == full_look, "the chaser's pin changed with the master")
    s.shot("master-60")

    fw.stop()
    kept = stored_settings(s.folder, "show")
    expect(kept.get("Master") == 60 and kept.get("Blackout") == 0, f"the settings kept {kept}")


if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, {"keys_and_clicks": keys_and_clicks}, e2e.Session))
