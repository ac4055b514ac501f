#!/usr/bin/env python3
"""Faulty modules in the window under real X input: a looping script, a runaway state, byte code,
a script error and a module that throws, beside a healthy chain. The window goes on answering,
the faulted modules are marked, and a stopped script runs again when asked.

Usage: faults_e2e.py PROGRAM CASE, PROGRAM the flarewave of the test program folder."""

import os
import re
import shutil
import sys
import time

import e2e_cases
import xdriver as x
from e2e_cases import expect

RED = (220, 0, 0)  # the fault mark
HEADER = "-- flarewave=1.0\n-- title=t\n-- caption=c\n-- output1=Out\n"
SCRIPTS = {
    "loop.lua": HEADER + "while true do end\n",
    # a table that grows at every pass by a string of 64 KB
    "grow.lua": HEADER + "t = t or {}\ns = s or '" + "." * 64 + "'\nif #s < 65536 then s = s .. s end\n"
                         "t[#t + 1] = s .. #t\nbridge = #t\n",
    "bytecode.lua": "\x1bLJ\x02\x0a",
    "error.lua": HEADER + "bridge = 5\nbridge = nothing + 1\n",
}
MODULES = ["in_testsource.dll", "p_testpass.dll", "out_testsink.dll", "in_testfault.dll"]


def program_folder(s):
    """A program folder of the case's own: the program, the modules and the scripts."""
    source = os.path.dirname(s.program)
    folder = os.path.join(s.folder, "program")
    os.makedirs(os.path.join(folder, "module"))
    os.makedirs(os.path.join(folder, "lua"))
    shutil.copy2(s.program, folder)
    for module in MODULES:
        shutil.copy2(os.path.join(source, "module", module), os.path.join(folder, "module"))
    for name, text in SCRIPTS.items():
        with open(os.path.join(folder, "lua", name), "w", newline="", encoding="latin-1") as f:
            f.write(text)
    s.program = os.path.join(folder, os.path.basename(s.program))
    return folder


def marked(fw, module):
    """Whether the module's panel shows the fault mark: its left frame line, halfway down."""
    return x.screenshot().pixel(*fw.at(module.left + 2, module.top + 28)) == RED


def output(s):
    return e2e_cases.read(x.output_file(s.folder, "show"))


class AnsweredStart(x.Flarewave):
    """A start whose desktop shows a message while it is read (byte code is refused with one):
    the message is answered, then the main window awaited."""

    def __init__(self, s, desktop, settings):
        s.note_output("show")
        config = x.settings_store(os.path.join(s.folder, "config-show"), settings)
        self.file = os.path.join(s.folder, "show.fwd")
        with open(self.file, "w", newline="") as f:
            f.write(desktop.text())
        self.process = x.launch(s.program, [self.file], s.folder, "show", config)
        s.instances.append(self)
        warning = x.wait_window("^Warning", 30)
        x.focus(warning)
        x.key("Return")
        self.window = x.wait_window(r"^Flarewave - show\.fwd", 30)
        self.origin = None


def faults_marked(s):
    folder = program_folder(s)
    os.environ["FWTEST_LOG_FILE"] = os.path.join(s.folder, "modules.log")
    M = x.Module
    desktop = x.DesktopFile([
        M("in_testsource.dll", 20, 20, "1", color=x.MARKER, settings="level=200"),
        M("p_testpass.dll", 20, 110, "2"),
        M("out_testsink.dll", 20, 200, "3", settings="tag=healthy"),
        M("in_testfault.dll", 220, 20, "4", settings="throw=action"),
        M("loop.lua", 220, 110, "5"),
        M("grow.lua", 220, 200, "6"),
        M("error.lua", 220, 290, "7"),
        M("bytecode.lua", 420, 20, "8"),
    ], links={(0, 1, 1, 1), (1, 1, 2, 1)}, outputs=[3, 1, 0, 1, 1, 1, 1, 0])
    fw = AnsweredStart(s, desktop, dict(x.SETTINGS, ScriptMemoryCap=2))
    fw.find_desktop(desktop.modules[0])

    faulty, loop, grow, error = desktop.modules[3:7]
    x.wait_until("the faulted modules to be marked", lambda: all(marked(fw, m) for m in (faulty, loop, grow, error)))
    s.shot("marked")
    for healthy in desktop.modules[:3]:
        expect(not marked(fw, healthy), f"the healthy {healthy.file} is marked")
    # The healthy chain keeps its pace: its sink goes on receiving.
    log = os.environ["FWTEST_LOG_FILE"]
    count = lambda: e2e_cases.read(log).count("healthy: action")
    before = count()
    time.sleep(1.0)
    expect(count() - before >= 50, f"the healthy chain ran {count() - before} passes in a second")

    # A mark tells what it marks, with hints off as they are here; the status bar told it too.
    x.focus(fw.window)  # hints show over the active window only
    known = x.program_windows()
    x.move(*fw.at(error.left + 10, error.top + 48))
    x.move(*fw.at(error.left + 12, error.top + 47))
    hint = x.wait_new_window(known)
    s.shot("hint")
    left, top, width, height = x.geometry(hint)
    told = x.read_text(x.screenshot(), (left, top, left + width, top + height), lines=True)
    expect("nothing" in told and "error.lua" in told, f"the hint reads {told!r}")
    x.move(*fw.at(600, 400))

    # The window answers: a menu opens, and a faulted module can be deleted.
    known = x.program_windows()
    x.focus(fw.window)
    x.key("alt+e")
    x.wait_new_window(known)
    x.key("Escape")
    known = x.program_windows()
    x.click(*fw.at(faulty.left + 10, faulty.top + 48), 3)
    x.wait_new_window(known)
    x.key("d")  # &Delete
    box = x.wait_window("^Confirmation")
    x.key("Return")
    x.wait_until("the confirmation to close", lambda: box not in x.program_windows())
    x.wait_until("the deleted module to go", lambda: not marked(fw, faulty))

    # A stopped script runs again from its context menu, and is stopped again.
    stopped = lambda: len(re.findall(r'The Lua script "loop.lua" was stopped', output(s)))
    expect(stopped() == 1, f"loop.lua was told stopped {stopped()} times")
    known = x.program_windows()
    x.click(*fw.at(loop.left + 10, loop.top + 48), 3)
    x.wait_new_window(known)
    s.shot("context-menu")
    x.key("r")
    x.wait_until("the script to be stopped once more", lambda: stopped() == 2)
    status = x.status_panels(x.screenshot(), fw.window, [0])[0]
    expect("loop.lua" in status and "stopped" in status, f"the status bar reads {status!r}")
    # A changed file runs it again too; this one runs without fault, and its mark goes.
    with open(os.path.join(folder, "lua", "loop.lua"), "w") as f:
        f.write(HEADER + "bridge = 7\n")
    x.wait_until("the mark of the mended script to go", lambda: not marked(fw, loop))
    expect(fw.alive(), "the program ended")


