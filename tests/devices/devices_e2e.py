#!/usr/bin/env python3
"""The device modules' settings views and displays under real X input: the settings button
opens the details window, keys change a setting, and Ctrl+S saves it. Run under an X server
of 1280x1024:

    devices_e2e.py PROGRAM CASE

With FWDEV_SHOTS naming a folder, each case keeps a picture of its details window there as
devices_<module>.png."""

import math
import os
import socket
import struct
import sys
import tempfile
import time
import traceback
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xdriver as x  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402

OUTPUTS = {"in_wave.dll": 1, "in_steps.dll": 4, "in_osc.dll": 8, "in_midi.dll": 8, "in_wavein.dll": 5,
           "out_text.dll": 0, "out_bands.dll": 0, "out_meters.dll": 0}


def desktop_of(modules, links=()):
    return DesktopFile(modules, links, [OUTPUTS[m.file] for m in modules])


def panel_width(fw, module):
    """Measured on screen: row 7 holds only face up to the right bevel."""
    shot = x.screenshot()
    px, py = fw.at(module.left, module.top + 7)
    face = shot.pixel(px + 1, py)
    for dx in range(2, 400):
        if shot.pixel(px + dx, py) != face:
            return dx + 1
    raise AssertionError(f"no right edge found for {module.file}")


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


class Case:
    def __init__(self, program, name):
        self.program, self.name = program, name
        self.folder = tempfile.mkdtemp(prefix="flarewave-devices-")
        self.fw = None

    def start(self, desktop):
        self.fw = x.Flarewave(self.program, desktop, self.folder, "show")
        self.fw.find_desktop(desktop.modules[0])
        return self.fw

    def open_details(self, module):
        """Clicks the module's settings button (the three dots) and returns the details window."""
        fw = self.fw
        x.click(*fw.at(module.left + panel_width(fw, module) - 6, module.top + 3))
        details = x.wait_window("^Details")
        x.focus(details)
        time.sleep(0.3)
        return details

    def shot(self, details, module_name, settle=1.0):
        folder = os.environ.get("FWDEV_SHOTS")
        if not folder:
            return
        time.sleep(settle)  # the displays follow the pass
        left, top, width, height = x.geometry(details)
        os.makedirs(folder, exist_ok=True)
        x.run("import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
              os.path.join(folder, f"devices_{module_name}.png"))

    def saved_settings(self, module_id):
        return self.fw.save().by_id(module_id).settings

    def close(self, failed):
        if self.fw:
            self.fw.stop()
            if failed:
                with open(self.fw.log.name) as f:
                    print("--- program output:\n" + f.read().strip())


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def osc_message(address, value):
    """One OSC message with a float argument."""
    def padded(b):
        return b + b"\0" * (4 - len(b) % 4)
    return padded(address.encode()) + padded(b",f") + struct.pack(">f", value)


def source(file, settings=""):
    return Module(file, 40, 40, "1001", x.MARKER, settings=settings)


# ---- the cases

def osc(c):
    port, moved = free_udp_port(), free_udp_port()
    module = source("in_osc.dll", f"port={port};low=0;high=10")
    fw = c.start(desktop_of([module]))
    details = c.open_details(module)
    x.key("ctrl+a")  # the port box has the focus
    x.type_text(str(moved))
    x.key("Tab")
    time.sleep(0.3)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:  # to the new port
        for i, v in enumerate((5.0, 10.0, 2.5)):
            s.sendto(osc_message(f"/flarewave/{i + 1}", v), ("127.0.0.1", moved))
    c.shot(details, "osc")
    settings = c.saved_settings("1001")
    expect(settings.startswith(f"port={moved};low=0;high=10;1=/flarewave/1"), f"saved {settings!r}")


def midi(c):
    module = source("in_midi.dll")
    fw = c.start(desktop_of([module]))
    details = c.open_details(module)
    x.key("ctrl+a")  # the channel box has the focus
    x.type_text("10")
    x.key("Tab")
    c.shot(details, "midi", 0.3)
    settings = c.saved_settings("1001")
    expect(settings.startswith("channel=10;source=;1=cc1;"), f"saved {settings!r}")


def write_beat_file(path):
    """Two seconds of a bass tone with a click on every half second, at 22050 Hz."""
    rate = 22050
    frames = bytearray()
    for i in range(rate * 2):
        t = i / rate
        since = t % 0.5
        v = 0.3 * math.sin(2 * math.pi * 90 * t) + 0.15 * math.sin(2 * math.pi * 1200 * t)
        if since < 0.01:
            v += 0.6 * math.exp(-since * 400) * math.sin(2 * math.pi * 6000 * t)
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32000))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def wavein(c):
    path = os.path.join(c.folder, "beat.wav")
    write_beat_file(path)
    os.environ["FLAREWAVE_WAVEIN_FILE"] = path  # in place of the capture device
    module = source("in_wavein.dll", ",4096")
    fw = c.start(desktop_of([module]))
    details = c.open_details(module)
    x.key("Right", "Right", "Prior")  # the gain slider: +5, +5, +50
    c.shot(details, "wavein")
    settings = c.saved_settings("1001")
    expect(settings == ",4096,160,300", f"saved {settings!r}")


def text(c):
    wave_in = source("in_wave.dll", "period=300")
    display = Module("out_text.dll", 200, 40, "1002")
    fw = c.start(desktop_of([wave_in, display], [(0, 1, 1, 1)]))
    details = c.open_details(display)
    x.type_text("Stage")  # the caption has the focus
    x.key("Tab", "Down")  # the scale: from % to DMX
    c.shot(details, "text")
    settings = c.saved_settings("1002")
    expect(settings == "Stage,dmx", f"saved {settings!r}")


def bands(c):
    chaser = source("in_steps.dll", "hold=20")
    wave_in = Module("in_wave.dll", 40, 200, "1003", settings="period=200")
    display = Module("out_bands.dll", 320, 40, "1002")
    links = [(0, k, 1, k) for k in range(1, 5)] + [(2, 1, 1, 6)]
    fw = c.start(desktop_of([chaser, display, wave_in], links))
    details = c.open_details(display)
    x.key("Down")  # the zoom: the left half
    c.shot(details, "bands")
    settings = c.saved_settings("1002")
    expect(settings == "l", f"saved {settings!r}")


def meters(c):
    chaser = source("in_steps.dll", "hold=30")
    wave_in = Module("in_wave.dll", 40, 200, "1003", settings="period=250")
    display = Module("out_meters.dll", 320, 40, "1002")
    links = [(0, k, 1, k) for k in range(1, 5)] + [(2, 1, 1, 5)]
    fw = c.start(desktop_of([chaser, display, wave_in], links))
    details = c.open_details(display)
    x.key("Down")  # the scale: DMX
    x.key("Tab", "space")  # peak marks off
    c.shot(details, "meters")
    settings = c.saved_settings("1002")
    expect(settings == "scale=dmx;peak=0", f"saved {settings!r}")


CASES = {f.__name__: f for f in (osc, midi, wavein, text, bands, meters)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(__doc__ + "\nCases: " + ", ".join(CASES))
        return 2
    program, name = sys.argv[1], sys.argv[2]
    case = Case(program, name)
    failed = True
    try:
        CASES[name](case)
        failed = False
    except Exception:
        traceback.print_exc(file=sys.stdout)
        path = os.path.join(tempfile.gettempdir(), f"flarewave-devices-{name}-{os.getpid()}.png")
        print("screenshot at the failure:", x.keep_screenshot(path))
    finally:
        case.close(failed)
    print(name, "FAILED" if failed else "passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
