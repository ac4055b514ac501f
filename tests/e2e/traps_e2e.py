#!/usr/bin/env python3
"""Ways the windows could trap the user, tried as the user meets them: real X input under Xvfb,
and a window manager (openbox) where only one shows the fault. Run under an X server of 1280x1024:

    traps_e2e.py PROGRAM CASE

PROGRAM is the flarewave of the demo program folder (of the test program folder for
dlop_picker_title), CASE one of the cases below."""

import os
import subprocess
import sys
import time

import desktop_e2e
import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect
from xdriver import DesktopFile, Module

SCREEN = (1280, 1024)
TRAY = (1160, 992, 120, 32)  # where trayer lies: bottom right


def desktop(*modules):
    outputs = {"in_wave.dll": 1, "p_scale.dll": 1, "in_faders.dll": 8, "out_plugout.dll": 0}
    return DesktopFile(modules, [], [outputs.get(m.file, 0) for m in modules])


def wave(left=40, top=40):
    return Module("in_wave.dll", left, top, "1001", x.MARKER)


def window_manager(s):
    s.own(x.start_window_manager())


def tray(s):
    """trayer as the notification area. A trayer that does not show within a few seconds (seen
    now and then at the start of a fresh X server) is started again, its output kept."""
    for attempt in range(3):
        log = open(os.path.join(s.folder, f"trayer-{attempt}.log"), "w")
        process = s.own(subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", str(TRAY[2]),
             "--height", str(TRAY[3]), "--transparent", "false"], stdout=log, stderr=subprocess.STDOUT))
        try:
            x.wait_until("the tray", lambda: x.run("xdotool", "search", "--onlyvisible", "--class", "trayer",
                                                   check=False), timeout=6)
            return
        except AssertionError:
            if attempt == 2:
                raise
            x.stop(process)


