#!/usr/bin/env python3
"""What the window costs against the engine alone.

Runs `flarewave` (under Xvfb) and `flarewave-cli run` side by side on one generated show of
500 modules in which every pin shows a new number at every pass, and compares the CPU both
spend over the same seconds. The result is the printed ratio window/cli; the X server's share
follows for information, since part of the window's drawing is done there.

The show: chains of Wave (period=4) -> Invert -> Scale 50 % -> Invert -> Scale 50 %. A wave of
four passes sends 2560, 5119, 2560, 0, so with the 512-step pin display every output and every
input along the chain moves to another number at every pass.
"""

import argparse
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = (1280, 1024)
CHAIN = [
    ("in_wave.dll", "period=4"),
    ("p_invert.dll", ""),
    ("p_scale.dll", "percent=50"),
    ("p_invert.dll", ""),
    ("p_scale.dll", "percent=50"),
]
# The grid: four chains a row. A panel with one input row is 80 high, a source 56; the title
# and pin rows keep one-pin panels narrower than the column pitch.
COLUMNS, PITCH_X, PITCH_Y, MARGIN = 20, 62, 90, 16
PANEL_WIDTH = 48
# While the wheel scrolls a live show the window may cost at most this many times the engine.
SCROLL_GOAL = 3.0
# The wheel: steps a burst, the pause between steps (ms), one burst down then one up.
WHEEL_STEPS, WHEEL_DELAY_MS = 12, 25
# What the window takes from the desktop view: menu and status bar, the vertical scroll bar.
BARS_HEIGHT, SCROLLBAR = 48, 16

# The pass settings both programs run on (flarewave-cli's defaults), plus what keeps other
# windows, the driver question and companions out of the measurement.
SETTINGS = {
    "Interval": 10,
    "IntervalGraphics": 1,
    "VisualiseDataFlow": 1,
    "VisualiseUsingAllPossibleShades": 0,
    "DisplayValues": 512,
    "ShowLayer0": 1,
    "Splash": 0,
    "StartMinimized": 0,
    "LaunchPulsetap": 0,
    "LaunchUnibridge": 0,
    "ProgramManager": 0,
    "SceneManager": 0,
    "SmallPortQuery": 1,
}


class BenchError(Exception):
    pass


def parse_args(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--program-dir", default=os.path.join(here, "..", "build", "bin"),
                   help="program folder holding flarewave, flarewave-cli and module/ (default: build/bin)")
    p.add_argument("--modules", type=int, default=500, help="modules in the show, a multiple of %d" % len(CHAIN))
    p.add_argument("--warmup", type=float, default=5.0, help="seconds after the window is up before measuring")
    p.add_argument("--seconds", type=float, default=10.0, help="length of the measured window")
    p.add_argument("--perf", metavar="REPORT",
                   help="after the measurement, perf-record the window for 5 s and write the report here")
    p.add_argument("--keep", action="store_true", help="keep the temporary folder (show, logs, perf.data)")
    p.add_argument("--scroll", action="store_true",
                   help="scroll the desktop with the mouse wheel, down and up, all through the measurement "
                        "(goal: window at most %.0fx the cli)" % SCROLL_GOAL)
    p.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = p.parse_args(argv)
    if args.modules <= 0 or args.modules % len(CHAIN):
        p.error("--modules must be a positive multiple of %d" % len(CHAIN))
    args.program_dir = os.path.abspath(args.program_dir)
    if args.perf:
        args.perf = os.path.abspath(args.perf)
    return args


# ---- the show

def module_place(index):
    return MARGIN + (index // COLUMNS) * PITCH_Y, MARGIN + (index % COLUMNS) * PITCH_X  # top, left


def show_text(modules):
    lines = ["Flarewave|1.0", str(modules)]
    for i in range(modules):
        top, left = module_place(i)
        file, settings = CHAIN[i % len(CHAIN)]
        lines.append("%s|%d|%d|%d|||,||%s" % (file, top, left, 1001 + i, settings))
    for i in range(modules):
        lines.append("1")  # every module of the chain has one output
        lines.append("" if i % len(CHAIN) == len(CHAIN) - 1 else "%d|1" % (i + 1))
    return "\r\n".join(lines) + "\r\n"


def registry_text(values):
    lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Flarewave]"]
    lines += ['"%s"=dword:%08x' % (name, value) for name, value in values.items()]
    return "\n".join(lines) + "\n\n"


