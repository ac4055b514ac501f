#!/usr/bin/env python3
"""The configuration dialog as a user meets it: opened from Tools, changed with real X keys and
clicks, closed with OK or Cancel, and checked in the settings file the program writes when it
ends. Run under an X server of 1280x1024:

    configuration_e2e.py PROGRAM CASE

PROGRAM is a flarewave whose program folder holds the demo modules. With FW_CONFIG_SHOTS naming
a folder, each page is kept there as config_<page>.png."""

import os
import shutil
import sys
import time

import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect
from xdriver import DesktopFile, Module

MAROON = (128, 0, 0)   # the warning and the "Restore default setting" link
GREEN = (0, 128, 0)    # "Started"
RED = (255, 0, 0)      # "Stopped"
HIGHLIGHT = (48, 140, 198)  # the selected row of the page list in the Fusion style
FOLDERS = ("module", "component", "lua", "dlop")


def press_mnemonic(keys):
    """A button's Alt key; it stays pressed for a moment, and a key in that moment goes to it."""
    x.key(keys)
    time.sleep(0.3)


def read_settings(path):
    """The dword values of the settings file, by name."""
    values = {}
    with open(path) as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            if value.startswith("dword:"):
                values[name.strip('"')] = int(value[6:], 16)
    return values


class Session(e2e.Session):
    def __init__(self, program, name):
        super().__init__(program, name, "flarewave-config-e2e-")

    def program_folder_with(self, tools):
        """A program folder of our own: a copy of the program, the extension folders of the
        original, and the given stand-in programs (name: shell script)."""
        folder = os.path.join(self.folder, "program")
        os.makedirs(folder)
        original = os.path.dirname(os.path.abspath(self.program))
        for sub in FOLDERS:
            os.symlink(os.path.join(original, sub), os.path.join(folder, sub))
        shutil.copy2(self.program, folder)
        for name, script in tools.items():
            e2e.write_script(os.path.join(folder, name), script)
        self.program = os.path.join(folder, os.path.basename(self.program))
        return folder

    def start_show(self):
        return self.start(DesktopFile([Module("in_wave.dll", 40, 40, "1001", x.MARKER)], [], [1]), find=False)

    def open_configuration(self):
        x.menu_command(self.fw.window, "alt+t", "c")  # "&Configuration"
        dialog = x.wait_window("^Configuration$")
        x.wait_until("the dialog drawn", lambda: selected_row(dialog))
        x.focus(dialog)  # no window manager hands it the focus
        return dialog

    def keep_page(self, dialog, page):
        """Keeps the page as config_<page>.png when FW_CONFIG_SHOTS names a folder."""
        x.keep_picture("FW_CONFIG_SHOTS", f"config_{page}.png", dialog, settle=0.3)

    def exit(self):
        """File, Exit; the settings the program wrote as it ended."""
        exit_program(self.fw.process, self.fw.window)
        return read_settings(os.path.join(self.folder, "config-show", "registry.reg"))


def dialog_shot(dialog):
    left, top, width, height = x.geometry(dialog)
    return x.screenshot(), (left, top, left + width, top + height)


def selected_row(dialog):
    """Top, bottom and middle x of the selected row of the page list (the dialog's left strip)."""
    shot, (left, top, right, bottom) = dialog_shot(dialog)
    strip = (left, top, left + 140, bottom)
    first = shot.find(HIGHLIGHT, 40, strip)
    if not first:
        return None
    y = first[1]
    while y < bottom and shot.pixel(first[0], y) == HIGHLIGHT:
        y += 1
    return first[1], y, first[0] + 30


