#!/usr/bin/env python3
"""The desktop as a user meets it: real X input on the program's window, checked by what the
program saves (Ctrl+S) and what it shows on screen. Run under an X server of 1280x1024:

    desktop_e2e.py PROGRAM CASE

PROGRAM is the flarewave of the demo program folder, CASE one of the cases below."""

import os
import sys
import time

import e2e_cases as e2e
import xdriver as x
from e2e_cases import expect
from xdriver import DesktopFile, Module, panel_width

GREY = (128, 128, 128)  # links, and the shadow of a panel's bevel
RED = (255, 0, 0)
BLACK = (0, 0, 0)

PINS = {"in_wave.dll": (0, 1), "in_steps.dll": (0, 4), "p_invert.dll": (1, 1), "p_scale.dll": (1, 1),
        "out_meter.dll": (2, 0), "double.lua": (1, 1), "dimmed_invert.fwc": (2, 2),
        "in_testsource.dll": (0, 3), "testdlop.dll": (4, 0)}  # inputs and outputs of the modules used


def desktop_of(modules, links):
    return DesktopFile(modules, links, [PINS[m.file][1] for m in modules])


def demo_desktop():
    """Wave and Step Chaser feeding Invert and Meter, and a Scale; the Wave carries the marker."""
    return desktop_of(
        [Module("in_wave.dll", 40, 40, "1001", x.MARKER, settings="period=400"),
         Module("p_invert.dll", 200, 40, "1002"),
         Module("out_meter.dll", 360, 40, "1003"),
         Module("in_steps.dll", 40, 240, "1004", settings="hold=50"),
         Module("p_scale.dll", 360, 240, "1005", title="Half", settings="percent=30")],
        [(0, 1, 1, 1), (3, 1, 2, 1)])


def positions(desktop):
    return {m.id: (m.left, m.top) for m in desktop.modules}


def links_by_id(desktop):
    ids = [m.id for m in desktop.modules]
    return {(ids[s], o, ids[t], i) for (s, o, t, i) in desktop.links}


# ---- where things are on a panel (desktop coordinates)

def input_pin(module, n):
    return module.left + (n - 1) * 24 + 8 + 8, module.top + 8 + 8


def output_pin(fw, module, k):
    """Outputs end 8 pixels from the right edge, one row below the title."""
    inputs, outputs = PINS[module.file]
    row = 56 if inputs else 32
    return module.left + (k - 1) * 24 + panel_width(fw, module) - outputs * 24 - 1 + 8, module.top + row + 8


def body(module):
    """A point of the panel that is neither title, pin nor button (between input row and title)."""
    return module.left + 4, module.top + 28


def click_at(fw, point, button=1):
    x.click(*fw.at(*point), button)


def open_menu(fw, point, button=3):
    """Clicks and returns the menu that opens, with its screen geometry, once it shows its items."""
    known = x.program_windows()
    click_at(fw, point, button)
    menu = x.wait_new_window(known)
    left, top, width, height = x.geometry(menu)

    def has_text():
        shot = x.screenshot()
        return any(max(shot.pixel(px, py)) < 64 for py in range(top, top + height) for px in range(left, left + width))

    x.wait_until("the menu's items on screen", has_text)
    return menu, (left, top, width, height)


def confirm():
    """Answers the confirmation that comes with Yes."""
    box = x.wait_window("^Confirmation")
    x.key("Return")
    x.wait_until("the confirmation to close", lambda: box not in x.program_windows())


def ctrl_click(fw, point):
    x.run("xdotool", "keydown", "ctrl")
    try:
        click_at(fw, point)
    finally:
        x.run("xdotool", "keyup", "ctrl")


# ---- the cases

