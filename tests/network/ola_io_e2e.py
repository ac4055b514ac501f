#!/usr/bin/env python3
"""Flarewave and OLA's daemon both ways, each show run by flarewave-cli:

    ola_io_e2e.py PROGRAM_DIR out|in|ola_in

out: a show drives an OLA universe through out_ola.dll; the daemon is stopped and started again
     during the run and the levels come back; the show keeps its pace meanwhile.
in:  OLA sends a universe as Art-Net and as sACN (its e131 plugin, priority 100); a second sACN
     source of the test's own sends the same universe at another priority, and junk datagrams
     arrive too. in_artnet.dll and in_sacn.dll feed out_ola.dll, whose OLA universe the test reads:
     the levels arrive, the sACN merge follows the priorities, and the show keeps its pace.
ola_in: the test sets an OLA universe through OLA's HTTP API; in_ola.dll takes it from the daemon
     and feeds out_ola.dll, which drives another universe that the test reads; the daemon is
     stopped and started again during the run, and new levels come through again.

Runs in a network namespace of its own, as ola_e2e.py does (root, olad, unshare, setpriv, ip;
otherwise it exits 77, skipped).
"""

import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import shutil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ola_e2e  # noqa: E402  the namespace, olad's configuration and its HTTP API

SKIP = ola_e2e.SKIP
OUT_UNIVERSE = 5          # what out_ola.dll drives
ARTNET_UNIVERSE = 1       # OLA universe patched to an Art-Net output port: Art-Net 0:0:1
SACN_UNIVERSE = 2         # OLA universe patched to an E1.31 output port: sACN universe 2
IN_UNIVERSE = 7           # what in_ola.dll takes: no port of OLA's, only the test's set_dmx
PASS_MS = 10


def write_ola_config(folder, artnet_ip, e131_ip, patch):
    for plugin in ola_e2e.OLA_PLUGINS:
        with open(os.path.join(folder, f"ola-{plugin}.conf"), "w") as f:
            if plugin == "artnet" and artnet_ip:  # to all, there being no node that answers polls
                f.write(f"enabled = true\nip = {artnet_ip}\nalways_broadcast = true\nuse_limited_broadcast = true\n")
            elif plugin == "e131" and e131_ip:
                f.write(f"enabled = true\nip = {e131_ip}\n")
            elif plugin == "dummy":  # its output port holds the universe out_ola.dll drives
                f.write("enabled = true\n")
            else:
                f.write("enabled = false\n")
    with open(os.path.join(folder, "ola-port.conf"), "w") as f:
        f.write(patch)
    user = ola_e2e.pwd.getpwnam("olad")
    for name in os.listdir(folder):
        os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)
    os.chown(folder, user.pw_uid, user.pw_gid)


class Olad:
    def __init__(self, work, conf):
        self.work, self.conf, self.process = work, conf, None

    def start(self, universe):
        log = open(os.path.join(self.work, "olad.log"), "a")
        self.process = subprocess.Popen(["setpriv", "--reuid=olad", "--regid=nogroup", "--clear-groups", "olad",
                                         "-c", self.conf, "--no-register-with-dns-sd"],
                                        stdout=log, stderr=subprocess.STDOUT)
        return ola_e2e.wait_for_olad(universe, self.process)

    def stop(self):
        ola_e2e.stop(self.process)

    def log(self):
        return open(os.path.join(self.work, "olad.log")).read()


def set_dmx(universe, levels):
    data = ",".join(str(v) for v in levels).encode()
    body = f"u={universe}&d=".encode() + data
    request = ola_e2e.urllib.request.Request(f"{ola_e2e.HTTP}/set_dmx", data=body, method="POST")
    with ola_e2e.urllib.request.urlopen(request, timeout=1) as answer:
        answer.read()


