#!/usr/bin/env python3
"""Nothing of a show is lost, under real X input: the question before unsaved work goes (New,
Open, Exit, the window's close), the recovery copy after a kill -9, a desktop that was not read
whole never saved over, undo and redo checked in the saved file, and saves that fail (a full
disk, a read-only folder) told in a message box with the show still unsaved. Run under an X
server of 1280x1024:

    history_e2e.py PROGRAM CASE"""

import os
import re
import shutil
import signal
import sys
import time

import desktop_e2e as d
import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect
from xdriver import DesktopFile, Module


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_title(fw, pattern, what):
    x.wait_until(what, lambda: re.search(pattern, x.title(fw.window)), timeout=10)


def moved(s, fw, desktop, dx=120, dy=90):
    """Drags the Invert; the title marks the show as changed. Gives the Invert's new place."""
    invert = desktop.modules[1]
    start = d.body(invert)
    x.drag(fw.at(*start), fw.at(start[0] + dx, start[1] + dy))
    wait_title(fw, r"\.fwd\*$", "the title to mark the change")
    return invert.left + dx, invert.top + dy


def question(answer):
    """Waits for "Save changes to ...?" and answers it: Return saves, alt+n does not, Escape cancels."""
    box = x.wait_window("^Confirmation")
    time.sleep(0.2)
    x.focus(box)
    x.key(answer)
    x.wait_until("the question to close", lambda: box not in x.program_windows())


def no_question(seconds=1.0):
    time.sleep(seconds)
    expect(not x.visible_windows("^Confirmation"), "a question came though nothing had changed")


def attach(s, process, file, pattern):
    """An instance started without x.Flarewave (which would write the desktop file anew)."""
    fw = object.__new__(x.Flarewave)
    fw.process, fw.file, fw.origin = process, file, None
    fw.window = x.wait_window(pattern, 30)
    s.instances.append(fw)
    return fw


# The commands that discard the show, each as the user gives it, and what it leaves once done:
# whether the program still runs and the title it shows then.
COMMANDS = {
    "new": (lambda fw: (x.focus(fw.window), x.key("ctrl+n")), True, r"^Flarewave$"),
    "open": (lambda fw: (x.focus(fw.window), x.key("ctrl+o")), True, r"^Flarewave - other\.fwd$"),
    "exit": (lambda fw: x.menu_command(fw.window, "alt+f", "x"), False, None),
    "close": (lambda fw: x.run("wmctrl", "-i", "-c", hex(fw.window)), False, None),
}
ANSWERS = {"cancel": "Escape", "save": "Return", "dont_save": "alt+n"}


def ask(s, command):
    # Each answer on a show of its own: Cancel leaves everything, Save writes the change first,
    # Don't Save goes on without writing; a show without changes asks nothing.
    give, runs_on, title = COMMANDS[command]
    if command == "close":
        s.own(x.start_window_manager())
    other = os.path.join(s.folder, "other.fwd")
    for answer, keys in ANSWERS.items():
        desktop = d.demo_desktop()
        fw = s.start(desktop, name="show-" + answer)
        shutil.copy(fw.file, other)
        stored = read(fw.file)
        place = moved(s, fw, desktop)
        give(fw)
        question(keys)
        if answer == "cancel":
            time.sleep(0.5)
            expect(fw.alive(), "Cancel ended the program")
            expect(not x.visible_windows("^Open$"), "the open dialog came after Cancel")
            wait_title(fw, r"\.fwd\*$", "the title after Cancel")
            expect(read(fw.file) == stored, "Cancel wrote the desktop")
            fw.stop()
            continue
        if command == "open":
            dialog = x.wait_window("^Open$")
            time.sleep(0.3)
            x.focus(dialog)
            x.type_text(other)
            x.key("Return")
        if runs_on:
            wait_title(fw, title, "the title once the show was replaced")
        else:
            x.wait_until("the program to end", lambda: not fw.alive())
        if answer == "save":
            saved = DesktopFile.parse(read(fw.file).decode())
            expect(d.positions(saved)["1002"] == place, f"Save kept the Invert at {d.positions(saved)['1002']}")
        else:
            expect(read(fw.file) == stored, "Don't Save wrote the desktop")
        if runs_on and answer == "save":
            give(fw)  # nothing changed since: no question
            if command == "open":
                dialog = x.wait_window("^Open$")
                x.focus(dialog)
                x.key("Escape")
            no_question()
        fw.stop()


def ask_new(s):
    ask(s, "new")


def ask_open(s):
    ask(s, "open")


def ask_exit(s):
    ask(s, "exit")


def ask_close(s):
    ask(s, "close")


