#!/usr/bin/env python3
"""Runs a command on an X server of its own:

    with_display.py WxHxD COMMAND [ARG...]

The server (Xvfb) chooses a free display itself, so runs side by side never meet on one
display as they can with xvfb-run -a; it ends with the command, whose status is returned."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdriver as x  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with x.OwnDisplay(sys.argv[1]):
        return subprocess.call(sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
