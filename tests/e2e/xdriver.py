"""Drives Flarewave under X as a user would: real input through xdotool, screenshots read
pixel by pixel, and the desktop file the program saves."""

import os
import subprocess
import time

MARKER = (255, 0, 255)  # the colour strip tests give one module, to find the desktop on screen


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def wait_until(what, condition, timeout=20.0, interval=0.05):
    """Polls condition() until it returns something true, which it returns. what: a text, or a
    function that tells what was awaited and what was seen instead."""
    end = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + (what() if callable(what) else what))
        time.sleep(interval)


# ---- screen

class Shot:
    """A screenshot of the whole display, as RGB bytes."""

    def __init__(self, ppm):
        parts = ppm.split(maxsplit=4)  # P6, width, height, maximum, pixels
        if parts[0] != b"P6" or parts[3] != b"255":
            raise ValueError("not an 8-bit PPM")
        self.width, self.height = int(parts[1]), int(parts[2])
        self.data = parts[4][: self.width * self.height * 3]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i: i + 3])

    def find(self, rgb, run_length=1, area=None):
        """The first point (reading order) that starts a horizontal run of this colour."""
        pattern = bytes(rgb) * run_length
        left, top, right, bottom = area or (0, 0, self.width, self.height)
        for y in range(top, bottom):
            row = self.data[(y * self.width + left) * 3: (y * self.width + right) * 3]
            at = row.find(pattern)
            while at >= 0 and at % 3:
                at = row.find(pattern, at + 1)
            if at >= 0:
                return left + at // 3, y
        return None


def screenshot():
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    return Shot(ppm)


def keep_screenshot(path):
    run("import", "-window", "root", path, check=False)
    return path


def keep_picture(variable, file, window=None, settle=0.0):
    """With the environment variable naming a folder, keeps a picture of the screen (or of one
    window, after settle seconds) there; without it, takes none and waits for nothing."""
    folder = os.environ.get(variable)
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    crop = []
    if window is not None:
        time.sleep(settle)
        left, top, width, height = geometry(window)
        crop = ["-crop", f"{width}x{height}+{left}+{top}", "+repage"]
    run("import", "-window", "root", *crop, os.path.join(folder, file))


class OwnDisplay:
    """An Xvfb that chose its own free display, as DISPLAY while it runs: runs side by side never
    meet on one display, as they can with xvfb-run -a."""

    def __init__(self, screen="1280x1024x24"):
        self.screen = screen

    def __enter__(self):
        read, write = os.pipe()
        # -noreset: without it the server resets whenever its last client leaves (every xdotool
        # call), and a program that connects during the reset is turned away.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen, "-nolisten",
                                        "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait(10)


# ---- windows

def visible_windows(name_pattern):
    """Mapped windows whose WM_NAME matches (Qt leaves it empty on menus: see program_windows)."""
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--name", name_pattern, check=False).split()]


def program_windows():
    """Every mapped window of the program: main and other windows, menus, dialogs."""
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--class", "TformFlarewave", check=False).split()]


def wait_new_window(known, timeout=10.0):
    """A window of the program that was not mapped before (a menu, a submenu, a dialog)."""
    return wait_until("a new window", lambda: [w for w in program_windows() if w not in known], timeout)[0]


def geometry(window):
    info = run("xwininfo", "-id", str(window))
    value = {line.split(":")[0].strip(): line.split(":")[1].strip() for line in info.splitlines() if ":" in line}
    return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]),
            int(value["Width"]), int(value["Height"]))


def wait_window(name_pattern, timeout=20.0, exclude=()):
    """A newly mapped window whose title matches."""
    found = wait_until("a window named " + name_pattern,
                       lambda: [w for w in visible_windows(name_pattern) if w not in exclude], timeout)
    return found[0]


def wait_no_window(name_pattern, timeout=10.0):
    wait_until("no window named " + name_pattern, lambda: not visible_windows(name_pattern), timeout)


def title(window):
    """The caption a window manager shows: _NET_WM_NAME, else WM_NAME."""
    for atom in ("_NET_WM_NAME", "WM_NAME"):
        value = run("xprop", "-id", str(window), atom, check=False)
        if " = " in value:
            return value.split(" = ", 1)[1].strip().strip('"')
    return ""