def crash_note(s):
    # A module that crashes the program: the next start names it and opens the show without it.
    program_folder(s)
    M = x.Module
    desktop = x.DesktopFile([
        M("in_testsource.dll", 20, 20, "1", color=x.MARKER, settings="level=200"),
        M("in_testfault.dll", 220, 20, "4", settings="crash=1;after=20"),
    ], outputs=[3, 1])
    config = x.settings_store(os.path.join(s.folder, "config-show"))
    file = os.path.join(s.folder, "show.fwd")
    with open(file, "w", newline="") as f:
        f.write(desktop.text())
    crashed = s.launch([file], "show", config)
    x.wait_until("the crash", lambda: crashed.poll() is not None, 30)
    expect(os.path.exists(os.path.join(config, "crash-note")), "no crash note was written")
    again = s.launch([file], "again", config)
    box = x.wait_window("^Confirmation", 30)
    s.shot("crash-question")
    left, top, width, height = x.geometry(box)
    told = x.read_text(x.screenshot(), (left, top, left + width, top + height), lines=True).replace("\n", " ")
    expect("in_testfault.dll" in told and "action" in told, f"the question reads {told!r}")
    x.focus(box)
    x.key("Return")  # Yes: without that module
    window = x.wait_window(r"^Flarewave - show\.fwd", 30)
    time.sleep(1.0)
    expect(again.poll() is None, "the program crashed again")
    fw = object.__new__(x.Flarewave)
    fw.process, fw.file, fw.window, fw.origin = again, file, window, None
    fw.find_desktop(desktop.modules[0])
    ids = [m.id for m in fw.save().modules]
    expect(ids == ["1"], f"the show opened with the modules {ids}")
    expect(not os.path.exists(os.path.join(config, "crash-note")), "the note stayed for the next start")


def junk_component(s):
    # A component file that is no desktop XML, placed from the Components menu, is refused with a
    # message naming it; the desktop stays as it was and the window answers.
    folder = program_folder(s)
    os.makedirs(os.path.join(folder, "component"))
    with open(os.path.join(folder, "component", "junk.fwc"), "w") as f:
        f.write("Flarewave|1.0\r\n0\r\n\r\n")  # a text desktop renamed
    desktop = x.DesktopFile([x.Module("in_testsource.dll", 20, 20, "1", color=x.MARKER)], outputs=[3])
    fw = s.start(desktop)
    x.menu_command(fw.window, "alt+c", "Return")
    x.wait_until("the menu to close", lambda: x.program_windows() == [fw.window])
    x.wait_until("the refusal in the status bar",
                 lambda: "junk.fwc" in x.status_panels(x.screenshot(), fw.window, [0])[0])
    s.shot("junk-component")
    x.move(*fw.at(300, 300))
    x.click(*fw.at(300, 300))  # where a placed module would land
    ids = [m.id for m in fw.save().modules]
    expect(ids == ["1"], f"the desktop holds {ids} after the refusal")


CASES = {"faults_marked": faults_marked, "crash_note": crash_note, "junk_component": junk_component}

if __name__ == "__main__":
    sys.exit(e2e_cases.main(__doc__, CASES))
