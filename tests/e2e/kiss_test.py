#!/usr/bin/env python3
"""Kestrin on a KISS TNC: Dire Wolf's KISS TCP port, and a serial line.

tcp: the audio scenarios (WIDE2-2, TRACE, a direct call, a duplicate, a rule
refusal) run over AGW and over KISS TCP against one Dire Wolf; its printed
transmissions must be the same, and those each scenario expects. The time from
Dire Wolf printing a frame heard to printing its repeat is measured on both.

pty: a pseudo terminal (socat) in front of Dire Wolf's KISS port stands for a
USB TNC. It is unplugged and plugged back in: the loss is reported once, and
the frames after the return are repeated.

    kiss_test.py --kestrin build/bin/kestrin --mode tcp|pty [--keep]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402

SCENARIOS = ["wide", "trace", "digifrom", "dupe", "filters"]


class Run:
    """One Dire Wolf with its AGW and KISS ports, and the time of each line it prints."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.kiss_port = harness.free_port()
        self.dw = harness.DireWolf(os.path.join(workdir, "engine"),
                                   config_extra="KISSPORT %d\n" % self.kiss_port)
        os.makedirs(self.dw.workdir)
        self.stamps = []
        log = self.dw._log
        self.dw._log = lambda line: (self.stamps.append((time.monotonic(), line)), log(line))
        self.dw.start()

    def station(self, scenario, name, **keys):
        store, data = (os.path.join(self.workdir, name, d) for d in ("store", "data"))
        harness.prepare_store(store, dict(scenario.digi, **keys), scenario.rules, scenario.digi_from,
                              scenario.position)
        return harness.Kestrin(self.binary, store, data), data

    def latencies(self, since, transmitted):
        """Seconds from each frame heard to its repeat, in Dire Wolf's own output."""
        heard = {}
        result = []
        for stamp, line in self.stamps[since:]:
            m = harness.RECEIVED_RE.match(line)
            if m:
                heard.setdefault(m.group(1).split(":", 1)[-1], stamp)
            elif line in transmitted:
                info = line.split(":", 1)[-1]
                if info in heard:
                    result.append(stamp - heard.pop(info))
        return result


def wait_status(station, text, timeout=20):
    station.out.wait(lambda ls: any(l.startswith("[status] " + text) for l in ls), timeout,
                     "Kestrin's status %r" % text)


def play(run, scenario, station, ready):
    """Plays the scenario's frames once the station is ready; returns Dire Wolf's transmissions."""
    wait_status(station, ready)
    before = len(run.dw.transmitted())
    since = len(run.stamps)
    frames = [c.frame for c in scenario.cases]
    run.dw.play(b"".join(harness.frame_audio(frames, run.dw.workdir)))
    want = len([c for c in scenario.cases if c.sent])

    def handled(lines):
        records = station.records(lines)
        return len(records) >= len(frames) and len(records[len(frames) - 1]["lines"]) >= 2
    station.out.wait(handled, 20, "Kestrin's status lines for every frame")
    run.dw.out.wait(lambda ls: len(run.dw.transmitted(ls)) - before >= want, 15, "%d repeats" % want)
    status = station.stop()
    transmitted = run.dw.transmitted()[before:]
    return status, transmitted, run.latencies(since, transmitted)