def dialog_buttons(window):
    """The centres of the push buttons in the bottom row of a dialog or message box, left to right:
    the stretches of a row through them that differ from the dialog's face; none before it is drawn."""
    left, top, width, height = geometry(window)
    shot = screenshot()
    face = shot.pixel(left + 2, top + height - 3)

    def runs(y):
        found, start = [], None
        for px in range(left, left + width + 1):
            inside = px < left + width and shot.pixel(px, y) != face
            if inside and start is None:
                start = px
            elif not inside and start is not None:
                if px - start >= 40:
                    found.append((start, px))
                start = None
        return found

    rows = [y for y in range(top + height - 4, max(top, top + height - 80), -1) if runs(y)]
    if not rows:
        return []  # not drawn yet
    band = [rows[0]]
    while band[-1] - 1 in rows:
        band.append(band[-1] - 1)
    middle = (band[0] + band[-1]) // 2
    return [((a + b) // 2, middle) for a, b in runs(middle)]


# ---- a window manager, for what only one does: frames, minimising, stacking

def start_window_manager():
    """openbox with its shipped settings on the display, once it manages windows."""
    manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until("the window manager",
               lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))
    return manager


def frame(window):
    """The screen rectangle (left, top, width, height) of a window with the frame the manager gave it
    (a border around it and a title bar above)."""
    info = run("xwininfo", "-id", str(window))
    value = {line.split(":")[0].strip(): line.split(":")[1].strip() for line in info.splitlines() if ":" in line}
    left, top = int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"])
    border, bar = int(value["Relative upper-left X"]), int(value["Relative upper-left Y"])
    return left - border, top - bar, int(value["Width"]) + 2 * border, int(value["Height"]) + bar + border


def iconify_button(window):
    """Where openbox's default theme puts a frame's minimise button: third from the right."""
    left, top, width, _ = frame(window)
    return left + width - 42, top + 10


def stacking():
    """The managed windows from the bottom up."""
    value = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
    return [int(w, 16) for w in value.split("#", 1)[1].replace(",", " ").split()] if "#" in value else []


def transient_for(window):
    """The window this one belongs to (WM_TRANSIENT_FOR), or None."""
    value = run("xprop", "-id", str(window), "WM_TRANSIENT_FOR", check=False)
    return int(value.rsplit("#", 1)[1].strip(), 16) if "#" in value else None


# ---- the tool bar

def tool_bar_controls(fw):
    """The tool bar's controls left to right as (left, right) runs of its row, and the row:
    what differs from the bar's face, wider than a separator line."""
    left, top, width, _ = geometry(fw.window)
    row = fw.origin[1] - 18  # the tool bar lies just above the desktop
    shot = screenshot()
    face = shot.pixel(left + width - 5, row)
    runs, start = [], None
    for px in range(left, left + width):
        inked = shot.pixel(px, row) != face
        if inked and start is None:
            start = px
        if not inked and start is not None:
            runs.append((start, px))
            start = None
    return [(a, b) for a, b in runs if b - a > 6], row


# ---- the status bar

PANEL_FRAME = (184, 184, 184)  # the line around a status panel in the Fusion style


def status_panels(shot, window, wanted):
    """The texts of the status bar's panels with these numbers (from 0), read by OCR."""
    left, top, width, height = geometry(window)
    rows = range(top + height - 40, top + height)  # top down: the frame's upper line wins
    frame_top = max(rows, key=lambda y: sum(shot.pixel(x, y) == PANEL_FRAME for x in range(left, left + width)))
    edges = [x for x in range(left, left + width) if shot.pixel(x, frame_top + 1) == PANEL_FRAME]
    bottom = next(y for y in range(frame_top + 1, top + height) if shot.pixel(edges[0] + 1, y) == PANEL_FRAME)
    panels = list(zip(edges[0::2], edges[1::2]))
    return [read_text(shot, (panels[i][0] + 1, frame_top + 1, panels[i][1], bottom)) for i in wanted]


def read_text(shot, area, lines=False):
    """One line of text (or several, with lines); an area of one colour holds none."""
    left, top, right, bottom = area
    rows = [shot.data[(y * shot.width + left) * 3: (y * shot.width + right) * 3] for y in range(top, bottom)]
    if all(row == rows[0][:3] * (right - left) for row in rows):
        return ""
    ppm = b"P6 %d %d 255\n" % (right - left, bottom - top) + b"".join(rows)
    image = subprocess.run(["convert", "ppm:-", "-colorspace", "Gray", "-resize", "400%", "-bordercolor", "white",
                            "-border", "20", "png:-"], input=ppm, check=True, capture_output=True).stdout
    text = subprocess.run(["tesseract", "stdin", "stdout", "--psm", "6" if lines else "7"], input=image, check=True,
                          capture_output=True).stdout
    return text.decode().strip()


def ocr_equal(read, expected):
    """OCR reads "1" as "l", "I" or "|", and may lose a blank or the case of a letter."""
    def plain(text):
        return "".join(text.lower().split()).translate(str.maketrans("il|", "111"))
    return plain(read) == plain(expected)


# ---- input

def pointer():
    place = dict(item.split(":") for item in run("xdotool", "getmouselocation").split())
    return int(place["x"]), int(place["y"])


def move(x, y):
    if pointer() != (x, y):  # --sync would wait for a motion that never comes
        run("xdotool", "mousemove", "--sync", str(x), str(y))


def press(x, y, button=1):
    move(x, y)
    run("xdotool", "mousedown", str(button))


def release(x, y, button=1):
    move(x, y)
    run("xdotool", "mouseup", str(button))


def click(x, y, button=1):
    press(x, y, button)
    time.sleep(0.05)
    run("xdotool", "mouseup", str(button))


def drag(start, end, button=1, steps=5):
    """Press, move in steps (so the program sees motion), release."""
    press(*start, button)
    for i in range(1, steps + 1):
        move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.02)
    release(*end, button)