def place_from_popup(s):
    # A Meter far down makes the desktop scroll; the marker stays in sight when it does.
    desktop = desktop_of([Module("in_wave.dll", 40, 300, "1001", x.MARKER),
                          Module("out_meter.dll", 40, 900, "1002")], [])
    fw = s.start(desktop)

    def place_wave(point):
        menu, (mx, my, mw, mh) = open_menu(fw, point)
        expect((mx, my) == fw.at(*point), f"the popup opened at {(mx, my)}, not at the click {fw.at(*point)}")
        s.shot("popup")
        # By keys, so the test does not depend on row heights: Input ▸ Generators ▸ Wave.
        group, item = x.menu_position(s.program, "Input", "Generators", "Wave")
        x.key(*["Down"] * (group + 1))
        x.key("Right")
        x.wait_new_window([fw.window, menu])
        x.key(*["Down"] * item)
        x.key("Return")
        x.wait_until("the menus to close", lambda: x.program_windows() == [fw.window])

    place_wave((300, 200))
    unscrolled = fw.origin
    x.run("xdotool", "click", "5")  # the wheel scrolls the desktop down
    x.wait_until("the desktop to scroll", lambda: fw.find_desktop(desktop.modules[0]) != unscrolled)
    place_wave((300, 450))
    saved = fw.save()
    placed = [(m.file, m.left, m.top) for m in saved.modules[2:]]
    expected = [("in_wave.dll", 300, 200), ("in_wave.dll", 300, 450)]
    expect(placed == expected, f"placed {placed}, expected the Wave at each click point {expected}")