def visible_modules(modules, width, height):
    """Panels wholly and partly inside the desktop view of a window of this client size."""
    view_w, view_h = width - SCROLLBAR, height - BARS_HEIGHT
    whole = part = 0
    for i in range(modules):
        top, left = module_place(i)
        bottom = top + (56 if i % len(CHAIN) == 0 else 80)
        if left + PANEL_WIDTH <= view_w and bottom <= view_h:
            whole += 1
        elif left < view_w and top < view_h:
            part += 1
    return whole, part


# ---- processes

def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime of all threads


def clock_wakeups(pid):
    """Voluntary switches of the processing clock's thread: it sleeps once and waits for the
    main thread once per pass, in the window and in the cli alike. (thread id, count), or None."""
    with open("/proc/%d/comm" % pid) as f:
        name = f.read()
    found = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                if tid == str(pid) or f.read() != name:
                    continue  # Qt names its own threads
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                found += [(int(line.split()[1]), tid) for line in f if line.startswith("voluntary_ctxt_switches")]
        except OSError:
            continue
    return max(found)[::-1] if found else None


def find_xserver():
    """The Xvfb serving our DISPLAY, or None."""
    display = os.environ.get("DISPLAY", "")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and os.path.basename(argv[0]) == b"Xvfb" and display.encode() in argv[1:2]:
            return int(entry)
    return None


def start(name, argv, env, folder):
    out = open(os.path.join(folder, name + ".log"), "wb")
    try:
        return subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    except OSError as e:
        raise BenchError("%s did not start: %s" % (name, e))
    finally:
        out.close()


def log_of(name, folder):
    try:
        with open(os.path.join(folder, name + ".log"), "rb") as f:
            return f.read().decode(errors="replace")
    except OSError:
        return ""


def check_alive(name, proc, folder):
    if proc.poll() is not None:
        raise BenchError("%s ended (status %d):\n%s" % (name, proc.returncode, log_of(name, folder)))


def stop_all(procs, grace=10.0):
    """SIGTERM to every process still running, SIGKILL to those still there after the grace."""
    for proc in procs.values():
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + grace
    for proc in procs.values():
        try:
            proc.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return {name: proc.returncode for name, proc in procs.items()}


def xdotool(*args, timeout=10):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    return r.stdout.split() if r.returncode == 0 else []