def key(*keys):
    if keys:
        run("xdotool", "key", *keys)


def type_text(text):
    if text:
        run("xdotool", "type", "--delay", "20", text)


def focus(window):
    run("xdotool", "windowfocus", "--sync", str(window))


def menu_command(window, menu_key, item_key):
    """Opens a top menu of the window by its Alt key and presses an item's key in it."""
    focus(window)
    known = program_windows()
    key(menu_key)
    wait_new_window(known)
    key(item_key)


# ---- the extension menus

def module_menus(program):
    """The main menu's extension menus as flarewave-cli lists them, for the program's folder:
    {menu caption without "&": [(group caption, [item captions])]}; file menus have one group ""."""
    cli = os.path.join(os.path.dirname(program), "flarewave-cli")
    text = subprocess.run([cli, "catalog"], check=True, capture_output=True, text=True).stdout
    menus, current, listing = {}, None, False
    for line in text.splitlines():
        if line.startswith("Main menu"):
            listing = True
        elif not listing or not line.strip() or line.startswith("Skipped"):
            continue
        elif not line.startswith(" "):
            current = menus.setdefault(line.replace("&", ""), [])
        elif line.startswith("    "):
            if not current:
                current.append(("", []))
            current[-1][1].append(line.strip().rsplit("  [", 1)[0])
        else:
            current.append((line.strip(), []))
    return menus


def menu_position(program, menu, group, item):
    """Where an item lies in its menu: (group index, item index)."""
    groups = module_menus(program)[menu]
    g = [caption for caption, _ in groups].index(group)
    return g, groups[g][1].index(item)


# ---- desktop files

class Module:
    """One module line: file|top|left|id|fade|layer|colour,title||settings."""

    def __init__(self, file, left, top, id="", color=None, title="", settings="", layer=""):
        self.file, self.left, self.top, self.id = file, left, top, id
        self.color, self.title, self.settings, self.layer = color, title, settings, layer

    @staticmethod
    def parse(line):
        f = line.split("|")
        color, _, title = f[6].partition(",")
        rgb = None
        if color.strip():
            c = int(color)
            rgb = (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)
        return Module(f[0], int(f[2]), int(f[1]), f[3], rgb, title.strip(), f[8] if len(f) > 8 else "", f[5])

    def line(self):
        color = "" if self.color is None else str(self.color[0] | self.color[1] << 8 | self.color[2] << 16)
        return "|".join([self.file, str(self.top), str(self.left), self.id, "", str(self.layer),
                         color + "," + self.title, "", self.settings])


class DesktopFile:
    """The modules in order, and links as (module index, output, module index, input)."""

    def __init__(self, modules, links=(), outputs=None):
        self.modules = list(modules)
        self.links = set(links)
        self.outputs = outputs  # output count per module, needed to write the link blocks

    @staticmethod
    def parse(text):
        lines = text.replace("\r\n", "\n").split("\n")
        if lines[0] != "Flarewave|1.0":
            raise ValueError("not a desktop file: " + lines[0])
        n = int(lines[1])
        modules = [Module.parse(lines[2 + i]) for i in range(n)]
        links, outputs, pos = set(), [], 2 + max(n, 1)
        for j in range(n):
            k = int(lines[pos])
            outputs.append(k)
            for o in range(1, k + 1):
                if lines[pos + o]:
                    target, _, number = lines[pos + o].partition("|")
                    links.add((j, o, int(target), int(number.split("|")[0])))
            pos += k + 1
        return DesktopFile(modules, links, outputs)

    def text(self):
        lines = ["Flarewave|1.0", str(len(self.modules))] + [m.line() for m in self.modules]
        for j, k in enumerate(self.outputs):
            lines.append(str(k))
            for o in range(1, k + 1):
                target = [f"{t}|{i}" for (s, out, t, i) in self.links if s == j and out == o]
                lines.append(target[0] if target else "")
        return "\r\n".join(lines) + "\r\n"

    def by_id(self, id):
        return next(m for m in self.modules if m.id == id)