def choose_page(dialog, steps):
    """Clicks the row that many rows below the selected one."""
    top, bottom, middle = selected_row(dialog)
    height = bottom - top
    x.click(middle, top + height * steps + height // 2)
    x.wait_until("the row to be selected", lambda: (selected_row(dialog) or (0,))[0] > top + height * (steps - 1) + 2)


def shows(dialog, rgb, run_length):
    shot, area = dialog_shot(dialog)
    return shot.find(rgb, run_length, area)


# ---- the cases

def ok_and_cancel(s):
    # Cancel forgets a change; OK keeps a check box and an interval set with the keys and the
    # restore link, and the program writes them when it ends.
    s.start_show()
    dialog = s.open_configuration()
    press_mnemonic("alt+t")  # "Show &tooltips"
    x.key("Escape")
    x.wait_no_window("^Configuration$")

    dialog = s.open_configuration()
    s.keep_page(dialog, "appearance")
    press_mnemonic("alt+t")
    choose_page(dialog, 1)  # "Performance"
    x.key("Tab")  # into the processing bar
    x.key("Home")  # the far left: 500 ms
    link = x.wait_until("the restore link", lambda: shows(dialog, MAROON, 60))  # its underline
    x.click(link[0] + 20, link[1] - 4)
    x.wait_until("the restore link to go", lambda: not shows(dialog, MAROON, 1))
    s.keep_page(dialog, "performance")
    x.key("Left")  # one step slower: 11 ms
    x.wait_until("the warning", lambda: shows(dialog, MAROON, 1))
    choose_page(dialog, 1)  # "Startup", one below "Performance"
    s.keep_page(dialog, "startup")
    x.key("Return")
    x.wait_no_window("^Configuration$")

    values = s.exit()
    expect(values.get("ShowTooltips") == 1, f"ShowTooltips is {values.get('ShowTooltips')}, expected 1")
    expect(values.get("Interval") == 11, f"Interval is {values.get('Interval')}, expected 11")
    expect(values.get("IntervalGraphics") == 1, f"IntervalGraphics is {values.get('IntervalGraphics')}, expected 1")



def driver_page(s):
    # The driver page over a stand-in service manager and installer: the page shows what the
    # manager says, the buttons run the installer from the program folder with their word.
    state = os.path.join(s.folder, "state")
    log = os.path.join(s.folder, "smport.log")
    with open(state, "w") as f:
        f.write("inactive\n")
    program_folder = s.program_folder_with({"smport": f"""echo "$PWD $*" >> '{log}'
case "$1" in start) echo active > '{state}';; stop) echo inactive > '{state}';; esac
"""})
    s.put_on_path({"systemctl": f"""echo LoadState=loaded
echo ActiveState=$(cat '{state}')
echo 'ExecStart={{ path=/usr/lib/smport/smportd ; argv[]=/usr/lib/smport/smportd ; ignore_errors=no }}'
"""})

    s.start_show()
    dialog = s.open_configuration()
    x.key("End")  # "Smallport driver"
    x.wait_until("Stopped", lambda: shows(dialog, RED, 3))
    s.keep_page(dialog, "smallport")
    press_mnemonic("alt+s")  # "&Start driver"
    x.wait_until("Started", lambda: shows(dialog, GREEN, 3) and not shows(dialog, RED, 1))
    press_mnemonic("alt+t")  # "S&top driver"
    x.wait_until("Stopped again", lambda: shows(dialog, RED, 3) and not shows(dialog, GREEN, 1))
    x.key("Escape")
    x.wait_no_window("^Configuration$")
    with open(log) as f:
        runs = f.read().split("\n")[:-1]
    folder = os.path.realpath(program_folder)
    expect(runs == [folder + " start", folder + " stop"], f"the installer ran {runs}")
    values = s.exit()
    expect(values.get("SmallPortQuery") == 0, "a driver command did not clear SmallPortQuery")


def launch(s, config):
    """Starts the program on the desktop of the case, with the settings in config, and returns the
    process without waiting for a window: a question may come before the desktop opens."""
    desktop = os.path.join(s.folder, "show.fwd")
    if not os.path.exists(desktop):
        with open(desktop, "w", newline="") as f:
            f.write(DesktopFile([Module("in_wave.dll", 40, 40, "1001")], [], [1]).text())
    return s.launch([desktop], "show", config)


def exit_program(process, main=None):
    """File, Exit in the main window (the one of the desktop when none is given), and its end."""
    main = main or x.wait_window(r"^Flarewave - show\.fwd$")
    x.menu_command(main, "alt+f", "x")  # "E&xit"
    process.wait(20)


def startup_question(s):
    # A stopped driver brings the question at start-up; Yes opens the dialog on the driver page
    # and keeps the question away at the next start.
    s.put_on_path({"systemctl": "echo LoadState=loaded\necho ActiveState=inactive\n"})
    config = x.settings_store(os.path.join(s.folder, "config"), dict(x.SETTINGS, SmallPortQuery=0))
    settings = os.path.join(config, "registry.reg")

    process = launch(s, config)
    # The question and the main window share the caption: the question is the small one.
    boxes = x.wait_until("the question", lambda: [w for w in x.visible_windows("^Flarewave$")
                                                  if x.geometry(w)[2] * x.geometry(w)[3] < 250000])
    time.sleep(0.3)
    x.focus(boxes[0])
    x.key("Return")  # Yes
    dialog = x.wait_window("^Configuration$")
    x.wait_until("Stopped on the driver page", lambda: shows(dialog, RED, 3))
    x.focus(dialog)
    time.sleep(0.3)
    x.key("Escape")
    x.wait_no_window("^Configuration$")
    exit_program(process)
    expect(read_settings(settings).get("SmallPortQuery") == 1, "Yes did not set SmallPortQuery")

    process = launch(s, config)
    x.wait_window(r"^Flarewave - show\.fwd$", 30)
    time.sleep(1)
    expect(not x.visible_windows("^Configuration$") and len(x.visible_windows("^Flarewave")) == 1,
           "the question or the dialog came again")
    exit_program(process)


CASES = {f.__name__: f for f in (ok_and_cancel, driver_page, startup_question)}

if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, CASES, Session))
