#!/usr/bin/env python3
"""A show run by flarewave-cli sends one universe through two output modules; OLA's daemon
receives it, and the channel values it reports are checked.

    ola_e2e.py PROGRAM_DIR artnet|sacn

Runs in a network namespace of its own (unshare --net), so no packet leaves this machine:
loopback for Art-Net, a veth pair for sACN's multicast. Needs root, olad, unshare, setpriv and
ip; without them it exits 77 (skipped).
"""

import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
OLA_PLUGINS = ["artnet", "dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx",
               "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet", "spi", "stageprofi",
               "uartdmx", "usbdmx", "usbserial", "dmx4linux", "nanoleaf"]
VETH_ADDRESS = "10.231.0.1"  # inside the namespace only
HTTP = "http://127.0.0.1:9090"

# Per protocol: the OLA universe the port is patched to, and the two modules' settings.
CASES = {
    "artnet": {"ola_universe": 1, "plugin": "artnet", "file": "out_artnet.dll",
               "settings": "target=127.0.0.1;net=0;subnet=0;universe=1;first={first};channels={channels};rate=40"},
    "sacn": {"ola_universe": 2, "plugin": "e131", "file": "out_sacn.dll",
             "settings": "target=;universe=2;priority=100;first={first};channels={channels};rate=40"},
}

# Levels from the demo modules: a step chaser that holds its first step at full (5119), scaled.
# A scaled level of p percent is (5119 p + 50) / 100; the channel gets its 1024-sample mean / 20.
SCALES = [100, 50, 20, 10]  # 255, 128, 51, 25
# Module A: channels 1..3 (input 2 unlinked, so channel 2 stays dark); module B: channels 300..301.
MODULE_A = {"first": 1, "channels": 3, "inputs": {1: 0, 3: 1}}   # input -> index into SCALES
MODULE_B = {"first": 300, "channels": 2, "inputs": {1: 2, 2: 3}}


