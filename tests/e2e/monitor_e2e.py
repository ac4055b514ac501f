#!/usr/bin/env python3
"""The DMX monitor under real X input: a Step Chaser held at full feeds channel 1 of an Art-Net
output that sends to a receiver of the test's own on 127.0.0.1. View > DMX Monitor (Alt+V, M)
shows the universe; channel 1's cell is as bright as the level the receiver gets, through the
grand master and a blackout. The output's details window shows the same grid.

    monitor_e2e.py PROGRAM monitor_and_details

Run under an X server of 2000x1200 (an output of 64 inputs is 1545 pixels wide)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_cases as e2e  # noqa: E402
import xdriver as x  # noqa: E402
from e2e_cases import expect  # noqa: E402
from master_e2e import Receiver, start_chaser_show  # noqa: E402

FIRST_FEED = (0x2F, 0x7F, 0xE0)  # the strip of the cells the first output of a universe feeds
STRIP = 3  # its height


def channel_1_level(window):
    """The level channel 1's cell shows in the window's grid: the grey of its face just below
    the strip (left of the number), the first run of the feed's colour being its strip."""
    left, top, width, height = x.geometry(window)
    shot = x.screenshot()
    strip = shot.find(FIRST_FEED, run_length=8, area=(left, top, left + width, top + height))
    expect(strip is not None, "no cell carries the feed's colour")
    face = shot.pixel(strip[0] + 1, strip[1] + STRIP + 1)
    expect(face[0] == face[1] == face[2], f"channel 1's face is no grey: {face}")
    return face[0]


def wait_cell(window, receiver, level, why):
    receiver.wait_for(level, why)
    x.wait_until(lambda: f"channel 1's cell at {level} ({why}), not {channel_1_level(window)}",
                 lambda: channel_1_level(window) == level)


def monitor_and_details(s):
    receiver = Receiver()
    fw, _, net = start_chaser_show(s, receiver, 8)
    x.menu_command(fw.window, "alt+v", "m")
    monitor = x.wait_window("^DMX Monitor$")
    time.sleep(0.3)
    wait_cell(monitor, receiver, 255, "the show at full")
    x.keep_picture("FW_E2E_SHOTS", "monitor-full.png", monitor, settle=0.2)

    x.focus(fw.window)
    for _ in range(10):
        x.key("ctrl+Down")  # 5 % each
    wait_cell(monitor, receiver, 128, "the master at 50 %")
    s.shot("master-50")
    x.key("ctrl+b")
    wait_cell(monitor, receiver, 0, "a blackout")
    x.key("ctrl+b")
    wait_cell(monitor, receiver, 128, "the blackout lifted")

    # Off again from the menu, so the details window is not under it.
    x.menu_command(fw.window, "alt+v", "m")
    x.wait_no_window("^DMX Monitor$")
    details = x.open_details(fw, net)
    wait_cell(details, receiver, 128, "the details window's grid")
    x.keep_picture("FW_E2E_SHOTS", "monitor-details.png", details, settle=0.2)


if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, {"monitor_and_details": monitor_and_details}, e2e.Session))
