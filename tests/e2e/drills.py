#!/usr/bin/env python3
"""Fault drills: a headless Kestrin against an engine, a disk or a stream that
misbehaves. Each drill states what must hold afterwards.

    drills.py --kestrin build/bin/kestrin --drill restarts [--keep]

Drills: restarts, stalled, backlog_drained, backlog_stuck, sigstop, fullfs,
baddatalen. Exit status: 0 passed, 1 failed, 77 skipped (sigstop without
Dire Wolf).
"""

import argparse
import os
import re
import resource
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

from e2e_test import CALLSIGN, SKIPPED  # noqa: E402
from e2e_test import digi_settings as scenario_settings  # noqa: E402

RECONNECT_S = 10      # the headless station's delay before it connects again
FROZEN_S = 80         # how long Dire Wolf is stopped in the sigstop drill


def digi_settings(port, **changes):
    return scenario_settings(**{"IPPort": str(port), "Buffer": "500", **changes})


def heard(n, text="flow"):
    """A raw frame the station repeats, with its own text."""
    return harness.agw_frame("K", b"QQ5JK", b"APRS",
                             harness.raw_ui_frame("QQ5JK>APRS,WIDE2-2:>%s %d" % (text, n)))


def repeated(engine, connection, text):
    marker = text.encode("latin-1")
    with engine.cond:
        return [d for c, k, _, d in engine.frames if c == connection and k == "K" and marker in d]