def level_of(percent):
    value = min((5119 * percent + 50) // 100, 5119)
    return min(value // 20, 255)


def expected_levels():
    levels = {}
    for module in (MODULE_A, MODULE_B):
        for channel in range(module["first"], module["first"] + module["channels"]):
            levels[channel] = 0
        for pin, scale in module["inputs"].items():
            levels[module["first"] + pin - 1] = level_of(SCALES[scale])
    levels[200] = 0  # a channel neither module drives
    return levels


def desktop_text(case):
    """Four chasers, four scales, the two outputs: the text desktop format, CR LF lines."""
    lines = ["Flarewave|1.0", "10"]
    for k, percent in enumerate(SCALES):
        lines.append(f"in_steps.dll|{24 + 100 * k}|24|{101 + k}|||,||hold=1000000")
        lines.append(f"p_scale.dll|{24 + 100 * k}|150|{201 + k}|||,||percent={percent}")
    for n, module in enumerate((MODULE_A, MODULE_B)):
        settings = case["settings"].format(first=module["first"], channels=module["channels"])
        lines.append(f"{case['file']}|{500 + 100 * n}|24|{301 + n}|||,||{settings}")
    # Positions: chaser k at 2k, its scale at 2k+1, module A at 8, module B at 9.
    target_of = {}
    for n, module in enumerate((MODULE_A, MODULE_B)):
        for pin, scale in module["inputs"].items():
            target_of[scale] = (8 + n, pin)
    for k in range(len(SCALES)):
        lines += ["4", f"{2 * k + 1}|1", "", "", ""]
        lines += ["1", "{}|{}".format(*target_of[k])]
    lines += ["0", "0"]
    return "\r\n".join(lines) + "\r\n"


def missing_tools():
    if os.geteuid() != 0:
        return "not root"
    for tool in ("olad", "unshare", "setpriv", "ip"):
        if not shutil.which(tool):
            return f"{tool} is not installed"
    try:
        pwd.getpwnam("olad")
    except KeyError:
        return "no olad user"
    return None


def run(*command):
    subprocess.run(command, check=True)


def set_up_network():
    run("ip", "link", "set", "lo", "up")
    run("ip", "link", "add", "fwnet0", "type", "veth", "peer", "name", "fwnet1")
    run("ip", "addr", "add", VETH_ADDRESS + "/24", "dev", "fwnet0")
    run("ip", "link", "set", "fwnet0", "up")
    run("ip", "link", "set", "fwnet1", "up")
    run("ip", "route", "add", "224.0.0.0/4", "dev", "fwnet0")
    run("ip", "route", "add", "255.255.255.255", "dev", "fwnet0")


def write_ola_config(folder, case):
    for plugin in OLA_PLUGINS:
        with open(os.path.join(folder, f"ola-{plugin}.conf"), "w") as f:
            if plugin != case["plugin"]:
                f.write("enabled = false\n")
            elif plugin == "artnet":
                f.write("enabled = true\nip = 127.0.0.1\nuse_loopback = true\n")
            else:
                f.write(f"enabled = true\nip = {VETH_ADDRESS}\n")
    with open(os.path.join(folder, "ola-port.conf"), "w") as f:
        f.write("2-1-I-0 = 1\n11-1-I-0 = 2\n")
    user = pwd.getpwnam("olad")
    for name in os.listdir(folder):
        os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
    os.chown(folder, user.pw_uid, user.pw_gid)


def get_dmx(universe):
    with urllib.request.urlopen(f"{HTTP}/get_dmx?u={universe}", timeout=1) as answer:
        return json.loads(answer.read().decode())["dmx"]


def wait_for_olad(universe, olad, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if olad.poll() is not None:
            return False
        try:
            get_dmx(universe)
            return True
        except OSError:
            time.sleep(0.1)
    return False


def received(dmx, channel):
    return dmx[channel - 1] if channel <= len(dmx) else 0


def inside(program_dir, protocol):
    case = CASES[protocol]
    set_up_network()
    work = tempfile.mkdtemp(prefix="fw-ola-")
    os.chmod(work, 0o755)
    olad = None
    try:
        conf = os.path.join(work, "ola")
        os.mkdir(conf)
        write_ola_config(conf, case)
        log = open(os.path.join(work, "olad.log"), "w")
        olad = subprocess.Popen(["setpriv", "--reuid=olad", "--regid=nogroup", "--clear-groups", "olad", "-c", conf,
                                 "--no-register-with-dns-sd"], stdout=log, stderr=subprocess.STDOUT)
        universe = case["ola_universe"]
        if not wait_for_olad(universe, olad):
            print("olad did not answer; its log:\n" + open(os.path.join(work, "olad.log")).read())
            return 1

        desktop = os.path.join(work, "network.fwd")
        with open(desktop, "w", newline="") as f:
            f.write(desktop_text(case))
        env = dict(os.environ, FLAREWAVE_CONFIG_DIR=os.path.join(work, "config"))
        # Enough passes for a slow machine; stopped with Ctrl+C's signal once OLA has the levels.
        cli = subprocess.Popen([os.path.join(program_dir, "flarewave-cli"), "run", desktop, "--passes", "2000"],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        want = expected_levels()
        got = {}
        end = time.monotonic() + 20
        while time.monotonic() < end and cli.poll() is None:
            dmx = get_dmx(universe)
            got = {channel: received(dmx, channel) for channel in want}
            if got == want:
                break
            time.sleep(0.05)
        if cli.poll() is None:
            cli.send_signal(signal.SIGINT)
        output, _ = cli.communicate(timeout=20)
        print(f"flarewave-cli ({cli.returncode}): {output.strip()}")
        print(f"{protocol}: OLA universe {universe} wants {want}")
        print(f"{protocol}: OLA universe {universe} got   {got}")
        if cli.returncode != 0:
            return 1
        if got != want:
            print("olad's log:\n" + open(os.path.join(work, "olad.log")).read())
            return 1
        if protocol == "sacn" and not os.path.exists(os.path.join(work, "config", "sacn-cid")):
            print("the sender id was not stored in the settings folder")
            return 1
        return 0
    finally:
        stop(olad)
        shutil.rmtree(work, ignore_errors=True)


def stop(process):
    """Ends a daemon: politely, then for good after five seconds."""
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main_in_namespace(doc, cases, inside, script):
    """SCRIPT PROGRAM_DIR CASE: the case run by inside(PROGRAM_DIR, CASE) in a network namespace
    of its own; 77 (skipped) without what that needs."""
    if len(sys.argv) >= 4 and sys.argv[1] == "--inside":
        return inside(sys.argv[2], sys.argv[3])
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(doc)
        return 2
    why = missing_tools()
    if why:
        print(f"skipped: {why}")
        return SKIP
    return subprocess.call(["unshare", "--net", sys.executable, "-B", os.path.abspath(script), "--inside",
                            sys.argv[1], sys.argv[2]])


if __name__ == "__main__":
    sys.exit(main_in_namespace(__doc__, CASES, inside, __file__))
