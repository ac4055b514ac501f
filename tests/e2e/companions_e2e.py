#!/usr/bin/env python3
"""The companion programs with two instances, under an X server:

    companions_e2e.py FLAREWAVE COMPANION

The program is copied into a program folder of its own beside two copies of the stand-in
companion, named pulsetap and unibridge."""

import os
import shutil
import sys
import time

import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect
from xdriver import DesktopFile


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.split()[:2] for line in f if line.strip()]


def companions(s, companion):
    bin_dir = os.path.join(s.folder, "bin")
    os.makedirs(os.path.join(bin_dir, "module"))
    shutil.copy2(s.program, os.path.join(bin_dir, "flarewave"))
    for name in ("pulsetap", "unibridge"):
        shutil.copy2(companion, os.path.join(bin_dir, name))
    s.program = os.path.join(bin_dir, "flarewave")
    s.cleanups.append(lambda: os.system("pkill -f " + bin_dir + "/ >/dev/null 2>&1"))
    log = os.path.join(s.folder, "companions.log")
    os.environ["FW_COMPANION_LOG"] = log
    empty = DesktopFile([], [], [])
    started = [["Pulsetap", "start"], ["Unibridge", "start"]]

    first = s.start(empty, "first", find=False)
    x.wait_until("both companions to start", lambda: sorted(log_lines(log)) == started)
    x.wait_window("^Pulsetap$")
    x.wait_window("^Unibridge$")

    # A second instance finds their windows and starts nothing.
    second = s.start(empty, "second", find=False)
    time.sleep(1.0)
    expect(sorted(log_lines(log)) == started, f"the second instance started companions again: {log_lines(log)}")

    # Closing one of two leaves them running; closing the last asks both to close.
    second.stop()
    time.sleep(1.0)
    expect(not any(what == "close" for _, what in log_lines(log)),
           f"a companion was closed while an instance still runs: {log_lines(log)}")
    first.stop()
    x.wait_until("both companions to be asked to close",
                 lambda: sorted(l for l in log_lines(log) if l[1] == "close") ==
                 [["Pulsetap", "close"], ["Unibridge", "close"]])
    x.wait_no_window("^Pulsetap$")
    x.wait_no_window("^Unibridge$")
    # They ran in the program folder.
    with open(log) as f:
        folders = {line.split(None, 2)[2].strip() for line in f}
    expect(folders == {os.path.realpath(bin_dir)}, f"companions ran in {folders}, not the program folder")


if __name__ == "__main__":
    program, companion = sys.argv[1], sys.argv[2]
    sys.exit(e2e.run("companions", lambda s: companions(s, companion),
                     lambda: e2e.Session(program, "companions", "flarewave-companions-")))