def tray_icon():
    """A point of the program's tray icon, or None while the tray is empty."""
    left, top, width, height = TRAY
    shot = x.screenshot()
    face = shot.pixel(left + 2, top + 2)
    inked = [(px, py) for py in range(top + 2, top + height - 2) for px in range(left + 2, left + width - 2)
             if shot.pixel(px, py) != face]
    return inked[len(inked) // 2] if inked else None


def start(s, modules, settings=None, find=True):
    """The program on a desktop of these modules, with these settings besides the usual ones."""
    return s.start(desktop(*modules), find=find, settings=dict(x.SETTINGS, **(settings or {})))


def open_configuration(fw):
    x.menu_command(fw.window, "alt+t", "c")  # "&Configuration"
    dialog = x.wait_window("^Configuration$")
    time.sleep(0.3)
    x.focus(dialog)
    return dialog


def shown_windows():
    """The program's windows on screen, the tray icon's own left out."""
    def in_tray(window):
        left, top, _, _ = x.geometry(window)
        return left >= TRAY[0] and top >= TRAY[1]
    return [w for w in x.program_windows() if not in_tray(w)]


def buttons(window):
    """The push buttons of a dialog's bottom row, once it is drawn."""
    return x.wait_until("the buttons of the dialog", lambda: x.dialog_buttons(window))


def on_screen(rect):
    left, top, width, height = rect
    return left >= 0 and top >= 0 and left + width <= SCREEN[0] and top + height <= SCREEN[1]


# ---- the cases

def configuration_minimized(s):
    # With Minimize to system tray, minimising the configuration dialog minimises the program:
    # the way back (the tray icon if there is one, else the window list) brings the dialog back.
    window_manager(s)
    tray(s)
    fw = start(s, [wave()], {"MinimizeToSystemTray": 1}, find=False)
    dialog = open_configuration(fw)
    x.click(*x.iconify_button(dialog))
    x.wait_until("the dialog to minimise", lambda: dialog not in x.visible_windows("^Configuration$"))
    time.sleep(1.0)  # a tray icon shows after the window has gone
    s.shot("minimized")
    icon = tray_icon()
    if icon:
        x.click(*icon)
    else:  # as a task bar does: _NET_ACTIVE_WINDOW
        x.run("xdotool", "windowactivate", str(fw.window))
    x.wait_until("the dialog back on screen", lambda: dialog in x.visible_windows("^Configuration$"))
    expect(fw.window in x.visible_windows("^Flarewave"), "the main window did not come back with its dialog")
    # A click while the window manager still maps the restored dialog can go nowhere: once more.
    for attempt in range(3):
        x.click(*buttons(dialog)[-1])  # "Cancel"
        try:
            x.wait_no_window("^Configuration$", 3)
            break
        except AssertionError:
            if attempt == 2:
                raise
    expect(tray_icon() is None, "a tray icon stayed beside the restored window")


def tray_restores_windows(s):
    # Minimising a details window minimises the program, into the tray with Minimize to system
    # tray; the tray icon brings back every window that went with it.
    window_manager(s)
    tray(s)
    fw = start(s, [wave()], {"MinimizeToSystemTray": 1, "ProgramManager": 1, "SceneManager": 1})
    windows = [fw.window, x.wait_window("^Program Manager$"), x.wait_window("^Scene Manager$"),
               x.open_details(fw, wave())]
    time.sleep(0.3)
    x.click(*x.iconify_button(windows[-1]))
    icon = x.wait_until("the tray icon", tray_icon)
    time.sleep(0.5)
    shown = shown_windows()
    expect(not shown, f"windows shown beside the tray icon: {[x.title(w) for w in shown]}")
    x.click(*icon)
    x.wait_until(lambda: f"every window back, not only {[x.title(w) for w in shown_windows()]}",
                 lambda: all(w in shown_windows() for w in windows))


def long_status(s):
    # A message longer than the screen is wide stays in its panel; its hint holds all of it. The
    # program says first, in a box, that the desktop was not read whole.
    missing = "in_" + "long" * 60 + ".dll"
    show = os.path.join(s.folder, "show.fwd")
    with open(show, "w", newline="") as f:
        f.write(desktop(wave(), Module(missing, 40, 200, "1002")).text())
    s.launch([show], "show", x.settings_store(os.path.join(s.folder, "config")))
    box = x.wait_window("^Error$", 30)
    time.sleep(0.3)
    expect(on_screen(x.frame(box)), f"the error box lies at {x.frame(box)}, off the screen")
    x.focus(box)
    x.key("Return")
    main = x.wait_window("^Flarewave", 30)
    time.sleep(0.5)
    left, top, width, height = x.geometry(main)
    expect(width <= 800 and on_screen((left, top, width, height)),
           f"the window is {width} pixels wide at {left}, {top}: the status message widened it")
    x.focus(main)  # Qt shows hints in the active window
    known = x.program_windows()
    x.move(left + 60, top + height - 12)  # over status panel 0
    x.move(left + 64, top + height - 11)
    hint = x.wait_new_window(known)
    area = x.geometry(hint)
    expect(on_screen(area), f"the hint {area} runs off the screen")
    time.sleep(0.3)
    s.shot("hint")
    text = x.read_text(x.screenshot(), (area[0], area[1], area[0] + area[2], area[1] + area[3]), lines=True)
    squeezed = "".join(text.split()).lower()
    expect("tryagain" in squeezed and "longlonglong" in squeezed, f"the hint reads {text!r}")


def details_on_screen(s):
    # A details window near the screen's edge, reused for a module with a larger view, stays on
    # the screen; so does one that the user moved to the edge before it is shown again.
    wave_module, faders = wave(660, 420), Module("in_faders.dll", 40, 420, "1002")
    fw = start(s, [wave_module, faders])
    details = x.open_details(fw, wave_module)
    first = x.geometry(details)
    expect(on_screen(first), f"the Wave's details at {first}")
    x.click(*fw.at(*x.settings_button(fw, faders)))
    grown = x.wait_until("the window to take the faders",
                         lambda: (lambda g: g if g[2] > first[2] + 50 else None)(x.geometry(details)))
    time.sleep(0.3)
    grown = x.geometry(details)
    s.shot("grown")
    expect(x.visible_windows("^Details") == [details], "the details window was not reused")
    expect(on_screen(grown), f"the grown details window lies at {grown}, off the screen")
    # Moved by the user half off the screen, then shown for the Wave again.
    x.run("xdotool", "windowmove", str(details), str(SCREEN[0] - 100), str(SCREEN[1] - 60))
    x.wait_until("the window moved", lambda: x.geometry(details)[0] >= SCREEN[0] - 100)
    x.click(*fw.at(*x.settings_button(fw, wave_module)))
    x.wait_until("the window back on the screen", lambda: on_screen(x.geometry(details)))


def question_during_paste(s):
    # While a pasted group follows the mouse, Delete and Cut ask first; the mouse answers.
    scale = Module("p_scale.dll", 300, 40, "1002")
    fw = start(s, [wave(), scale])
    desktop_e2e.ctrl_click(fw, desktop_e2e.body(scale))
    x.key("ctrl+c")
    time.sleep(0.2)

    def paste_and_ask(command):
        x.key("ctrl+v")
        x.move(*fw.at(500, 300))
        time.sleep(0.2)
        x.key(command)
        box = x.wait_window("^Confirmation")
        time.sleep(0.3)
        return box

    box = paste_and_ask("Delete")
    x.click(*buttons(box)[-1])  # "No"
    x.wait_until("the question to close", lambda: box not in x.program_windows())
    # The group still follows the mouse: a click drops it.
    x.move(*fw.at(520, 320))
    x.move(*fw.at(540, 340))
    time.sleep(0.2)
    x.click(*fw.at(540, 340))
    saved = fw.save()
    placed = [(m.file, m.left, m.top) for m in saved.modules[2:]]
    expect(placed == [("p_scale.dll", 540, 340)], f"after No the paste placed {placed}")

    box = paste_and_ask("ctrl+x")
    x.click(*buttons(box)[0])  # "Yes"
    x.wait_until("the question to close", lambda: box not in x.program_windows())
    saved = fw.save()
    expect(len(saved.modules) == 3, f"after Yes to Cut the pasted group is still there: {len(saved.modules)} modules")


def managers_above(s, on_at_start):
    """Always on top, set at start or switched in the configuration: the manager windows stay
    above the main window and belong to it (their owner is the main window as it is now)."""
    window_manager(s)
    fw = start(s, [wave()], {"ProgramManager": 1, "SceneManager": 1, "AlwaysOnTop": int(on_at_start)}, find=False)
    managers = [x.wait_window("^Program Manager$"), x.wait_window("^Scene Manager$")]

    def check(on):
        when = f"always on top {'on' if on else 'off'}"
        main = x.wait_window("^Flarewave - show")
        above = "_NET_WM_STATE_ABOVE" in x.run("xprop", "-id", str(main), "_NET_WM_STATE", check=False)
        expect(above == on, f"{when}: the window manager sees above={above}")
        x.click(*(lambda g: (g[0] + 200, g[1] + 200))(x.geometry(main)))  # raises the main window
        time.sleep(0.5)
        order = x.stacking()
        for manager in managers:
            owner = x.transient_for(manager)
            expect(owner == main, f"{when}: {x.title(manager)!r} belongs to {owner}, not the main window {main}")
            expect(order.index(manager) > order.index(main), f"{when}: {x.title(manager)!r} lies under the main window")

    time.sleep(0.5)
    check(on_at_start)
    for on in (not on_at_start, on_at_start):
        dialog = open_configuration(fw)
        x.key("alt+a")  # "&Always on top"
        time.sleep(0.3)
        x.key("Return")
        x.wait_until("the dialog to close", lambda: dialog not in x.program_windows())
        time.sleep(0.5)
        check(on)


def managers_on_top(s):
    managers_above(s, False)


def managers_on_top_from_start(s):
    managers_above(s, True)


def titles(s):
    # Every window has the system's caption, with no second program name after it.
    sweep = Module("in_wave.dll", 40, 40, "1001", x.MARKER, title="Sweep")
    scale = Module("p_scale.dll", 300, 40, "1002", title="Half")
    faders = Module("in_faders.dll", 40, 200, "1003")
    fw = start(s, [sweep, scale, faders], {"ProgramManager": 1, "SceneManager": 1})

    for pattern, expected in (("^Flarewave", "Flarewave - show.fwd"), ("^Program Manager", "Program Manager"),
                              ("^Scene Manager", "Scene Manager")):
        got = x.title(x.wait_window(pattern))
        expect(got == expected, f"caption {got!r}, expected {expected!r}")

    def dialog(open_it, pattern, expected, close_keys=("Escape",)):
        open_it()
        window = x.wait_window(pattern)
        got = x.title(window)
        expect(got == expected, f"caption {got!r}, expected {expected!r}")
        time.sleep(0.3)
        x.focus(window)
        x.key(*close_keys)
        x.wait_until(f"{expected} to close", lambda: window not in x.program_windows())

    dialog(lambda: x.menu_command(fw.window, "alt+t", "c"), "^Configuration", "Configuration")
    dialog(lambda: x.menu_command(fw.window, "alt+h", "a"), "^About", "About Flarewave V0.86", ("Return",))
    x.focus(fw.window)
    dialog(lambda: x.key("ctrl+alt+v"), "^Paste Array", "Paste Array")
    desktop_e2e.ctrl_click(fw, desktop_e2e.body(scale))
    dialog(lambda: (x.focus(fw.window), x.key("Delete")), "^Confirmation", "Confirmation")
    dialog(lambda: x.click(*fw.at(scale.left + x.panel_width(fw, scale) // 2, scale.top + 38)),  # its title
           "^Module Title", "Module Title")
    # A details window names the module it serves, by the title its panel shows.
    for module, name in ((sweep, "Sweep"), (faders, "Fader Bank")):
        window = x.open_details(fw, module)
        expected = "Details - " + name
        x.wait_until(lambda: f"the caption {expected!r}, not {x.title(window)!r}",
                     lambda: x.title(window) == expected)


def dlop_picker_title(s):
    # The DLOP picker, asked while a desktop is read, and the error boxes of the reader.
    # The link section is missing: the reader says so once the module is made.
    lines = ["Flarewave|1.0", "1", "out_plugout.dll|40|40|1001|||,||"]
    show = os.path.join(s.folder, "show.fwd")
    with open(show, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    s.launch([show], "show", x.settings_store(os.path.join(s.folder, "config")))

    def answer(window, expected):
        got = x.title(window)
        expect(got == expected, f"caption {got!r}, expected {expected!r}")
        time.sleep(0.3)
        x.focus(window)
        x.key("Return")
        x.wait_until(f"{expected} to close", lambda: window not in x.program_windows())

    answer(x.wait_window("^DLOP output", 30), "DLOP output")
    errors, end = 0, time.monotonic() + 30
    while not x.visible_windows("^Flarewave"):
        expect(time.monotonic() < end, "the main window did not show")
        boxes = x.visible_windows("^Error")
        if boxes:
            answer(boxes[0], "Error")
            errors += 1
        time.sleep(0.2)
    expect(errors > 0, "the reader showed no error box")
    got = x.title(x.wait_window("^Flarewave"))
    expect(got.startswith("Flarewave") and "\u2014" not in got, f"the main window's caption {got!r}")


CASES = {f.__name__: f for f in (configuration_minimized, tray_restores_windows, long_status, details_on_screen, question_during_paste,
                                 managers_on_top, managers_on_top_from_start, titles, dlop_picker_title)}


if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, CASES))