# ---- the program

SETTINGS = {"Splash": 0, "ProgramManager": 0, "SceneManager": 0, "VisualiseDataFlow": 0, "ShowTooltips": 0,
            "SmallPortQuery": 1}  # no question about the SmallPort driver at start


def settings_store(config, settings=None):
    """A settings folder for FLAREWAVE_CONFIG_DIR that holds these values (SETTINGS by default)."""
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "registry.reg"), "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n")
        f.writelines(f'"{k}"=dword:{v:08x}\n' for k, v in (SETTINGS if settings is None else settings).items())
    return config


def output_file(folder, name):
    """Where the output of the program started under this name goes."""
    return os.path.join(folder, name + ".log")


def launch(program, args, folder, name, config):
    """Starts the program on a settings folder and a runtime folder of its own, its output into
    output_file(), without waiting for a window."""
    runtime = os.path.join(folder, "runtime-" + name)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    # The look the pixel checks expect, whatever desktop the tests are started from.
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP")}
    env.update(FLAREWAVE_CONFIG_DIR=config, QT_QPA_PLATFORM="xcb", QT_STYLE_OVERRIDE="Fusion",
               XDG_RUNTIME_DIR=runtime)
    with open(output_file(folder, name), "a") as log:
        return subprocess.Popen([program, *args], env=env, stdout=log, stderr=subprocess.STDOUT)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Flarewave:
    """One running instance on a copy of a desktop, in a folder and settings of its own."""

    def __init__(self, program, desktop, folder, name, settings=None):
        config = settings_store(os.path.join(folder, "config-" + name), settings)
        self.file = os.path.join(folder, name + ".fwd")
        with open(self.file, "w", newline="") as f:
            f.write(desktop.text())
        before = visible_windows("^Flarewave")
        self.process = launch(program, [self.file], folder, name, config)
        try:
            self.window = wait_window("^Flarewave - " + name + r"\.fwd", 30, exclude=before)
        except BaseException:
            self.stop()
            raise
        self.origin = None

    def find_desktop(self, marker):
        """Where desktop point (0, 0) lies on screen, from the marker module's colour strip."""
        def strip():
            x, y, w, h = geometry(self.window)
            return screenshot().find(MARKER, 6, (x, y, x + w, y + h))
        x, y = wait_until("the marker module on screen", strip)
        self.origin = (x - marker.left - 1, y - marker.top - 1)
        return self.origin

    def at(self, x, y):
        """The screen point of a desktop point."""
        return self.origin[0] + x, self.origin[1] + y

    def save(self):
        """Ctrl+S in the main window, and the file it wrote."""
        def stamp():
            status = os.stat(self.file)
            return status.st_ino, status.st_mtime_ns  # a save replaces the file

        before = stamp()
        focus(self.window)
        key("ctrl+s")
        wait_until("the desktop to be saved", lambda: stamp() != before)
        with open(self.file, newline="") as f:
            return DesktopFile.parse(f.read())

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        stop(self.process)


# ---- a module's panel on the desktop

def panel_width(fw, module):
    """Measured on screen: row 7 holds only face up to the right bevel (grey, white when selected)."""
    shot = screenshot()
    px, py = fw.at(module.left, module.top + 7)
    face = shot.pixel(px + 1, py)
    for dx in range(2, shot.width - px):
        if shot.pixel(px + dx, py) != face:
            return dx + 1
    raise AssertionError(f"no right edge found for {module.file}")


def settings_button(fw, module):
    """The desktop point of the module's settings button, the three dots at its top right."""
    return module.left + panel_width(fw, module) - 6, module.top + 3


def open_details(fw, module, exclude=()):
    """Clicks the module's settings button; the details window that opens, laid out and focused."""
    click(*fw.at(*settings_button(fw, module)))
    details = wait_window("^Details", exclude=exclude)
    time.sleep(0.3)  # the view lays itself out
    focus(details)
    return details
