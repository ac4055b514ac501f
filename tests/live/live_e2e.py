#!/usr/bin/env python3
"""The settings views of the live modules under real X input: each case starts the program on a
desktop of one module, opens its details window by its settings button, changes a setting with
the keyboard as a user would, saves with Ctrl+S and reads the setting back from the file.

    live_e2e.py PROGRAM CASE

Each run starts an X server of 1280x1024 of its own: the server picks a free display itself, so
runs side by side (several test runs on one machine) never meet on one display.

With FW_LIVE_SHOTS naming a folder, each case keeps a picture of its details window there."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_cases as e2e  # noqa: E402
import xdriver as x  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402


class Case(e2e.Session):
    """One program on a desktop holding the case's module, and its details window."""

    def __init__(self, program, name):
        super().__init__(program, name, "flarewave-live-e2e-")
        file, self.module_outputs, settings = CASES[name][:3]
        self.module = Module(file, 40, 40, "1001", x.MARKER, settings=settings)
        self.details = None

    def start_module(self):
        self.start(DesktopFile([self.module], [], [self.module_outputs]))

    def open_details(self):
        self.details = x.open_details(self.fw, self.module)
        x.keep_picture("FW_LIVE_SHOTS", f"live_{self.name}.png", self.details)
        return self.details

    def keys(self, *keys):
        x.focus(self.details)
        x.key(*keys)
        time.sleep(0.2)

    def saved(self):
        return self.fw.save().by_id(self.module.id).settings


def fields_of(settings):
    return dict(item.split("=", 1) for item in settings.split(";") if "=" in item)


def tap_tempo(c):
    # Its tap key T, which the slider leaves to the modules, three times 0.4 s apart: 150 a minute.
    for i in range(3):
        if i:
            time.sleep(0.4)
        x.key("t")
    bpm = fields_of(c.saved())["bpm"]
    if not 135 <= float(bpm) <= 165:
        raise AssertionError(f"tapped at 150 a minute, the clock saved {bpm}")


# Per case: the module file, its outputs, the desktop's settings for it; the keys pressed in its
# view, a group at a time from the control that has the focus; the fields then saved; and what
# is done after that, if anything.
CASES = {
    # Two pages of 512 and a step of 51 on fader 1; fader 2 as the desktop had it.
    "faders": ("in_faders.dll", 8, "f2=4000;f3=2600;f4=1200;f5=5119;f6=3000;f7=800",
               [("Prior", "Prior", "Up")], {"f1": "1075", "f2": "4000"}, None),
    # The key button of flash 1: assign..., then the Q key.
    "flashkeys": ("in_flashkeys.dll", 8, "", [("space",), ("q",)], {"k1": "81", "k2": "50"}, None),
    # The wave from sine to square, then the rate slider to its top.
    "oscillator": ("in_oscillator.dll", 8, "", [("Down",), ("Tab", "End")], {"wave": "square", "rate": "20.000"},
                   None),
    # The tempo slider a tenth of its range up: 28 beats a minute faster.
    "beatclock": ("in_beatclock.dll", 2, "", [("Prior",)], {"bpm": "148.00"}, tap_tempo),
    "scaleoffset": ("p_scaleoffset.dll", 1, "", [("Right", "Right", "Right")], {"gain": "103"}, None),
    "merge": ("p_merge.dll", 1, "", [("Down",)], {"mode": "min"}, None),
    "delay": ("p_delay.dll", 1, "", [("Prior",)], {"delay": "1500"}, None),
    "smooth": ("p_smooth.dll", 1, "", [("Prior",)], {"rise": "1200"}, None),
    "gate": ("p_gate.dll", 1, "", [("Down", "Tab", "Home")], {"mode": "switch", "threshold": "0"}, None),
}


def edit_in_view(c):
    key_groups, fields, then = CASES[c.name][3:]
    c.start_module()
    c.open_details()
    for keys in key_groups:
        c.keys(*keys)
    settings = c.saved()
    saved = fields_of(settings)
    for field, value in fields.items():
        if saved.get(field) != value:
            raise AssertionError(f"saved {settings!r}: expected {field}={value}")
    if then:
        then(c)


if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, dict.fromkeys(CASES, edit_in_view), Case, screen="1280x1024x24"))