def recover_after_kill(s):
    settings = dict(x.SETTINGS, RecoveryInterval=1)
    desktop = d.demo_desktop()
    fw = s.start(desktop, settings=settings)
    stored = read(fw.file)
    place = moved(s, fw, desktop)
    d.click_at(fw, d.input_pin(Module("p_invert.dll", *place, "1002"), 1), 3)  # and the Wave's link goes
    config = os.path.join(s.folder, "config-show")
    copy = os.path.join(config, "recovery", str(fw.process.pid), "desktop.fwd")
    time.sleep(2.5)  # a copy a second
    x.wait_until("the recovery copy", lambda: os.path.exists(copy))
    fw.process.send_signal(signal.SIGKILL)
    fw.process.wait()
    s.instances.remove(fw)
    expect(read(fw.file) == stored, "the show file changed before any save")

    again = attach(s, s.launch([fw.file], "again", config), fw.file, "^Confirmation")
    s.shot("recovery-question")
    asked = again.window
    x.focus(asked)
    x.key("Return")  # Yes
    x.wait_until("the question to close", lambda: asked not in x.program_windows())
    again.window = x.wait_window(r"^Flarewave - show\.fwd\*$", 30)
    again.find_desktop(desktop.modules[0])
    s.shot("restored")
    saved = again.save()
    expect(d.positions(saved)["1002"] == place, f"the restored Invert is at {d.positions(saved)['1002']}, not {place}")
    expect(d.links_by_id(saved) == {("1004", 1, "1003", 1)}, f"restored links {sorted(d.links_by_id(saved))}")
    wait_title(again, r"^Flarewave - show\.fwd$", "the saved title")
    expect(not os.path.exists(os.path.join(config, "recovery", str(fw.process.pid))), "the old copy stayed")


def incomplete_open(s):
    # The second module's extension is missing: the show opens with what was read, marked.
    good = d.demo_desktop()
    lines = good.text().split("\r\n")
    lines[3] = lines[3].replace("p_invert.dll", "p_not_here.dll")
    path = os.path.join(s.folder, "show.fwd")
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines))
    with open(os.path.join(s.folder, "show.fwp"), "w", newline="") as f:
        f.write("\r\n0\r\n")
    with open(os.path.join(s.folder, "show.000"), "w", newline="") as f:
        f.write("Program|0\r\nScene|0|-1\r\n1004|level=7\r\n\r\n")
    before = {name: read(os.path.join(s.folder, name)) for name in ("show.fwd", "show.fwp", "show.000")}
    config = x.settings_store(os.path.join(s.folder, "config"))
    process = s.launch([path], "show", config)
    error = x.wait_window("^Error", 30)
    s.shot("incomplete-message")
    x.focus(error)
    x.key("Return")
    fw = attach(s, process, path, r"^Flarewave - show\.fwd \(incomplete\)")
    x.focus(fw.window)
    x.key("ctrl+s")  # asks for a new name
    dialog = x.wait_window("^Save As$")
    s.shot("save-as")
    x.focus(dialog)
    x.key("Escape")
    x.wait_until("the dialog to close", lambda: dialog not in x.program_windows())
    after = {name: read(os.path.join(s.folder, name)) for name in before}
    expect(after == before, "a file of the show changed")


def terminate_during_start_box(s):
    # A terminate signal while a message box of the start is open ends the program.
    path = os.path.join(s.folder, "show.fwd")
    with open(path, "w", newline="") as f:
        f.write("Flarewave|1.0\r\n1\r\np_not_here.dll|10|10|1|||,||\r\n1\r\n\r\n")
    config = x.settings_store(os.path.join(s.folder, "config"))
    process = s.launch([path], "show", config)
    x.wait_window("^Error", 30)
    process.send_signal(signal.SIGTERM)
    x.wait_until("the program to end", lambda: process.poll() is not None, 10)