def system_queue(engine_port):
    """Bytes the system holds unsent on the station's connection to the
    engine (the tx_queue of /proc/net/tcp)."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if int(fields[2].split(":")[1], 16) == engine_port:
                return int(fields[4].split(":")[0], 16)
    return 0


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Drill:
    def __init__(self, binary, workdir):
        self.binary, self.workdir = binary, workdir
        self.store = os.path.join(workdir, "store")
        self.data = os.path.join(workdir, "data")
        self.problems = []
        self.notes = []
        self.station = None

    def check(self, ok, problem):
        if not ok:
            self.problems.append(problem)
        return ok

    def start(self, port, preexec_fn=None, **digi):
        harness.prepare_store(self.store, digi_settings(port, **digi), ("+*",),
                              position=("5130.00N", "00010.00W"))
        self.station = harness.Kestrin(self.binary, self.store, self.data, preexec_fn=preexec_fn)
        return self.station

    def stderr_lines(self, pattern):
        return [l for l in self.station.err.snapshot() if re.search(pattern, l)]

    def status_lines(self, text):
        return [l for l in self.station.out.snapshot() if l.startswith("[status] " + text)]

    def error_log(self):
        path = os.path.join(self.data, "LogError.Log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="latin-1") as f:
            return f.read()

    def stop_and_check_saved(self, expected_status=0):
        status = self.station.stop()
        self.check(status == expected_status, "Kestrin ended with status %r, expected %r" % (status, expected_status))
        saved = harness.read_ini(os.path.join(self.store, "Kestrin.ini")).get("digi", {})
        self.check(saved.get("callsign") == CALLSIGN and saved.get("buffer") == "500",
                   "store after the stop lacks its values: %r" % saved)
        return status

    def report(self, name):
        if self.station and self.station.proc.poll() is None:
            self.station.stop()
        if self.problems:
            if self.station:
                print("--- Kestrin standard error:\n" + "\n".join(self.station.err.snapshot()))
                print("--- Kestrin status lines:\n" + "\n".join(
                    l for l in self.station.out.snapshot() if l.startswith("[status]")))
        for n in self.notes:
            print(n)
        return self.problems


class Flow:
    """Frames sent to whichever connection the engine has, one every `gap` s."""

    def __init__(self, engine, gap=0.05):
        self.engine, self.gap, self.count = engine, gap, 0
        self.stopping = threading.Event()
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while not self.stopping.is_set():
            if self.engine.send(heard(self.count)):
                self.count += 1
            self.stopping.wait(self.gap)

    def stop(self):
        self.stopping.set()


def drill_restarts(d):
    """The engine killed and restarted 5 times while frames flow: reconnected
    every time, beaconing again, repeating again, the store intact after a
    normal stop, and the same process throughout."""
    engine = harness.FakeEngine()
    d.start(engine.port)
    flow = Flow(engine)
    try:
        for connection in range(1, 7):
            engine.wait(lambda e: e.set_up(connection), 30, "the set-up of connection %d" % connection)
            beacons = repeated(engine, connection, "{{P51.30.00N") + repeated(engine, connection, "{{CDIGIS")
            d.check(len(beacons) == 2, "connection %d: %d beacons, expected 2" % (connection, len(beacons)))
            engine.wait(lambda e: len(repeated(e, connection, "flow")) >= 20, 10,
                        "20 repeats on connection %d" % connection)
            if connection <= 5:
                engine.kill()
                time.sleep(1)
                engine.listen()
        d.check(d.station.proc.poll() is None, "Kestrin ended during the restarts")
    finally:
        flow.stop()
    d.stop_and_check_saved()
    d.check(engine.kinds(6).endswith("x"), "no unregister on the last connection: %r" % engine.kinds(6)[-5:])
    log = d.error_log()
    d.check(log.count("closed the connection; connecting again") == 5 and log.count(" is connected again, after ") == 5,
            "each loss and each recovery is not logged once:\n" + log)
    d.check(log.count("Error N\xb0") == 5, "run-time failures beside the losses were logged:\n" + log)
    d.notes.append("restarts: 5 kills, 6 connections, %d frames sent, %d repeated"
                   % (flow.count, sum(len(repeated(engine, c, "flow")) for c in range(1, 7))))
    engine.close()


def drill_stalled(d):
    """An engine that stops reading: memory stays bounded, the connection is
    dropped once and set up again, and repeats flow again once it reads."""
    engine = harness.FakeEngine()
    station = d.start(engine.port)
    engine.wait(lambda e: e.set_up(1), 30, "the set-up")
    time.sleep(0.5)
    baseline = peak = rss_kb(station.proc.pid)
    engine.reading.clear()
    sent = 0
    began = time.monotonic()
    while not d.stderr_lines("has stopped reading") and time.monotonic() - began < 60:
        batch = b"".join(heard(n, "stall") for n in range(sent, sent + 500))
        sent += 500
        engine.send(batch)
        peak = max(peak, rss_kb(station.proc.pid))
    detected = time.monotonic() - began
    d.check(d.stderr_lines("has stopped reading"), "no message about the engine that stopped reading")
    engine.reading.set()
    engine.wait(lambda e: e.set_up(2), RECONNECT_S + 20, "the set-up of connection 2")
    engine.send(heard(0, "after the stall"))
    engine.wait(lambda e: repeated(e, 2, "after the stall"), 10, "a repeat on connection 2")

    growth = (peak - baseline) / 1024
    d.check(growth < 64, "memory grew by %.1f MB while the engine did not read" % growth)
    d.check(len(d.stderr_lines("has stopped reading")) == 1, "the drop was told more than once")
    d.check(d.error_log().count("stopped reading") == 1, "error log:\n" + d.error_log())
    d.stop_and_check_saved()
    d.notes.append("stalled: dropped after %.1f s and %d frames heard; memory %.1f MB -> peak %.1f MB"
                   % (detected, sent, baseline / 1024, peak / 1024))
    engine.close()


def backlog(d, resume):
    """SIGTERM with a backlog: either everything, the "x" last, reaches the
    engine and the status is 0, or the unsent count is reported and the status
    is 5."""
    engine = harness.FakeEngine()
    station = d.start(engine.port)
    engine.wait(lambda e: e.set_up(1), 30, "the set-up")
    engine.reading.clear()
    # Fill the system's buffers until they take no more, then queue about
    # 150 kB in the station itself, well under its limit.
    count, held, extra = 0, -1, None
    while extra is None or count < extra:
        engine.send(b"".join(heard(n, "backlog") for n in range(count, count + 500)))
        count += 500
        shown = lambda lines: sum(1 for l in lines if l.startswith("[out]") and "WIDE2-1" in l) >= count
        station.out.wait(shown, 30, "Kestrin to repeat every frame of the backlog")
        time.sleep(0.05)
        now = system_queue(engine.port)
        if extra is None and now == held:
            extra = count + 2000
        held = now
    began = time.monotonic()
    station.proc.send_signal(signal.SIGTERM)
    if resume:
        time.sleep(1)
        engine.reading.set()
    status = station.wait(15)
    took = time.monotonic() - began
    engine.reading.set()
    time.sleep(1)  # what the system still held reaches the engine
    kinds = engine.kinds(1)
    unsent = d.stderr_lines(r"Stopped with \d+ bytes not sent")
    d.check(took < 5, "the stop took %.1f s" % took)
    if status == 0:
        d.check(kinds.endswith("x") and kinds.count("K") == count + 2 and not unsent,
                "status 0 but the engine got %d repeats, ending %r" % (kinds.count("K") - 2, kinds[-3:]))
    else:
        d.check(status == 5 and unsent and "x" not in kinds,
                "status %r, unsent report %r, unregister received: %r" % (status, unsent, "x" in kinds))
        d.check(re.search(r"Stopped with \d+ bytes not sent", d.error_log()), "no unsent count in the error log")
    if resume:
        d.check(status == 0, "the engine read again within the wait, yet the status is %r" % status)
    d.notes.append("backlog (%s): status %r after %.2f s, %d of %d repeats received%s"
                   % ("engine reads again after 1 s" if resume else "engine never reads", status, took,
                      kinds.count("K") - 2, count, ", " + unsent[0] if unsent else ""))
    engine.close()


def drill_backlog_drained(d):
    backlog(d, resume=True)


def drill_backlog_stuck(d):
    backlog(d, resume=False)


def drill_sigstop(d):
    """Dire Wolf stopped with SIGSTOP for 80 s: detected, connected again after
    SIGCONT, and repeating again."""
    engine_dir = os.path.join(d.workdir, "engine")
    os.makedirs(engine_dir)
    dw = harness.DireWolf(engine_dir)
    try:
        dw.start()
        station = d.start(dw.port)
        answered = lambda l: l.startswith("[status] AGW Version ") and l != "[status] AGW Version "
        station.out.wait(lambda ls: any(answered(l) for l in ls), 30, "the set-up")
        time.sleep(2)
        stopped = time.monotonic()
        os.kill(dw.proc.pid, signal.SIGSTOP)
        try:
            station.out.wait(lambda ls: any(l == "[status] AGW not answering - reconnecting" for l in ls),
                             FROZEN_S, "the frozen engine to be noticed")
            noticed = time.monotonic() - stopped
            time.sleep(max(0.0, FROZEN_S - (time.monotonic() - stopped)))
        finally:
            os.kill(dw.proc.pid, signal.SIGCONT)
        resumed = time.monotonic()
        versions = lambda ls: sum(1 for l in ls if l.startswith("[status] AGW Version ")) >= 2
        station.out.wait(versions, 40, "a new set-up after SIGCONT")
        set_up = time.monotonic() - resumed
        time.sleep(2)  # Dire Wolf looks at a new client's commands within a second or so
        marker = ">after the freeze "
        repeats = lambda ls: [l for l in ls if l.startswith("[0L] QQ5JK>APRS,WIDE2-1:" + marker)]
        for attempt in range(4):
            played = time.monotonic()
            dw.play(b"".join(harness.frame_audio(["QQ5JK>APRS,WIDE2-2:%s%d" % (marker, attempt)], engine_dir)))
            try:
                dw.out.wait(repeats, 10, "the repeat")  # a late repeat of an earlier attempt counts too
                repeated_after = time.monotonic() - played
                break
            except harness.HarnessError:
                continue
        else:
            repeated_after = None
            # Which link of the chain broke: Dire Wolf's decoding, its raw frames to Kestrin, or the repeat.
            d.check(False, "nothing repeated after SIGCONT: Dire Wolf heard %d of %d frames, Kestrin showed %d; "
                    "Dire Wolf %s" % (sum(1 for f in dw.received() if marker in f), attempt + 1,
                                      sum(1 for l in station.out.snapshot() if l.startswith("[in]") and marker in l),
                                      "is running" if dw.proc.poll() is None else "has ended"))
        d.check("did not answer a version request" in d.error_log(), "no report of the frozen engine")
        d.stop_and_check_saved()
        if repeated_after is not None:
            d.notes.append("sigstop: frozen engine noticed after %.1f s; after SIGCONT set up again in %.1f s, "
                           "repeating %.1f s after frame %d was played" % (noticed, set_up, repeated_after, attempt))
    finally:
        dw.stop()


def drill_fullfs(d):
    """A data folder on a full file system (a small tmpfs, or a file-size
    limit where mounting is not allowed): told once on standard error, no
    torn record in the daily log, the store saved."""
    os.makedirs(d.data)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", d.data],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    limit = 64 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    engine = harness.FakeEngine()
    try:
        station = d.start(engine.port, preexec_fn=None if mounted else limited, Log="True")
        engine.wait(lambda e: e.set_up(1), 30, "the set-up")
        count = 300  # 300 records of 532 bytes: more than the disk holds
        engine.send(b"".join(heard(n, "logged") for n in range(count)))
        shown = lambda lines: sum(1 for l in lines if l.startswith("[out]") and "WIDE2-1" in l) >= count
        station.out.wait(shown, 30, "Kestrin to handle every frame")
        d.stop_and_check_saved()
        told = d.stderr_lines("The daily log .* cannot be written")
        d.check(len(told) == 1, "the full disk was told %d times" % len(told))
        logs = [f for f in os.listdir(d.data) if re.fullmatch(r"\d{8}\.txt", f)]
        with open(os.path.join(d.data, logs[0]), "rb") as f:
            log = f.read()
        lines = log.split(b"\r\n")
        d.check(lines[-1] == b"" and all(len(l) == 264 for l in lines[:-1]) and len(lines) % 2 == 1,
                "torn record: the daily log has %d bytes" % len(log))
        d.notes.append("fullfs (%s): %d whole records kept, %s"
                       % ("64 kB tmpfs" if mounted else "ulimit -f 64 kB", len(log) // 532,
                          told[0] if told else "nothing told"))
    finally:
        engine.close()
        if mounted:
            subprocess.run(["umount", d.data])


def drill_baddatalen(d):
    """A stream with a DataLen above 65535: the frame before it is repeated,
    the connection is reset, and the next frames are repeated."""
    engine = harness.FakeEngine()
    station = d.start(engine.port)
    engine.wait(lambda e: e.set_up(1), 30, "the set-up")
    bad = bytearray(harness.agw_frame("K"))
    bad[28:32] = (70000).to_bytes(4, "little")
    engine.send(heard(1, "before") + bytes(bad) + heard(2, "swallowed"))
    engine.wait(lambda e: e.set_up(2), RECONNECT_S + 20, "the set-up of connection 2")
    engine.send(heard(3, "after"))
    engine.wait(lambda e: repeated(e, 2, "after 3"), 10, "a repeat on connection 2")
    d.check(repeated(engine, 1, "before 1"), "the frame before the fault was not repeated")
    d.check(not repeated(engine, 1, "swallowed") and not repeated(engine, 2, "swallowed"),
            "the frame after the fault was handled")
    d.check(d.status_lines("AGW stream out of step - reconnecting"), "no status text for the reset")
    d.check("more than 65535" in d.error_log(), "no report of the bad DataLen")
    d.stop_and_check_saved()
    engine.close()


DRILLS = {name[len("drill_"):]: f for name, f in globals().items() if name.startswith("drill_")}
NEEDS_DIRE_WOLF = {"sigstop"}  # the others play a scripted engine


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True, help="the kestrin executable")
    parser.add_argument("--drill", required=True, choices=sorted(DRILLS))
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    if args.drill in NEEDS_DIRE_WOLF and not harness.tools_present():
        print("direwolf or gen_packets not installed: skipped")
        return SKIPPED

    def drill(workdir):
        d = Drill(os.path.abspath(args.kestrin), workdir)
        try:
            DRILLS[args.drill](d)
        except harness.HarnessError as e:
            d.problems.append(str(e))
        return d.report(args.drill)
    return harness.run_in_workdir("drill " + args.drill, args.keep, drill)


if __name__ == "__main__":
    sys.exit(main())