def wait_for_window(gui, folder, limit=90.0):
    """The main window's id once it is mapped with the show loaded (its title names the file)."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        check_alive("flarewave", gui, folder)
        found = xdotool("search", "--onlyvisible", "--name", r"show\.fwd")
        if found:
            return found[0]
        time.sleep(0.2)
    raise BenchError("the window did not come up within %.0f s:\n%s" % (limit, log_of("flarewave", folder)))


def window_size(window):
    r = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, timeout=10)
    w = re.search(r"^\s*Width:\s*(\d+)", r.stdout, re.M)
    h = re.search(r"^\s*Height:\s*(\d+)", r.stdout, re.M)
    return (int(w.group(1)), int(h.group(1))) if w and h else (0, 0)


def fill_screen(window):
    # No window manager under Xvfb: the window is moved and sized directly.
    subprocess.run(["xdotool", "windowmove", window, "0", "0", "windowsize", window, str(SCREEN[0]), str(SCREEN[1])],
                   capture_output=True, timeout=10)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        size = window_size(window)
        if size == SCREEN:
            return size
        time.sleep(0.1)
    return window_size(window)


def record_perf(pid, report, folder):
    """perf of the window for 5 s; returns the report's entries, largest first, or raises."""
    data = os.path.join(folder, "perf.data")
    r = subprocess.run(["perf", "record", "--no-buildid-cache", "-g", "-p", str(pid), "-o", data, "--", "sleep", "5"],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0 or not os.path.exists(data):
        raise BenchError("perf record failed:\n" + r.stderr)
    r = subprocess.run(["perf", "report", "-i", data, "--no-children", "--sort", "dso,symbol", "--stdio", "-g", "none"],
                       capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise BenchError("perf report failed:\n" + r.stderr)
    with open(report, "w") as f:
        f.write(r.stdout)
    return [line for line in r.stdout.splitlines() if line.strip() and not line.lstrip().startswith("#")]


# ---- the run

def share(ticks, seconds):
    return 100.0 * ticks / os.sysconf("SC_CLK_TCK") / seconds


def prepare(args, folder):
    """The program copy, the show and the settings; returns (gui, cli, show, environments)."""
    for exe in ("flarewave", "flarewave-cli"):
        if not os.access(os.path.join(args.program_dir, exe), os.X_OK):
            raise BenchError("%s is missing: build first (scripts/build.sh build)" % os.path.join(args.program_dir, exe))
    # Both run from one copy of the program folder: a rebuild meanwhile changes neither the run
    # nor the files perf reads its symbols from.
    program = os.path.join(folder, "program")
    shutil.copytree(args.program_dir, program, symlinks=True)
    show = os.path.join(folder, "show.fwd")
    with open(show, "w", newline="") as f:
        f.write(show_text(args.modules))
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
    # Each process gets its own copy of the settings, so neither writes the other's file at exit.
    envs = {}
    for name in ("flarewave", "flarewave-cli"):
        config = os.path.join(folder, "config-" + name)
        os.mkdir(config)
        with open(os.path.join(config, "registry.reg"), "w") as f:
            f.write(registry_text(SETTINGS))
        envs[name] = dict(env, FLAREWAVE_CONFIG_DIR=config)
    return os.path.join(program, "flarewave"), os.path.join(program, "flarewave-cli"), show, envs


def check_show(cli_exe, show, env, modules):
    # A show that does not load ends the benchmark before anything is measured.
    r = subprocess.run([cli_exe, "run", show, "--passes", "3"], env=env, capture_output=True, text=True, timeout=120)
    if r.returncode != 0 or ("3 passes over %d modules" % modules) not in r.stderr:
        raise BenchError("the show does not run in flarewave-cli (status %d):\n%s" % (r.returncode, r.stderr))


def sample(procs, xserver):
    ticks = {name: cpu_ticks(proc.pid) for name, proc in procs.items()}
    if xserver:
        ticks["Xvfb"] = cpu_ticks(xserver)
    wakeups = {name: clock_wakeups(proc.pid) for name, proc in procs.items()}
    return time.monotonic(), ticks, wakeups


class Wheel:
    """Turns the mouse wheel over the desktop, bursts down and up, until stopped."""

    def __init__(self, window):
        self.window, self.stopped = window, threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        xdotool("mousemove", "--window", self.window, "400", "400")
        button = "5"
        while not self.stopped.is_set():
            xdotool("click", "--repeat", str(WHEEL_STEPS), "--delay", str(WHEEL_DELAY_MS), button)
            button = "4" if button == "5" else "5"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopped.set()
        self.thread.join(10)


def print_shares(first, last, scrolling=False):
    elapsed = last[0] - first[0]
    shares = {name: share(last[1][name] - first[1][name], elapsed) for name in first[1]}
    gui, cli = shares["flarewave"], shares["flarewave-cli"]
    print("measured %.1f s" % elapsed)
    print("window %.1f %% of a core, cli %.1f %% of a core, ratio window/cli %s"
          % (gui, cli, "%.2f" % (gui / cli) if cli > 0 else "inf"))
    if scrolling and cli > 0:
        print("while scrolling: window/cli %.2f, goal at most %.1f: %s"
              % (gui / cli, SCROLL_GOAL, "met" if gui / cli <= SCROLL_GOAL else "missed"))
    if "Xvfb" in shares:
        print("X server (Xvfb) %.1f %% of a core, window + X server %.1f %%" % (shares["Xvfb"], gui + shares["Xvfb"]))
    else:
        print("X server: not found for DISPLAY=%s" % os.environ.get("DISPLAY", ""))
    # A clock restarted meanwhile is another thread: then there is no rate.
    if all(first[2][n] and last[2][n] and first[2][n][0] == last[2][n][0] for n in first[2]):
        rates = {name: (last[2][name][1] - first[2][name][1]) / 2 / elapsed for name in first[2]}
        line = "passes a second, from the clock threads' wake-ups: window about %.0f, cli about %.0f" % (
            rates["flarewave"], rates["flarewave-cli"])
        if cli > 0 and min(rates.values()) > 0:
            line += "; CPU per pass window/cli %.2f" % ((gui / rates["flarewave"]) / (cli / rates["flarewave-cli"]))
        print(line)
    sys.stdout.flush()


def print_perf(entries, report):
    print("perf of the window, 5 s, top 15 (dso, symbol; full report in %s):" % report)
    libraries = {}
    for line in entries:
        fields = line.split()
        if len(fields) >= 2 and fields[0].endswith("%"):
            libraries[fields[1]] = libraries.get(fields[1], 0.0) + float(fields[0][:-1])
    for line in entries[:15]:
        print("  " + re.sub(r"\s+-\s+-\s*$", "", line))  # without LBR the IPC columns stay empty
    ranked = sorted(libraries.items(), key=lambda item: -item[1])[:6]
    print("  by library: " + ", ".join("%s %.1f %%" % item for item in ranked))


def measure(args, folder):
    if args.perf and not shutil.which("perf"):
        raise BenchError("--perf needs perf (Debian package linux-perf)")
    gui_exe, cli_exe, show, envs = prepare(args, folder)
    check_show(cli_exe, show, envs["flarewave-cli"], args.modules)
    print("show: %d modules in %d chains, every pin changes every pass" % (args.modules, args.modules // len(CHAIN)))

    procs = {}
    try:
        procs["flarewave"] = start("flarewave", [gui_exe, show], envs["flarewave"], folder)
        procs["flarewave-cli"] = start("flarewave-cli", [cli_exe, "run", show], envs["flarewave-cli"], folder)
        cli_start = time.monotonic()

        window = wait_for_window(procs["flarewave"], folder)
        size = fill_screen(window)
        whole, part = visible_modules(args.modules, *size)
        print("window %dx%d%s: modules on screen %d whole, %d in part, %d off screen (estimated from the grid)"
              % (size[0], size[1], "" if size == SCREEN else " (not resized to %dx%d)" % SCREEN,
                 whole, part, args.modules - whole - part))
        xserver = find_xserver()

        time.sleep(args.warmup)
        for name, proc in procs.items():
            check_alive(name, proc, folder)
        with Wheel(window) if args.scroll else contextlib.nullcontext():
            if args.scroll:
                time.sleep(1.0)  # the wheel is turning
            first = sample(procs, xserver)
            time.sleep(args.seconds)
            last = sample(procs, xserver)
            # The profile of what was measured: taken while the wheel still turns.
            entries = record_perf(procs["flarewave"].pid, args.perf, folder) if args.perf and args.scroll else None
        for name, proc in procs.items():
            check_alive(name, proc, folder)
        print("warm-up %.1f s" % args.warmup)
        print_shares(first, last, args.scroll)

        if args.perf and not args.scroll:
            entries = record_perf(procs["flarewave"].pid, args.perf, folder)
        for name, proc in procs.items():
            check_alive(name, proc, folder)
    finally:
        statuses = stop_all(procs)

    passes = re.search(r"(\d+) passes over", log_of("flarewave-cli", folder))
    if passes:
        seconds = time.monotonic() - cli_start
        print("cli: %s passes in its whole run of %.1f s (%.0f a second)"
              % (passes.group(1), seconds, int(passes.group(1)) / seconds))
    for name, status in statuses.items():
        if status not in (0, -signal.SIGTERM):
            print("note: %s ended with status %d" % (name, status))
    if entries is not None:
        print_perf(entries, args.perf)


def run_inner(args):
    folder = tempfile.mkdtemp(prefix="fw-window-cost-")
    try:
        measure(args, folder)
        return 0
    except (BenchError, subprocess.TimeoutExpired, OSError) as e:
        sys.stdout.flush()
        print("window_cost: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        if args.keep:
            sys.stdout.flush()
            print("kept: %s" % folder, file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    args = parse_args(argv)
    if args.inner:
        return run_inner(args)
    for tool in ("xvfb-run", "xauth", "xdotool", "xwininfo"):
        if not shutil.which(tool):
            print("window_cost: %s is missing (scripts/setup.sh installs it)" % tool, file=sys.stderr)
            return 1
    # The measurement runs inside the X server's session; this process only starts it.
    screen = "-screen 0 %dx%dx24" % SCREEN
    command = ["xvfb-run", "-a", "-s", screen, sys.executable, os.path.abspath(__file__), "--inner", *argv]
    return subprocess.call(command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
