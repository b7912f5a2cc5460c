#!/usr/bin/env python3
"""An idle headless Kestrin connected to Dire Wolf: its memory, CPU and wake-ups.

Starts Dire Wolf on silent audio and a headless Kestrin on its AGW port and
lets the set-up settle. Then reads the process's resident and proportional
set sizes, its CPU over the span given (60 s unless told), and counts with
strace, over the same span again, the calls that wait for an event: each one
that returns is one wake-up.

    bench/idle_wakeups.py build/bin/kestrin [SECONDS]
"""
import os
import re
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


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "engine"))
        dw = harness.DireWolf(os.path.join(work, "engine"))
        dw.start()
        store, data = os.path.join(work, "store"), os.path.join(work, "data")
        harness.prepare_store(store, {"Callsign": "QQ1AB", "SubAlias": "QQ1AB-1", "IPAddress": "127.0.0.1",
                                      "IPPort": str(dw.port), "Enabled": "True"}, ["+*"])
        station = harness.Kestrin(binary, store, data)
        try:
            time.sleep(SETTLE_S)
            pid = station.proc.pid
            before = cpu_seconds(pid)
            time.sleep(seconds)
            cpu = cpu_seconds(pid) - before
            memory = memory_kb(pid)
            calls = count_waits(pid, seconds)
        finally:
            station.proc.send_signal(signal.SIGINT)
            station.proc.wait(10)
            dw.stop()
    waits = sum(n for name, n in calls.items() if name in WAITS)
    print("idle_resident_mb: %.2f MB  (private %.2f MB)" %
          (memory["Rss"] / 1024, (memory["Private_Clean"] + memory["Private_Dirty"]) / 1024))
    print("idle_pss_mb: %.2f MB" % (memory["Pss"] / 1024))
    print("idle_cpu_ms: %.3f ms a second  (at the clock tick's resolution)" % (1000 * cpu / seconds))
    print("idle_wakeups: %.2f a second" % (waits / seconds))
    print("idle_syscalls: %.2f a second" % (calls.get("total", 0) / seconds))


if __name__ == "__main__":
    main()
