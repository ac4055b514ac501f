#!/usr/bin/env python3
"""The companion programs with two instances, under an X server:

    companions_e2e.py FLAREWAVE COMPANION

The program is copied into a program folder of its own beside two copies of the stand-in
companion, named pulsetap and unibridge."""

import os
import shutil
import sys
import tempfile
import time
import traceback

import xdriver as x
from xdriver import DesktopFile


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.split()[:2] for line in f if line.strip()]


def main():
    program, companion = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="flarewave-companions-")
    instances = []
    failed = True
    try:
        bin_dir = os.path.join(folder, "bin")
        os.makedirs(os.path.join(bin_dir, "module"))
        shutil.copy2(program, os.path.join(bin_dir, "flarewave"))
        for name in ("pulsetap", "unibridge"):
            shutil.copy2(companion, os.path.join(bin_dir, name))
        log = os.path.join(folder, "companions.log")
        os.environ["FW_COMPANION_LOG"] = log
        empty = DesktopFile([], [], [])
        started = [["Pulsetap", "start"], ["Unibridge", "start"]]

        first = x.Flarewave(os.path.join(bin_dir, "flarewave"), empty, folder, "first")
        instances.append(first)
        x.wait_until("both companions to start", lambda: sorted(log_lines(log)) == started)
        x.wait_window("^Pulsetap$")
        x.wait_window("^Unibridge$")

        # A second instance finds their windows and starts nothing.
        second = x.Flarewave(os.path.join(bin_dir, "flarewave"), empty, folder, "second")
        instances.append(second)
        time.sleep(1.0)
        if sorted(log_lines(log)) != started:
            raise AssertionError(f"the second instance started companions again: {log_lines(log)}")

        # Closing one of two leaves them running; closing the last asks both to close.
        second.stop()
        time.sleep(1.0)
        if any(what == "close" for _, what in log_lines(log)):
            raise AssertionError(f"a companion was closed while an instance still runs: {log_lines(log)}")
        first.stop()
        x.wait_until("both companions to be asked to close",
                     lambda: sorted(l for l in log_lines(log) if l[1] == "close") ==
                     [["Pulsetap", "close"], ["Unibridge", "close"]])
        x.wait_no_window("^Pulsetap$")
        x.wait_no_window("^Unibridge$")
        # They ran in the program folder.
        with open(log) as f:
            folders = {line.split(None, 2)[2].strip() for line in f}
        if folders != {os.path.realpath(bin_dir)}:
            raise AssertionError(f"companions ran in {folders}, not the program folder")
        failed = False
    except Exception:
        traceback.print_exc(file=sys.stdout)
        print("screenshot at the failure:", x.keep_screenshot(os.path.join(tempfile.gettempdir(), "companions-failure.png")))
    finally:
        for fw in instances:
            fw.stop()
        os.system("pkill -f " + os.path.join(folder, "bin") + "/ >/dev/null 2>&1")
        if not failed:
            shutil.rmtree(folder, ignore_errors=True)
    print("companions", "FAILED" if failed else "passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
