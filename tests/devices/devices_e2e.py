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
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_cases as e2e  # noqa: E402
import xdriver as x  # noqa: E402
from e2e_cases import expect  # noqa: E402
from xdriver import DesktopFile, Module  # noqa: E402

OUTPUTS = {"in_wave.dll": 1, "in_steps.dll": 4, "in_osc.dll": 8, "in_midi.dll": 8, "in_wavein.dll": 5,
           "out_text.dll": 0, "out_bands.dll": 0, "out_meters.dll": 0}


def desktop_of(modules, links=()):
    return DesktopFile(modules, links, [OUTPUTS[m.file] for m in modules])


class Case(e2e.Session):
    def __init__(self, program, name):
        super().__init__(program, name, "flarewave-devices-")

    def open_details(self, module):
        return x.open_details(self.fw, module)

    def keep_picture(self, details, module_name, settle=1.0):
        """Keeps the details window as devices_<module>.png when FWDEV_SHOTS names a folder; the
        displays follow the pass, so after a moment."""
        x.keep_picture("FWDEV_SHOTS", f"devices_{module_name}.png", details, settle)

    def saved_settings(self, module_id):
        return self.fw.save().by_id(module_id).settings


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

def bound_addresses(port):
    """The local addresses `ss` shows UDP sockets bound to on the port."""
    out = subprocess.run(["ss", "-Hnlu"], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        local = line.split()[3]
        address, _, at = local.rpartition(":")
        if at == str(port):
            found.append(address)
    return found


def osc(c):
    port, moved = free_udp_port(), free_udp_port()
    module = source("in_osc.dll", f"port={port};listen=all;low=0;high=10")
    c.start(desktop_of([module]))
    details = c.open_details(module)
    expect(bound_addresses(port) in (["*"], ["0.0.0.0"], ["[::]"]), f"bound {bound_addresses(port)}")
    x.key("ctrl+a")  # the port box has the focus
    x.type_text(str(moved))
    x.key("Tab", "Down")  # then where to listen: from all interfaces to this computer only
    time.sleep(0.3)
    expect(bound_addresses(moved) == ["127.0.0.1"], f"bound {bound_addresses(moved)}")
    expect(bound_addresses(port) == [], f"still bound {bound_addresses(port)}")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:  # to the new port
        for i, v in enumerate((5.0, 10.0, 2.5)):
            s.sendto(osc_message(f"/flarewave/{i + 1}", v), ("127.0.0.1", moved))
    c.keep_picture(details, "osc")
    settings = c.saved_settings("1001")
    expect(settings.startswith(f"port={moved};listen=local;allow=;low=0;high=10;1=/flarewave/1"),
           f"saved {settings!r}")


def midi(c):
    module = source("in_midi.dll")
    c.start(desktop_of([module]))
    details = c.open_details(module)
    x.key("ctrl+a")  # the channel box has the focus
    x.type_text("10")
    x.key("Tab")
    c.keep_picture(details, "midi", 0.3)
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
    c.start(desktop_of([module]))
    details = c.open_details(module)
    x.key("Right", "Right", "Prior")  # the gain slider: +5, +5, +50
    c.keep_picture(details, "wavein")
    settings = c.saved_settings("1001")
    expect(settings == ",4096,160,300", f"saved {settings!r}")


def text(c):
    wave_in = source("in_wave.dll", "period=300")
    display = Module("out_text.dll", 200, 40, "1002")
    c.start(desktop_of([wave_in, display], [(0, 1, 1, 1)]))
    details = c.open_details(display)
    x.type_text("Stage")  # the caption has the focus
    x.key("Tab", "Down")  # the scale: from % to DMX
    c.keep_picture(details, "text")
    settings = c.saved_settings("1002")
    expect(settings == "Stage,dmx", f"saved {settings!r}")


def open_fed_display(c, file, hold, period, wave_input):
    """A display fed by the four steps of a chaser and, at wave_input, a Wave: its details window."""
    chaser = source("in_steps.dll", f"hold={hold}")
    wave_in = Module("in_wave.dll", 40, 200, "1003", settings=f"period={period}")
    display = Module(file, 320, 40, "1002")
    links = [(0, k, 1, k) for k in range(1, 5)] + [(2, 1, 1, wave_input)]
    c.start(desktop_of([chaser, display, wave_in], links))
    return c.open_details(display)


def bands(c):
    details = open_fed_display(c, "out_bands.dll", 20, 200, 6)
    x.key("Down")  # the zoom: the left half
    c.keep_picture(details, "bands")
    settings = c.saved_settings("1002")
    expect(settings == "l", f"saved {settings!r}")


def meters(c):
    details = open_fed_display(c, "out_meters.dll", 30, 250, 5)
    x.key("Down")  # the scale: DMX
    x.key("Tab", "space")  # peak marks off
    c.keep_picture(details, "meters")
    settings = c.saved_settings("1002")
    expect(settings == "scale=dmx;peak=0", f"saved {settings!r}")


CASES = {f.__name__: f for f in (osc, midi, wavein, text, bands, meters)}

if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, CASES, Case))