def wait_levels(universe, want, seconds):
    got = {}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            dmx = ola_e2e.get_dmx(universe)
            got = {channel: ola_e2e.received(dmx, channel) for channel in want}
        except OSError:
            got = {}
        if got == want:
            return True, got
        time.sleep(0.05)
    return False, got


class Cli:
    """flarewave-cli run of a desktop, its passes counted from its own report at the end."""

    def __init__(self, program_dir, work, text):
        path = os.path.join(work, "show.fwd")
        with open(path, "w", newline="") as f:
            f.write(text)
        env = dict(os.environ, FLAREWAVE_CONFIG_DIR=os.path.join(work, "config"))
        self.started = time.monotonic()
        self.process = subprocess.Popen([os.path.join(program_dir, "flarewave-cli"), "run", path,
                                         "--passes", "100000"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)

    def finish(self):
        seconds = time.monotonic() - self.started
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        output, _ = self.process.communicate(timeout=20)
        return self.process.returncode, output, seconds


def passes_of(output):
    found = re.search(r"(\d+) passes", output)
    return int(found.group(1)) if found else None


def kept_pace(output, seconds):
    """At least 80 % of the passes the interval allows, when the cli says how many it ran."""
    passes = passes_of(output)
    if passes is None:
        return True, "the cli does not count its passes"
    allowed = seconds * 1000 / PASS_MS
    return passes >= 0.8 * allowed, f"{passes} passes in {seconds:.1f} s (the interval allows {allowed:.0f})"


def start_olad(work, patch, universe, artnet_ip=None, e131_ip=None):
    """olad on a configuration of the test's own; None, with its log shown, when it does not answer."""
    conf = os.path.join(work, "ola")
    os.mkdir(conf)
    write_ola_config(conf, artnet_ip, e131_ip, patch)
    olad = Olad(work, conf)
    if olad.start(universe):
        return olad
    print("olad did not answer; its log:\n" + olad.log())
    olad.stop()
    return None


def failed(cli, olad):
    """Ends the show that did not get its levels through, with what the cli and olad said."""
    print("flarewave-cli: %s %s" % cli.finish()[:2])
    print("olad's log:\n" + olad.log())
    return 1


def restarted(olad, cli):
    """Stops the daemon for two seconds, in which the show must go on, and starts it again."""
    olad.stop()
    time.sleep(2)
    if cli.process.poll() is not None:
        print("flarewave-cli ended while the daemon was away:", cli.finish()[1])
        return False
    if not olad.start(OUT_UNIVERSE):
        print("olad did not come back; its log:\n" + olad.log())
        return False
    return True


def finished(cli, ok):
    """Ends the show: 0 when the levels were right, the cli ended well and kept its pace."""
    code, output, seconds = cli.finish()
    print(f"flarewave-cli ({code}): {output.strip()}")
    pace, why = kept_pace(output, seconds)
    print("pace:", why)
    return 0 if ok and code == 0 and pace else 1


def level_of(percent):
    return min(min((5119 * percent + 50) // 100, 5119) // 20, 255)


def case_out(program_dir, work):
    olad = start_olad(work, f"1-1-O-0 = {OUT_UNIVERSE}\n", OUT_UNIVERSE)
    if not olad:
        return 1
    try:
        percents = (100, 50, 20)
        output = 2 * len(percents)
        modules = []
        for k, percent in enumerate(percents):
            modules += [(f"in_steps.dll|{24 + 100 * k}|24|{101 + 2 * k}|||,||hold=1000000", 4, {1: (2 * k + 1, 1)}),
                        (f"p_scale.dll|{24 + 100 * k}|150|{102 + 2 * k}|||,||percent={percent}", 1,
                         {1: (output, k + 1)})]
        modules.append((f"out_ola.dll|400|24|200|||,||universe={OUT_UNIVERSE};first=10;channels=4;rate=40", 0, {}))
        text = desktop_text(modules)
        cli = Cli(program_dir, work, text)
        want = {10: level_of(100), 11: level_of(50), 12: level_of(20), 13: 0}
        ok, got = wait_levels(OUT_UNIVERSE, want, 20)
        print(f"out: OLA universe {OUT_UNIVERSE} wants {want}, got {got}")
        if not ok:
            return failed(cli, olad)
        if not restarted(olad, cli):
            return 1
        ok, got = wait_levels(OUT_UNIVERSE, want, 20)
        print(f"out: after the daemon came back, got {got}")
        return finished(cli, ok)
    finally:
        olad.stop()


def desktop_text(modules):
    """The text desktop format: (line, output count, {output: (target index, input)}) per module,
    indexes counted from 0, CR LF lines."""
    lines = ["Flarewave|1.0", str(len(modules))] + [line for line, _, _ in modules]
    for _, outputs, links in modules:
        lines.append(str(outputs))
        lines += [f"{links[o][0]}|{links[o][1]}" if o in links else "" for o in range(1, outputs + 1)]
    return "\r\n".join(lines) + "\r\n"


def sacn_packet(universe, priority, level, cid_byte, name=b"Test desk"):
    """An E1.31 data packet of 512 slots at one level, built here as a console would."""
    slots = bytes([level]) * 512
    dmp = struct.pack("!HBBHHH", 0x7000 | (10 + 1 + 512), 0x02, 0xA1, 0, 1, 513) + b"\x00" + slots
    framing = struct.pack("!HI", 0x7000 | (77 + len(dmp)), 0x00000002) + name.ljust(64, b"\x00") + \
        struct.pack("!BHBBH", priority, 0, 0, 0, universe) + dmp
    root = struct.pack("!HH12sHI", 0x0010, 0, b"ASC-E1.17\x00\x00\x00", 0x7000 | (22 + len(framing)), 4) + \
        bytes([cid_byte]) * 16 + framing
    return root


def case_in(program_dir, work):
    # Universe 1 goes out as Art-Net 0:0:1 on the veth, universe 2 as sACN universe 2.
    olad = start_olad(work, f"2-1-O-0 = 1\n11-1-O-0 = 2\n1-1-O-0 = {OUT_UNIVERSE}\n", ARTNET_UNIVERSE,
                      ola_e2e.VETH_ADDRESS, ola_e2e.VETH_ADDRESS)
    if not olad:
        return 1
    try:
        modules = [
            ("in_artnet.dll|24|24|101|||,||net=0;subnet=0;universe=1;first=1;channels=2", 64, {1: (2, 1), 2: (2, 2)}),
            ("in_sacn.dll|24|200|102|||,||universe=2;first=1;channels=2", 64, {1: (2, 3), 2: (2, 4)}),
            (f"out_ola.dll|400|24|103|||,||universe={OUT_UNIVERSE};first=1;channels=4;rate=40", 0, {}),
        ]
        cli = Cli(program_dir, work, desktop_text(modules))
        # OLA sends on a change: sent again until the show listens.
        end = time.monotonic() + 20
        ok = False
        while not ok and time.monotonic() < end:
            set_dmx(ARTNET_UNIVERSE, [200, 40])
            set_dmx(SACN_UNIVERSE, [90, 10])
            ok, got = wait_levels(OUT_UNIVERSE, {1: 200, 2: 40, 3: 90, 4: 10}, 0.2)
        print(f"in: Art-Net and sACN from OLA reach the show: {got}")
        if not ok:
            print("flarewave-cli: %s %s" % cli.finish()[:2])
            print("OLA universes:", [ola_e2e.get_dmx(u)[:4] for u in (ARTNET_UNIVERSE, SACN_UNIVERSE)])
            print("olad's log:\n" + olad.log())
            return 1
        # A second sACN source: at a higher priority it takes the universe over, at the same it
        # merges highest level first, and junk in between changes nothing.
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(ola_e2e.VETH_ADDRESS))
        group = ("239.255.0.2", 5568)
        checks = [(150, 30, {3: 30, 4: 30}), (100, 50, {3: 90, 4: 50})]
        for priority, level, want in checks:
            end = time.monotonic() + 10
            ok = False
            while time.monotonic() < end and not ok:
                sender.sendto(sacn_packet(SACN_UNIVERSE, priority, level, 0x77), group)
                for junk in (b"\x00\x10\x00\x00ASC-E1.17", b"Art-Net\x00\x00\x50", os.urandom(700)):
                    sender.sendto(junk, group)
                ok, got = wait_levels(OUT_UNIVERSE, want, 0.1)
            print(f"in: a second source at priority {priority}, level {level}: wants {want}, got {got}")
            if not ok:
                cli.finish()
                return 1
        # Two seconds of junk as fast as the test can send it: the pass keeps its pace.
        junk = [b"Art-Net\x00\x00\x50\x00\x0e", b"\x00\x10\x00\x00ASC-E1.17\x00\x00\x00", os.urandom(1400), b""]
        flood = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sent = 0
        end = time.monotonic() + 2
        while time.monotonic() < end:
            for port in (6454, 5568):
                flood.sendto(junk[sent % len(junk)], ("127.0.0.1", port))
                sent += 1
            if sent % 2000 == 0:  # the second source goes on meanwhile
                sender.sendto(sacn_packet(SACN_UNIVERSE, 100, 50, 0x77), group)
        ok, got = wait_levels(OUT_UNIVERSE, {1: 200, 2: 40, 3: 90, 4: 50}, 2)
        print(f"in: after {sent} junk datagrams the levels are {got}")
        return finished(cli, ok)
    finally:
        olad.stop()


def set_until(universe, levels, want, seconds=20):
    """Sets the universe again and again until OUT_UNIVERSE shows what the show made of it (the
    daemon sends its clients a change only, and the show may not have registered yet)."""
    end = time.monotonic() + seconds
    ok, got = False, {}
    while not ok and time.monotonic() < end:
        try:
            set_dmx(universe, levels)
        except OSError:
            pass
        ok, got = wait_levels(OUT_UNIVERSE, want, 0.2)
    return ok, got


def case_ola_in(program_dir, work):
    olad = start_olad(work, f"1-1-O-0 = {OUT_UNIVERSE}\n", OUT_UNIVERSE)
    if not olad:
        return 1
    try:
        modules = [
            (f"in_ola.dll|24|24|101|||,||universe={IN_UNIVERSE};first=2;channels=3", 64,
             {1: (1, 1), 2: (1, 2), 3: (1, 3)}),
            (f"out_ola.dll|400|24|102|||,||universe={OUT_UNIVERSE};first=20;channels=3;rate=40", 0, {}),
        ]
        cli = Cli(program_dir, work, desktop_text(modules))
        # Channels 2..4 of the universe set reach channels 20..22 of the one read.
        ok, got = set_until(IN_UNIVERSE, [7, 200, 40, 255], {20: 200, 21: 40, 22: 255})
        print(f"ola_in: OLA universe {IN_UNIVERSE} reaches universe {OUT_UNIVERSE} through the show: {got}")
        if not ok:
            return failed(cli, olad)
        if not restarted(olad, cli):
            return 1
        ok, got = set_until(IN_UNIVERSE, [0, 10, 90, 128], {20: 10, 21: 90, 22: 128})
        print(f"ola_in: after the daemon came back, new levels arrive: {got}")
        return finished(cli, ok)
    finally:
        olad.stop()


CASES = {"out": case_out, "in": case_in, "ola_in": case_ola_in}


def inside(program_dir, case):
    ola_e2e.set_up_network()
    work = tempfile.mkdtemp(prefix="fw-ola-io-")
    os.chmod(work, 0o755)
    try:
        return CASES[case](program_dir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(ola_e2e.main_in_namespace(__doc__, CASES, inside, __file__))