def failures_logged(data_dir, allowed=()):
    path = os.path.join(data_dir, "LogError.Log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="latin-1") as f:
        logged = f.read()
    return [l for l in logged.splitlines() if "Error N\xb0" in l and not any(a in l for a in allowed)]


def run_tcp(run):
    problems = []
    measured = {"AGW": [], "KISS": []}
    for name in SCENARIOS:
        scenario = next(s for s in e2e_test.SCENARIOS if s.name == name)
        outputs = {}
        for interface, keys, ready in (
                ("AGW", {"IPPort": str(run.dw.port)}, "AGW Version"),
                ("KISS", {"IPPort": str(run.kiss_port), "Interface": "KISS-TCP"}, "KISS")):
            station, data = run.station(scenario, "%s-%s" % (name, interface), **keys)
            try:
                status, transmitted, latencies = play(run, scenario, station, ready)
            except harness.HarnessError as e:
                problems.append("%s over %s: %s" % (name, interface, e))
                station.stop()
                print("--- Kestrin standard error:\n" + "\n".join(station.err.snapshot()))
                continue
            if status != 0:
                problems.append("%s over %s: status %r" % (name, interface, status))
            problems += ["%s over %s: %s" % (name, interface, p)
                         for p in e2e_test.check_records(scenario, station.records())]
            problems += ["%s over %s: %s" % (name, interface, p)
                         for p in e2e_test.check_transmitted(scenario, transmitted)]
            problems += ["%s over %s logged %s" % (name, interface, l) for l in failures_logged(data)]
            outputs[interface] = transmitted
            measured[interface] += latencies
        if len(outputs) == 2 and sorted(outputs["AGW"]) != sorted(outputs["KISS"]):
            problems.append("%s: over AGW %r, over KISS %r" % (name, outputs["AGW"], outputs["KISS"]))
    for interface, values in measured.items():
        if values:
            print("%s: heard to repeat, %d frames: median %.3f s, min %.3f s, max %.3f s" % (
                interface, len(values), statistics.median(values), min(values), max(values)))
    return problems


def socat(run, device):
    return subprocess.Popen(["socat", "PTY,link=%s,raw,echo=0" % device,
                             "TCP:127.0.0.1:%d" % run.kiss_port], stderr=subprocess.DEVNULL)


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > end:
            raise harness.HarnessError("timed out waiting for " + what)
        time.sleep(0.05)


def run_pty(run):
    problems = []
    device = os.path.join(run.workdir, "ttyKISS")
    bridge = socat(run, device)
    wait_for(lambda: os.path.exists(device), 5, "the pseudo terminal")
    scenario = e2e_test.Scenario("pty", cases=[
        e2e_test.repeated("QQ5JK>APRS,WIDE2-2:>Before the unplug", "[0L] QQ5JK>APRS,WIDE2-1:>Before the unplug"),
    ])
    after = e2e_test.Scenario("pty", cases=[
        e2e_test.repeated("QQ5JK>APRS,WIDE2-2:>After the return", "[0L] QQ5JK>APRS,WIDE2-1:>After the return"),
    ])
    station, data = run.station(scenario, "pty", Interface="KISS-Serial", SerialDevice=device,
                                SerialBaud="9600")
    try:
        wait_status(station, "Connected to KISS TNC on " + device)
        wait_status(station, "KISS")
        before = len(run.dw.transmitted())
        run.dw.play(b"".join(harness.frame_audio([scenario.cases[0].frame], run.dw.workdir)))
        run.dw.out.wait(lambda ls: len(run.dw.transmitted(ls)) > before, 15, "the repeat before the unplug")

        bridge.terminate()  # the TNC unplugged
        bridge.wait()
        wait_status(station, "Not Connected to KISS TNC")
        bridge = socat(run, device)  # and plugged back in, past one retry
        station.out.wait(lambda ls: sum(1 for l in ls if l.startswith("[status] Connected to KISS TNC")) >= 2,
                         25, "the connection after the return")
        before = len(run.dw.transmitted())
        run.dw.play(b"".join(harness.frame_audio([after.cases[0].frame], run.dw.workdir)))
        run.dw.out.wait(lambda ls: len(run.dw.transmitted(ls)) > before, 15, "the repeat after the return")
        transmitted = run.dw.transmitted()
        for case in scenario.cases + after.cases:
            if transmitted.count(case.sent) != 1:
                problems.append("transmitted %d times: %s" % (transmitted.count(case.sent), case.sent))
        status = station.stop()
        if status != 0:
            problems.append("status %r" % status)
        # Each attempt names the TNC too; the unplug is told apart from them.
        told = [l for l in station.err.snapshot() if "KISS TNC on" in l and not l.startswith("Connecting to ")]
        if len(told) != 1:
            problems.append("the unplug was told %d times on standard error: %r" % (len(told), told))
        logged = failures_logged(data)
        if len(logged) != 1 or "The link to the KISS TNC on" not in logged[0]:
            problems.append("the unplug is not logged once: %r" % logged)
    except harness.HarnessError as e:
        problems.append(str(e))
    finally:
        station.stop()
        bridge.terminate()
        bridge.wait()
    if problems:
        print("--- Kestrin standard output:\n" + "\n".join(station.out.snapshot()))
        print("--- Kestrin standard error:\n" + "\n".join(station.err.snapshot()))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--mode", required=True, choices=["tcp", "pty"])
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if not harness.tools_present() or (args.mode == "pty" and not shutil.which("socat")):
        print("direwolf, gen_packets or socat is not installed")
        return 77

    def check(workdir):
        run = None
        try:
            run = Run(workdir)
            run.binary = os.path.abspath(args.kestrin)
            problems = run_tcp(run) if args.mode == "tcp" else run_pty(run)
        except harness.HarnessError as e:
            problems = [str(e)]
        finally:
            if run:
                run.dw.stop()
        if problems and run:
            print("--- Dire Wolf output:\n" + "\n".join(run.dw.out.snapshot()))
        return problems
    return harness.run_in_workdir("kiss " + args.mode, args.keep, check)


if __name__ == "__main__":
    sys.exit(main())