def drag_module(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave, invert, meter = desktop.modules[:3]
    expected = positions(desktop)

    def drag_by(module, dx, dy):
        start = body(module)
        x.drag(fw.at(*start), fw.at(start[0] + dx, start[1] + dy))

    drag_by(invert, 150, 120)  # not selected: it moves alone
    expected[invert.id] = (invert.left + 150, invert.top + 120)
    ctrl_click(fw, body(wave))
    ctrl_click(fw, body(meter))
    drag_by(meter, 40, 200)  # selected: the selection moves with it
    expected[wave.id] = (wave.left + 40, wave.top + 200)
    expected[meter.id] = (meter.left + 40, meter.top + 200)
    saved = fw.save()
    expect(positions(saved) == expected, f"positions after the drags {positions(saved)}, expected {expected}")
    expect(links_by_id(saved) == links_by_id(desktop), "the drags changed the links")


def draw_links(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave, invert, meter, steps = desktop.modules[:4]
    # A new link into a free input, and one into an input that the Wave feeds: that one moves.
    x.drag(fw.at(*output_pin(fw, steps, 2)), fw.at(*input_pin(meter, 2)))
    x.drag(fw.at(*output_pin(fw, steps, 3)), fw.at(*input_pin(invert, 1)))
    # Refused: an output onto an output, and a module onto itself.
    x.drag(fw.at(*output_pin(fw, steps, 4)), fw.at(*output_pin(fw, wave, 1)))
    x.drag(fw.at(*output_pin(fw, invert, 1)), fw.at(*input_pin(invert, 1)))
    saved = fw.save()
    expected = {("1004", 1, "1003", 1), ("1004", 2, "1003", 2), ("1004", 3, "1002", 1)}
    expect(links_by_id(saved) == expected, f"links {sorted(links_by_id(saved))}, expected {sorted(expected)}")


def hover_pin(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave, invert, meter, steps = desktop.modules[:4]
    out, into = output_pin(fw, wave, 1), input_pin(invert, 1)

    def link_look():
        shot = x.screenshot()
        corner = lambda p: shot.pixel(*fw.at(p[0] - 8, p[1] - 8))  # a pin's border
        middle = shot.pixel(*fw.at((out[0] + into[0]) // 2, (out[1] + into[1]) // 2))
        return corner(out), corner(into), middle

    def status():
        return x.status_panels(x.screenshot(), fw.window, (2, 3, 4))

    def shows(texts):
        return lambda: all(x.ocr_equal(read, want) for read, want in zip(status(), texts))

    # Over an output and over the input that it feeds: the link and both pins turn red.
    for pin, texts in ((out, ("out 1", "wave", "Wave")), (into, ("in 1", "in", "Invert"))):
        x.move(*fw.at(*pin))
        x.wait_until(lambda: f"the hovered link drawn red, not {link_look()}", lambda: link_look() == (RED, RED, RED))
        x.wait_until(lambda: f"the status bar to show {texts}, not {status()}", shows(texts))
        s.shot("hover")
    x.move(*fw.at(*output_pin(fw, steps, 3)))
    texts = ("out 3", "step 3", "Step Chaser")
    x.wait_until(lambda: f"the status bar to show {texts}, not {status()}", shows(texts))
    expect(link_look() == (BLACK, BLACK, GREY), "an unlinked pin left the Wave's link red")
    x.move(*fw.at(300, 400))
    x.wait_until(lambda: f"the status bar to be cleared, not {status()}", lambda: status() == ["", "", ""])


def unlink_pins(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave, invert, meter, steps = desktop.modules[:4]
    click_at(fw, input_pin(invert, 1), 3)  # on the input: the Wave's link
    click_at(fw, output_pin(fw, steps, 1), 3)  # on the output: its link to the Meter
    click_at(fw, input_pin(meter, 2), 3)  # an input nothing feeds: nothing happens
    saved = fw.save()
    expect(not saved.links, f"links left after the right-clicks: {sorted(links_by_id(saved))}")
    expect(len(saved.modules) == 5, "a right-click on a pin removed a module")


def context_menu(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave, invert = desktop.modules[:2]
    menu, (mx, my, mw, mh) = open_menu(fw, body(wave))
    expect((mx, my) == fw.at(*body(wave)), f"the context menu opened at {(mx, my)}, not at the click")
    expect(mh > 100, f"the context menu is only {mh} pixels high")
    s.shot("context-menu")
    x.key("f")  # "Bring to &front"
    x.wait_until("the context menu to close", lambda: menu not in x.program_windows())
    menu, _ = open_menu(fw, body(invert))
    x.key("Up", "Right")  # the last item, "Set Layer", and its submenu
    x.wait_new_window([fw.window, menu])
    x.key("3")  # "&3"
    x.wait_until("the menus to close", lambda: x.program_windows() == [fw.window])
    saved = fw.save()
    expect(saved.modules[-1].id == wave.id, "Bring to front did not make the Wave the last module")
    layers = {m.id: m.layer for m in saved.modules}
    expect(layers[invert.id] == "3", f"the Invert is on layer {layers[invert.id]!r}, not 3")
    expect({i for i, layer in layers.items() if layer} == {invert.id}, f"layers changed elsewhere: {layers}")
    expect(links_by_id(saved) == links_by_id(desktop), "the menu commands changed the links")


def rename_by_title(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    invert, scale = desktop.modules[1], desktop.modules[4]

    def rename(module, title):
        click_at(fw, (module.left + panel_width(fw, module) // 2, module.top + 38))  # its title
        dialog = x.wait_window("^Module Title")
        s.shot("rename")
        x.key("ctrl+a", "BackSpace")
        x.type_text(title)
        x.key("Return")
        x.wait_until("the title dialog to close", lambda: dialog not in x.program_windows())

    rename(invert, "Flip")
    rename(scale, "")  # an empty title gives the module its own name back
    # Nothing may still hang on the pointer: a click and a move elsewhere move nothing.
    click_at(fw, (500, 400))
    x.move(*fw.at(450, 300))
    time.sleep(0.2)
    saved = fw.save()
    titles = (saved.by_id(invert.id).title, saved.by_id(scale.id).title)
    expect(titles == ("Flip", ""), f"titles {titles}, expected Flip and none of its own for the Scale")
    expect(positions(saved) == positions(desktop), f"positions changed: {positions(saved)}")


def band_delete(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave, invert, meter = desktop.modules[:3]
    # From empty desktop left of the Invert to below the Meter's top; the Wave stays outside.
    x.drag(fw.at(invert.left - 20, 20), fw.at(meter.left + 10, meter.top + 10))
    x.key("Delete")
    box = x.wait_window("^Confirmation")
    s.shot("delete-confirmation")
    x.key("Return")
    x.wait_until("the confirmation to close", lambda: box not in x.program_windows())
    saved = fw.save()
    ids = [m.id for m in saved.modules]
    expect(ids == ["1001", "1004", "1005"], f"modules left {ids}, expected the Wave, Step Chaser and Scale")
    expect(not saved.links, f"links to deleted modules left: {saved.links}")


def band_right_release(s):
    # A right click while a band is drawn ends it: nothing selected, no popup.
    desktop = demo_desktop()
    fw = s.start(desktop)
    invert, meter = desktop.modules[1:3]
    start, end = fw.at(invert.left - 20, 20), fw.at(meter.left + 10, meter.top + 10)
    x.press(*start)
    x.move((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
    x.move(*end)
    time.sleep(0.1)
    x.click(*end, 3)
    x.release(*end)
    time.sleep(0.3)
    expect(x.program_windows() == [fw.window], "a popup opened")
    x.key("Delete")  # deletes the selection, of which there is none
    time.sleep(0.5)
    expect(not x.visible_windows("^Confirmation"), "Delete asked to delete a selection")
    ids = [m.id for m in fw.save().modules]
    expect(ids == [m.id for m in desktop.modules], f"modules {ids} after the band")


def second_paste(s):
    # A second paste drops the group that still follows the mouse where the pointer is.
    desktop = demo_desktop()
    fw = s.start(desktop)
    scale = desktop.modules[4]
    ctrl_click(fw, body(scale))
    x.key("ctrl+c")
    time.sleep(0.2)
    x.key("ctrl+v")
    first, second = (560, 80), (560, 400)
    x.move(*fw.at(first[0] - 30, first[1] - 20))
    x.move(*fw.at(*first))
    time.sleep(0.2)
    x.key("ctrl+v")
    drop_at(fw, second)
    saved = fw.save()
    pasted = [(m.file, m.left, m.top) for m in saved.modules[len(desktop.modules):]]
    expect(pasted == [("p_scale.dll",) + first, ("p_scale.dll",) + second], f"pasted {pasted}")


def copy_between_instances(s):
    first = s.start(demo_desktop(), "first")
    scale = demo_desktop().modules[4]
    ctrl_click(first, body(scale))
    x.key("ctrl+c")
    time.sleep(0.2)
    target = desktop_of([Module("in_wave.dll", 100, 100, "2001", x.MARKER)], [])
    second = s.start(target, "second")
    x.focus(second.window)
    x.key("ctrl+v")
    drop = (320, 260)
    drop_at(second, drop)
    saved = second.save()
    expect(len(saved.modules) == 2, f"{len(saved.modules)} modules in the second desktop, 2 expected")
    pasted = saved.modules[1]
    got = (pasted.file, pasted.title, pasted.settings, pasted.left, pasted.top)
    expect(got == ("p_scale.dll", "Half", "percent=30") + drop, f"pasted {got}")
    expect(pasted.id not in ("", "2001"), f"the pasted module has id {pasted.id!r}")
    expect(first.alive(), "the first instance ended")


def details_window(s):
    desktop = demo_desktop()
    fw = s.start(desktop)
    wave = desktop.modules[0]
    details = x.open_details(fw, wave)
    s.shot("details")
    x.key("Right", "Right", "Prior")  # +10, +10, +100
    time.sleep(0.2)
    click_at(fw, x.settings_button(fw, wave))  # again: the same window serves it
    time.sleep(0.3)
    expect(x.visible_windows("^Details") == [details], f"details windows {x.visible_windows('^Details')}")
    saved = fw.save()
    settings = saved.by_id(wave.id).settings
    expect(settings == "period=520", f"the Wave saved {settings!r}, expected period=520")
    # Deleting the module closes its window.
    open_menu(fw, body(wave))
    x.key("d")  # "&Delete"
    confirm()
    x.wait_no_window("^Details")


def pinned_details(s):
    # A pinned window keeps its module: the next module's settings open in a window of their own.
    first = Module("in_wave.dll", 40, 40, "1001", x.MARKER, settings="period=400")
    second = Module("in_wave.dll", 40, 240, "1002", settings="period=400")
    fw = s.start(desktop_of([first, second], []))
    kept = x.open_details(fw, first)
    left, top, width, _ = x.geometry(kept)
    x.click(left + width - 12, top + 11)  # the pin, at the window's top right
    time.sleep(0.3)
    s.shot("pinned")
    x.open_details(fw, second, exclude=[kept])
    x.key("Right")  # +10, for the second Wave only
    time.sleep(0.2)
    expect(kept in x.visible_windows("^Details"), "the pinned window closed")
    saved = fw.save()
    got = [saved.by_id(m.id).settings for m in (first, second)]
    expect(got == ["period=400", "period=410"], f"the Waves saved {got}")


def link_underlines(window, run=12):
    """The links of a window in reading order: the left end of each underline, in the link colour."""
    left, top, width, height = x.geometry(window)
    shot = x.screenshot()
    ends = []
    for py in range(top, top + height):
        px = left
        while True:
            found = shot.find((0, 0, 255), run, (px, py, left + width, py + 1))
            if not found:
                break
            ends.append(found)
            px = found[0] + run
            while px < left + width and shot.pixel(px, py) == (0, 0, 255):
                px += 1
    return [e for e in ends if (e[0], e[1] - 1) not in ends]  # one row per underline


def about_box(s):
    # A library's name shows its licence in the box; its address goes to the web browser.
    opened = os.path.join(s.folder, "opened.txt")
    s.put_on_path({"xdg-open": f'echo "$@" >> {opened}\n'})
    fw = s.start(demo_desktop())
    x.menu_command(fw.window, "alt+h", "a")  # "&About..."
    box = x.wait_window("^About Flarewave")
    links = x.wait_until("the links of the about box", lambda: (lambda l: l if len(l) == 7 else None)(link_underlines(box)))
    # Reading order: Qt toolkit, www.qt.io, pugixml XML parser, pugixml.org, LuaJIT, luajit.org, the MPL.
    qt_name, qt_site, pugixml_name = links[0], links[1], links[2]
    x.click(qt_site[0] + 8, qt_site[1] - 4)
    x.wait_until("the browser to be asked", lambda: os.path.exists(opened))
    with open(opened) as f:
        expect(f.read().split() == ["http://www.qt.io/"], "the browser was not given the Qt address")
    left, top, width, height = x.geometry(box)
    notice = (left, links[4][1] + 12, left + width, links[6][1] + 8)  # the notice, where the frames show

    def notice_reads(text):
        squeezed = text.lower().replace(" ", "")
        return lambda: squeezed in x.read_text(x.screenshot(), notice, lines=True).lower().replace(" ", "").replace("\n", "")

    x.click(pugixml_name[0] + 8, pugixml_name[1] - 4)
    x.wait_until("the pugixml licence in the box", notice_reads("pugixml XML parser: MIT licence"))
    s.shot("licence")
    x.click(qt_name[0] + 8, qt_name[1] - 4)
    x.wait_until("the Qt licence in the box", notice_reads("Lesser General Public License v3"))
    x.focus(box)
    x.key("Return")
    x.wait_until("the about box to close", lambda: box not in x.program_windows())


def choose_first(fw, menu_key):
    """Opens a top menu by its Alt key and chooses its first item."""
    x.menu_command(fw.window, menu_key, "Return")
    x.wait_until("the menu to close", lambda: x.program_windows() == [fw.window])


def drop_at(fw, point):
    x.move(*fw.at(point[0] - 30, point[1] - 20))
    x.move(*fw.at(*point))
    time.sleep(0.2)
    x.click(*fw.at(*point))


def place_script_and_component(s):
    # The first Lua script and the first component, each from its own menu, where the click drops it.
    desktop = demo_desktop()
    fw = s.start(desktop)
    choose_first(fw, "alt+u")
    drop_at(fw, (560, 40))
    choose_first(fw, "alt+c")
    drop_at(fw, (560, 240))
    saved = fw.save()
    placed = [(m.file, m.left, m.top) for m in saved.modules[len(desktop.modules):]]
    expect(placed == [("double.lua", 560, 40), ("dimmed_invert.fwc", 560, 240)], f"placed {placed}")
    # Their pins come from the script's header and from the component's inner links.
    outputs = saved.outputs[len(desktop.modules):]
    expect(outputs == [1, 2], f"output counts {outputs}, expected 1 for the script and 2 for the component")
    lua, component = saved.modules[len(desktop.modules):]
    x.drag(fw.at(*output_pin(fw, lua, 1)), fw.at(*input_pin(component, 2)))
    saved = fw.save()
    expect(("double.lua", 1, "dimmed_invert.fwc", 2) in {(saved.modules[a].file, o, saved.modules[b].file, i)
                                                         for (a, o, b, i) in saved.links}, "the script is not linked")


def copy_script_and_component(s):
    # A script and a component copied together keep their kinds, titles and the link between them.
    desktop = desktop_of([Module("in_wave.dll", 40, 40, "1001", x.MARKER),
                          Module("double.lua", 200, 40, "1002", title="Twice"),
                          Module("dimmed_invert.fwc", 360, 40, "1003")], [(0, 1, 1, 1), (1, 1, 2, 1)])
    fw = s.start(desktop)
    for module in desktop.modules[1:]:
        ctrl_click(fw, body(module))
    x.key("ctrl+c")
    time.sleep(0.2)
    x.key("ctrl+v")
    drop_at(fw, (200, 300))
    saved = fw.save()
    pasted = saved.modules[3:]
    got = [(m.file, m.title, m.left) for m in pasted]
    expect(got == [("double.lua", "Twice", 200), ("dimmed_invert.fwc", "", 360)], f"pasted {got}")
    expect(all(m.id not in ("1002", "1003", "") for m in pasted), "the pasted modules kept their ids")
    expect((3, 1, 4, 1) in saved.links, f"the copied link is missing: {sorted(saved.links)}")
    expect((0, 1, 1, 1) in saved.links and (1, 1, 2, 1) in saved.links, "the originals lost their links")


def place_dlop(s):
    # In the test program folder, whose DLOP folder holds the four-channel test DLOP.
    log = os.path.join(s.folder, "extensions.log")
    os.environ["FWTEST_LOG_FILE"] = log
    source = Module("in_testsource.dll", 40, 40, "1001", x.MARKER, settings="level=1000")
    fw = s.start(desktop_of([source], []))
    choose_first(fw, "alt+d")
    drop_at(fw, (240, 160))
    saved = fw.save()
    placed = [(m.file, m.left, m.top) for m in saved.modules[1:]]
    expect(placed == [("testdlop.dll", 240, 160)], f"placed {placed}")
    dlop = saved.modules[1]
    x.drag(fw.at(*output_pin(fw, source, 1)), fw.at(*input_pin(dlop, 2)))

    def sent():
        with open(log) as f:
            return "datain 2 51" in f.read().split("\n")

    # Level 1000 is channel level 50, which the interface gets one up.
    x.wait_until("the level at channel 2 of the DLOP", sent)
    expect((0, 1, 1, 2) in fw.save().links, "the source is not linked to the DLOP")


def place_from_menu(s):
    # From the main menu a module follows the mouse until a click drops it; Esc or a right
    # click takes it away again.
    desktop = demo_desktop()
    fw = s.start(desktop)
    fw.find_desktop(desktop.modules[0])

    def choose_wave():
        x.focus(fw.window)
        known = x.program_windows()
        x.key("alt+i")  # Input, its first group active
        menu = x.wait_new_window(known)
        group, item = x.menu_position(s.program, "Input", "Generators", "Wave")
        x.key(*["Down"] * group)
        x.key("Right")
        x.wait_new_window(known + [menu])
        x.key(*["Down"] * item)
        x.key("Return")
        x.wait_until("the menus to close", lambda: x.program_windows() == [fw.window])

    choose_wave()
    x.move(*fw.at(400, 300))
    x.key("Escape")
    choose_wave()
    x.move(*fw.at(420, 320))
    x.click(*fw.at(420, 320), 3)
    saved = fw.save()
    expect(len(saved.modules) == len(desktop.modules), f"a cancelled Wave stayed: {positions(saved)}")
    choose_wave()
    x.move(*fw.at(430, 250))
    x.click(*fw.at(430, 250))
    saved = fw.save()
    placed = [(m.file, m.left, m.top) for m in saved.modules[len(desktop.modules):]]
    expect(placed == [("in_wave.dll", 430, 250)], f"placed {placed}, expected the Wave at the click")


CASES = {f.__name__: f for f in (place_from_popup, place_from_menu, drag_module, draw_links, hover_pin, unlink_pins, context_menu,
                                 rename_by_title, band_delete, copy_between_instances, details_window,
                                 place_script_and_component, copy_script_and_component, place_dlop,
                                 pinned_details, about_box, band_right_release, second_paste)}


if __name__ == "__main__":
    sys.exit(e2e.main(__doc__, CASES))
