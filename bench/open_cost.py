#!/usr/bin/env python3
"""How opening a desktop grows with its size.

Generates desktops of 10 000 and 100 000 shipped modules, in the text form and in XML, in a
temporary folder, and times `flarewave-cli run FILE --passes 1` on each as a whole process
(start, open, one pass, end). Prints, for each form, the two results against the goal:
time(100k) / 5 s and (time(100k) / time(10k)) / 12; at most 1 meets it. The time of
`flarewave-cli convert` (open and save in the other form) follows for information.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

# Chains of Wave -> Invert -> Scale 50 %, linked through output 1, so the pass carries values
# through every module.
CHAIN = [
    ("in_wave.dll", "period=4"),
    ("p_invert.dll", ""),
    ("p_scale.dll", "percent=50"),
]
COLUMNS = 100
SIZES = (10000, 100000)
GOAL_SECONDS, GOAL_GROWTH = 5.0, 12.0


def place(i):
    return 16 + (i // COLUMNS) * 90, 16 + (i % COLUMNS) * 62  # top, left


def linked(i):
    return i % len(CHAIN) != len(CHAIN) - 1 and i + 1


def show_text(modules):
    lines = ["Flarewave|1.0", str(modules)]
    for i in range(modules):
        file, settings = CHAIN[i % len(CHAIN)]
        top, left = place(i)
        lines.append("%s|%d|%d|%d|||,||%s" % (file, top, left, 1001 + i, settings))
    for i in range(modules):
        lines.append("1")
        lines.append("%d|1" % (i + 1) if linked(i) else "")
    return "\r\n".join(lines) + "\r\n"


def show_xml(modules):
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\r\n<flarewavedesktop version="1.0">\r\n<modules>\r\n']
    for i in range(modules):
        file, settings = CHAIN[i % len(CHAIN)]
        top, left = place(i)
        parts.append('<module id="%d" top="%d" left="%d">\r\n<file>%s</file>' % (1001 + i, top, left, file))
        if settings:
            parts.append("<settings>%s</settings>" % settings)
        parts.append("\r\n")
        if linked(i):
            parts.append('<output number="1" targetid="%d" targetinput="1" />\r\n' % (1002 + i))
        parts.append("</module>\r\n")
    parts.append("</modules>\r\n</flarewavedesktop>\r\n")
    return "".join(parts)


def timed(argv, env, expect):
    start = time.monotonic()
    r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=3600)
    seconds = time.monotonic() - start
    if r.returncode != 0 or (expect and expect not in r.stderr):
        raise SystemExit("%s failed (status %d):\n%s" % (" ".join(argv), r.returncode, r.stderr))
    return seconds


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--program-dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bin"),
                   help="the folder with flarewave-cli and its modules (default: build/bin)")
    args = p.parse_args(argv)
    cli = os.path.join(args.program_dir, "flarewave-cli")
    if not os.access(cli, os.X_OK):
        raise SystemExit("%s is missing: build first (scripts/build.sh build)" % cli)

    with tempfile.TemporaryDirectory(prefix="fw-open-") as folder:
        env = dict(os.environ, FLAREWAVE_CONFIG_DIR=folder)
        times = {}
        for form, make, other in (("fwd", show_text, "xml"), ("xml", show_xml, "fwd")):
            for size in SIZES:
                show = os.path.join(folder, "show%d.%s" % (size, form))
                with open(show, "w", newline="") as f:
                    f.write(make(size))
                run = timed([cli, "run", show, "--passes", "1", "--default-settings"], env,
                            "1 passes over %d modules" % size)
                convert = timed([cli, "convert", show, os.path.join(folder, "out%d.%s" % (size, other))], env, "")
                times[form, size] = run, convert
                print("%s %6d modules: run --passes 1 %7.2f s, convert to %s %7.2f s" % (form, size, run, other, convert))
                sys.stdout.flush()
        small, large = SIZES
        for form in ("fwd", "xml"):
            run_small, run_large = times[form, small][0], times[form, large][0]
            print("%s: time(100k)/%.0f s = %.2f, (time(100k)/time(10k))/%.0f = %.2f"
                  % (form, GOAL_SECONDS, run_large / GOAL_SECONDS, GOAL_GROWTH, run_large / run_small / GOAL_GROWTH))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
