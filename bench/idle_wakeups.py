#!/usr/bin/env python3
"""An idle headless Kestrin connected to Dire Wolf: its memory, CPU and wake-ups.

Starts Dire Wolf on silent audio and a headless Kestrin on its AGW port and
lets the set-up settle. Then reads the process's resident and proportional
set sizes, its CPU over the span given (60 s unless told), and counts with
strace, over the same span again, the calls that wait for an event: each one
that returns is one wake-up.

aprx, when installed, is measured the same way on Dire Wolf's KISS port, and
each figure is printed beside its own with the ratio.

    bench/idle_wakeups.py build/bin/kestrin [SECONDS]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

WAITS = ("epoll_wait", "epoll_pwait", "poll", "ppoll", "select", "pselect6")
SETTLE_S = 5


def count_waits(pid, seconds):
    threads = os.listdir("/proc/%d/task" % pid)
    out = tempfile.NamedTemporaryFile(suffix=".strace", delete=False).name
    tracer = subprocess.Popen(["strace", "-f", "-c", "-o", out, *sum((["-p", t] for t in threads), [])],
                              stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    tracer.wait()
    calls = {}
    with open(out) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[-1] in WAITS + tuple(["total"]) and re.match(r"[\d.]+$", fields[0]):
                calls[fields[-1]] = int(fields[3])
    os.unlink(out)
    return calls


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kb(pid):
    sizes = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in ("Rss", "Pss", "Shared_Clean", "Private_Clean", "Private_Dirty"):
                sizes[name] = int(rest.split()[0])
    return sizes


def measure(pid, seconds):
    time.sleep(SETTLE_S)
    before = cpu_seconds(pid)
    time.sleep(seconds)
    figures = {"cpu": cpu_seconds(pid) - before, "memory": memory_kb(pid)}
    calls = count_waits(pid, seconds)
    figures["waits"] = sum(n for name, n in calls.items() if name in WAITS)
    figures["calls"] = calls.get("total", 0)
    return figures


def kestrin(binary, work, seconds):
    os.makedirs(os.path.join(work, "engine"))
    dw = harness.DireWolf(os.path.join(work, "engine"))
    dw.start()
    store, data = os.path.join(work, "store"), os.path.join(work, "data")
    harness.prepare_store(store, {"Callsign": "QQ1AB", "SubAlias": "QQ1AB-1", "IPAddress": "127.0.0.1",
                                  "IPPort": str(dw.port), "Enabled": "True"}, ["+*"])
    station = harness.Kestrin(binary, store, data)
    try:
        return measure(station.proc.pid, seconds)
    finally:
        station.proc.send_signal(signal.SIGINT)
        station.proc.wait(10)
        dw.stop()


def aprx(work, seconds):
    os.makedirs(os.path.join(work, "peer"))
    kiss = harness.free_port()
    dw = harness.DireWolf(os.path.join(work, "peer"), config_extra="KISSPORT %d\n" % kiss)
    dw.start()
    conf = os.path.join(work, "aprx.conf")
    with open(conf, "w") as f:
        f.write(harness.aprx_conf("QQ1AB-1", work, kiss, "    source QQ1AB-1\n    relay-type digipeated\n", rflog=False))
    peer = subprocess.Popen(["aprx", "-d", "-L", "-f", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        dw.out.wait(lambda ls: any("KISS" in l and "ttached" in l for l in ls), 15, "aprx on the KISS port")
        return measure(peer.pid, seconds)
    finally:
        peer.terminate()
        peer.wait(10)
        dw.stop()


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    with tempfile.TemporaryDirectory() as work:
        ours = kestrin(binary, work, seconds)
        peer = aprx(work, seconds) if shutil.which("aprx") else None
    rows = [("idle_resident_mb", "MB", lambda f: f["memory"]["Rss"] / 1024),
            ("idle_private_mb", "MB", lambda f: (f["memory"]["Private_Clean"] + f["memory"]["Private_Dirty"]) / 1024),
            ("idle_pss_mb", "MB", lambda f: f["memory"]["Pss"] / 1024),
            ("idle_cpu_ms_a_second", "ms", lambda f: 1000 * f["cpu"] / seconds),  # at the clock tick's resolution
            ("idle_wakeups_a_second", "", lambda f: f["waits"] / seconds),
            ("idle_syscalls_a_second", "", lambda f: f["calls"] / seconds)]
    for name, unit, value in rows:
        line = "%s: %.3f %s" % (name, value(ours), unit)
        if peer is not None:
            theirs = value(peer)
            line += "  (aprx %.3f, ratio %s)" % (theirs, "%.1fx" % (value(ours) / theirs) if theirs else "-")
        print(line)


if __name__ == "__main__":
    main()