def undo_redo(s):
    desktop = d.demo_desktop()
    fw = s.start(desktop)
    wave, invert, meter, steps = desktop.modules[:4]
    original = fw.save()

    def key_then_save(*keys):
        x.focus(fw.window)
        x.key(*keys)
        time.sleep(0.3)
        return fw.save()

    # Delete the Invert with its link from the Wave.
    d.ctrl_click(fw, d.body(invert))
    x.key("Delete")
    d.confirm()
    deleted = fw.save()
    expect([m.id for m in deleted.modules] == ["1001", "1003", "1004", "1005"], "the Invert was not deleted")
    back = key_then_save("ctrl+z")
    expect(back.text() == original.text(), "undo of the delete did not bring the Invert back as it was")
    again = key_then_save("ctrl+y")
    expect(again.text() == deleted.text(), "redo did not delete the Invert again")
    key_then_save("ctrl+z")

    # A link that replaces the Wave's link into the Invert.
    x.drag(fw.at(*d.output_pin(fw, steps, 2)), fw.at(*d.input_pin(invert, 1)))
    linked = fw.save()
    expect(("1004", 2, "1002", 1) in d.links_by_id(linked), "the link was not drawn")
    expect(key_then_save("ctrl+z").text() == original.text(), "undo of the link left the links changed")
    expect(key_then_save("ctrl+shift+z").text() == linked.text(), "redo did not draw the link again")
    key_then_save("ctrl+z")

    # A move.
    place = moved(s, fw, desktop)
    moved_file = fw.save()
    expect(d.positions(moved_file)["1002"] == place, "the Invert did not move")
    expect(key_then_save("ctrl+z").text() == original.text(), "undo of the move left the Invert elsewhere")
    expect(d.positions(key_then_save("ctrl+y"))["1002"] == place, "redo did not move the Invert again")


def mounted(s, how, over="show"):
    """Starts the program on a show whose folder (over="show") or settings folder (over="config")
    is a file system of its own (a private tmpfs, full or read-only as how says), seen from here
    through the program's /proc root."""
    desktop = d.demo_desktop()
    source = os.path.join(s.folder, "source")
    os.makedirs(source)
    with open(os.path.join(source, "show.fwd"), "w", newline="") as f:
        f.write(desktop.text())
    config = x.settings_store(os.path.join(s.folder, "config"))
    place = os.path.join(s.folder, "mounted")
    os.makedirs(place)
    if over == "config":
        shutil.copy(os.path.join(config, "registry.reg"), source)
        show, config = os.path.join(source, "show.fwd"), place
    else:
        show = os.path.join(place, "show.fwd")
    remount = "mount -o remount,ro \"$2\" && " if how == "ro" else ""
    script = e2e.write_script(os.path.join(s.folder, "mounted.sh"),
                              'mount -t tmpfs -o size=512k tmpfs "$2" && cp "$1"/* "$2"/ && ' + remount +
                              'shift 2 && exec "$@"\n')
    unshare = ["unshare", "-m", "--propagation", "private"] if os.geteuid() == 0 else ["unshare", "-rm"]
    process = s.own(x.launch(unshare[0], unshare[1:] + [script, source, place, s.program, show], s.folder, "show", config))
    fw = attach(s, process, show, r"^Flarewave - show\.fwd")
    s.instances.remove(fw)  # stopped as an owned process
    fw.find_desktop(desktop.modules[0])
    inside = f"/proc/{process.pid}/root{place}"

    def files():
        return {name: read(os.path.join(inside, name)) for name in sorted(os.listdir(inside)) if name != "filler"}

    return fw, desktop, inside, files


def box_text(box):
    left, top, width, height = x.geometry(box)
    return x.read_text(x.screenshot(), (left, top, left + width, top + height), lines=True).replace("\n", " ")


def failed_save(s, fw, desktop, files, reason):
    before = files()
    moved(s, fw, desktop)
    x.focus(fw.window)
    x.key("ctrl+s")
    box = x.wait_window("^Error$")
    s.shot("save-failed-" + reason)
    text = box_text(box)
    expect("not saved" in text, f"the message box says {text!r}")
    x.focus(box)
    x.key("Return")
    x.wait_until("the message box to close", lambda: box not in x.program_windows())
    wait_title(fw, r"show\.fwd\*$", "the title still marked unsaved")
    expect(files() == before, "the failed save changed the show's files")


def save_disk_full(s):
    fw, desktop, inside, files = mounted(s, "full")
    filler = os.open(os.path.join(inside, "filler"), os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(filler, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass  # the disk is full
    finally:
        os.close(filler)
    failed_save(s, fw, desktop, files, "full")


def save_read_only(s):
    fw, desktop, _, files = mounted(s, "ro")
    failed_save(s, fw, desktop, files, "read-only")


def settings_write_fails(s):
    # The settings folder is read-only: the window says so before it goes.
    fw, _, _, _ = mounted(s, "ro", over="config")
    x.menu_command(fw.window, "alt+f", "x")
    box = x.wait_window("^Error$")
    s.shot("settings-failed")
    text = box_text(box)
    expect("settings could not be written" in text, f"the message box says {text!r}")
    x.focus(box)
    x.key("Return")
    x.wait_until("the program to end", lambda: fw.process.poll() is not None)


CASES = {f.__name__: f for f in (ask_new, ask_open, ask_exit, ask_close, recover_after_kill, incomplete_open,
                                 undo_redo, save_disk_full, save_read_only, settings_write_fails,
                                 terminate_during_start_box)}

if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, CASES))
