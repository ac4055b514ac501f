"""What every end-to-end script does around its cases: a folder and the program starts of one
case, the command line PROGRAM CASE, and what a failure leaves for the reader (the traceback, a
screenshot, the program's output and the folder)."""

import contextlib
import os
import shutil
import sys
import tempfile
import traceback

import xdriver as x


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


class Session:
    """The programs one case starts, in a folder of its own that a passed case leaves nothing of."""

    def __init__(self, program, name, prefix="flarewave-e2e-"):
        self.program, self.name, self.prefix = program, name, prefix
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.instances = []  # of Flarewave, in start order
        self.processes = []  # other programs the case started, stopped last first
        self.output_files = []  # the output files of every start, whether its window came or not
        self.cleanups = []  # run after every program is stopped

    @property
    def fw(self):
        """The first instance started."""
        return self.instances[0]

    def start(self, desktop, name="show", find=True, settings=None):
        """Starts the program on a copy of the desktop (and the settings, x.SETTINGS by default);
        with find, its first module carries the marker, by which the desktop is found on screen."""
        self.note_output(name)
        fw = x.Flarewave(self.program, desktop, self.folder, name, settings)
        self.instances.append(fw)
        if find:
            fw.find_desktop(desktop.modules[0])
        return fw

    def launch(self, args, name, config):
        """Starts the program with these arguments and a settings folder, waiting for no window."""
        self.note_output(name)
        return self.own(x.launch(self.program, args, self.folder, name, config))

    def note_output(self, name):
        path = x.output_file(self.folder, name)
        if path not in self.output_files:
            self.output_files.append(path)

    def own(self, process):
        """A process the case started, to be stopped when it ends."""
        self.processes.append(process)
        return process

    def put_on_path(self, scripts):
        """Stand-in programs (name: shell script) in a folder put first on PATH."""
        tools = os.path.join(self.folder, "tools")
        os.makedirs(tools, exist_ok=True)
        for name, script in scripts.items():
            write_script(os.path.join(tools, name), script)
        os.environ["PATH"] = tools + os.pathsep + os.environ["PATH"]
        return tools

    def shot(self, label):
        """Keeps a screenshot when FW_E2E_SHOTS names a folder."""
        x.keep_picture("FW_E2E_SHOTS", f"{self.name}-{label}.png")

    def lost_display(self):
        """Whether the program found no X server on its display before any window showed."""
        return not self.instances and any("could not connect to display" in read(path) for path in self.output_files)

    def close(self, failed):
        for fw in self.instances:
            fw.stop()
        for process in reversed(self.processes):
            x.stop(process)
        for cleanup in self.cleanups:
            cleanup()
        if failed:
            for path in self.output_files:
                text = read(path).strip()
                if text:
                    print(f"--- output of {os.path.basename(path)}:\n{text}")
            print("files kept in", self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)


def read(path):
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read()


def write_script(path, script):
    """An executable shell script."""
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + script)
    os.chmod(path, 0o755)
    return path


def run(name, case, new_session, screen=None):
    """Runs the case on a new session and says how it went: 0 passed, 1 failed. With screen
    ("WxHxD"), on an X server of its own; a start whose server goes away under the program before
    its window shows is the machine's fault, not the case's, and is tried once more on a new server."""
    for attempt in (1, 2):
        retry, failed = False, True
        with (x.OwnDisplay(screen) if screen else contextlib.nullcontext()) as display:
            session = new_session()
            try:
                case(session)
                failed = False
            except Exception:
                if screen and attempt == 1 and session.lost_display():
                    alive = "alive" if display.server.poll() is None else "ended"
                    print(f"display {os.environ['DISPLAY']} lost before the window showed (server {alive}); "
                          "starting again")
                    retry = True
                else:
                    traceback.print_exc(file=sys.stdout)
                    path = os.path.join(tempfile.gettempdir(), f"{session.prefix}{name}-{os.getpid()}.png")
                    print("screenshot at the failure:", x.keep_screenshot(path))
                    # A message box or dialog in the way is the usual reason a key went nowhere.
                    titles = x.run("xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@",
                                   check=False).split("\n")
                    print("windows shown:", [t for t in titles if t.strip()])
            finally:
                session.close(failed and not retry)
        if not retry:
            break
    print(name, "FAILED" if failed else "passed")
    return 1 if failed else 0


def main(doc, cases, session_type=Session, screen=None):
    """PROGRAM CASE from the command line: the case run on a session_type(PROGRAM, CASE)."""
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(doc + "\nCases: " + ", ".join(cases))
        return 2
    program, name = sys.argv[1], sys.argv[2]
    return run(name, cases[name], lambda: session_type(program, name), screen)
