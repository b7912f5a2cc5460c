#!/usr/bin/env python3
"""Kestrin headless and aprx side by side, fed by the same fake engine.

The script is the engine: a KISS TCP server of its own on 127.0.0.1, which
each digipeater connects to as its TNC (Kestrin with Interface=KISS-TCP, aprx
with a tcp-device interface and a <digipeater>). Both get the same frames,
one after the other, and every figure is printed for both with the ratio:

  version_ms               `--version` from start to exit, the median of 20 runs
                           (aprx has no such option: its usage text, which
                           carries its version, is what it prints for it);
  start_to_first_repeat_ms from the start of the process until the repeat of
                           a frame sent the moment it connects, the median of 5;
  idle_*                   connected and idle: resident and proportional set
                           size, pages written, CPU time (from schedstat, in
                           nanoseconds) and wake-ups (calls that wait for an
                           event and return, counted by strace) a second;
  cpu_s_per_1000_frames    CPU time while frames from new stations, each
                           WIDE2-2, come at a steady rate and are repeated;
  bytes_per_new_station    the growth of the pages written over those stations.

With --instructions the figure is instead instructions_per_frame, counted by
callgrind, which does not move from run to run as CPU time does: each
digipeater runs twice under valgrind for the same time, once fed the frames
and once idle, and the difference over the frames is the cost of one frame,
start-up and idle left out. --callgrind-out keeps the profiles for
callgrind_annotate.

The frames come 15 a second by default: aprx 2.9.1 keeps the frames of its
duplicate window in a fixed pool of about 560, and past that it drops a frame
unrepeated ("dupecheck_pbuf() allocation error"). repeated_share tells how
many frames each one repeated. Both keep every station of the run inside
their duplicate windows, so the last figure is the cost of a station held.

    bench/side_by_side.py build/bin/kestrin [--idle SECONDS] [--frames N] [--rate PER_SECOND]
                          [--instructions [--callgrind-out FOLDER]]
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
import idle_wakeups  # noqa: E402

CALL = "QQ1AB-1"
FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD

def address(call, last):
    name, _, ssid = call.partition("-")
    return bytes(ord(c) << 1 for c in name.ljust(6)[:6]) + bytes([0x60 | (int(ssid or 0) << 1) | last])


def ui_frame(source, info):
    calls = ["APRS", source, "WIDE2-2"]
    fields = b"".join(address(c, int(i == len(calls) - 1)) for i, c in enumerate(calls))
    return fields + b"\x03\xf0" + info


def kiss(frame):
    body = frame.replace(bytes([FESC]), bytes([FESC, TFESC])).replace(bytes([FEND]), bytes([FESC, TFEND]))
    return bytes([FEND, 0]) + body + bytes([FEND])


def info_of(frame):
    """The information field of an AX.25 UI frame, or None."""
    for end in range(6, len(frame), 7):
        if frame[end] & 1:
            return frame[end + 3:] if len(frame) >= end + 3 else None
    return None


class Engine:
    """A KISS TCP server for one client: frames go out, repeats are stamped as they come back."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.client = None
        self.connected = threading.Event()
        self.repeats = {}  # info -> monotonic time of its first repeat
        self.lock = threading.Lock()
        self.on_connect = None
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        try:
            self.client, _ = self.listener.accept()
        except OSError:
            return
        self.client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.on_connect:
            self.on_connect(self)
        self.connected.set()
        buffer = b""
        while True:
            try:
                chunk = self.client.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            now = time.monotonic()
            buffer += chunk
            *frames, buffer = buffer.split(bytes([FEND]))
            for raw in frames:
                raw = raw.replace(bytes([FESC, TFEND]), bytes([FEND])).replace(bytes([FESC, TFESC]), bytes([FESC]))
                if raw[:1] != b"\x00":
                    continue
                info = info_of(raw[1:])
                if info is not None:
                    with self.lock:
                        self.repeats.setdefault(info, now)

    def send(self, data):
        self.client.sendall(data)

    def repeated(self, info):
        with self.lock:
            return self.repeats.get(info)

    def close(self):
        for s in (self.client, self.listener):
            if s:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()


def cpu_ns(pid):
    """CPU time of every thread of the process, from the scheduler's own count."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def dirty_kb(pid):
    """The pages the process wrote: a library page read by no other process counts as private too."""
    return idle_wakeups.memory_kb(pid)["Private_Dirty"]


class Peer:
    """How to start one digipeater on an engine's port."""

    def __init__(self, name, work, binary):
        self.name, self.work, self.binary = name, work, binary

    def command(self, port, run):
        folder = os.path.join(self.work, self.name, str(run))
        os.makedirs(folder, exist_ok=True)
        if self.name == "kestrin":
            store = os.path.join(folder, "store")
            harness.prepare_store(store, {
                "Callsign": "QQ1AB", "SubAlias": CALL, "Alias": "RELAY", "Enabled": "True", "EnableWide": "True",
                "Dupe": "30", "IPAddress": "127.0.0.1", "IPPort": str(port), "Interface": "KISS-TCP",
                "PortEnabled 0": "True", "IgnoreIgate": "False", "Log": "False", "DigiTxInterval": "0",
                "MaxPerSourcePerMinute": "0", "MaxRepeatsPerMinute": "0"}, ["+*"])
            return [self.binary, "--headless", "--store", store, "--data-dir", os.path.join(folder, "data")]
        conf = os.path.join(folder, "aprx.conf")
        with open(conf, "w") as f:
            f.write(harness.aprx_conf(CALL, folder, port,
                                      f"    source {CALL}\n    relay-type digipeated\n    ratelimit 10000 10000\n",
                                      digipeater="  ratelimit 10000 10000\n", rflog=False))
        return [self.binary, "-i", "-f", conf]

    def version_command(self):
        return [self.binary, "--version"]


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def version_ms(peer, runs=20):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(peer.version_command(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(1000 * (time.perf_counter() - start))
    return statistics.median(times)


def first_repeat_ms(peer, run):
    info = b">first frame %d" % run
    engine = Engine()
    engine.on_connect = lambda e: e.send(kiss(ui_frame("QQ2CD", info)))
    start = time.monotonic()
    proc = subprocess.Popen(peer.command(engine.port, "start%d" % run), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = start + 10
        while engine.repeated(info) is None and time.monotonic() < deadline:
            time.sleep(0.0005)
        stamp = engine.repeated(info)
        return None if stamp is None else 1000 * (stamp - start)
    finally:
        stop(proc)
        engine.close()


def steady_frames(engine, frames, rate, prefix="QS", text=b"side by side"):
    """Sends frames from new stations at a steady rate; returns their information fields."""
    infos = []
    batch = max(1, rate // 100)  # every 10 ms
    start = time.monotonic()
    for n in range(0, frames, batch):
        chunk = b""
        for k in range(n, min(frames, n + batch)):
            info = b"=5130.00N/00010.00W-%s %d" % (text, k)
            infos.append(info)
            chunk += kiss(ui_frame("%s%d" % (prefix, k), info))
        engine.send(chunk)
        pause = start + (n + batch) / rate - time.monotonic()
        if pause > 0:
            time.sleep(pause)
    return infos


def steady_run(peer, idle_s, frames, rate):
    engine = Engine()
    proc = subprocess.Popen(peer.command(engine.port, "steady"), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = {}
    try:
        if not engine.connected.wait(15):
            raise RuntimeError("%s did not connect to the engine" % peer.name)
        time.sleep(idle_wakeups.SETTLE_S)
        memory = idle_wakeups.memory_kb(proc.pid)
        figures["idle_resident_mb"] = memory["Rss"] / 1024
        figures["idle_pss_mb"] = memory["Pss"] / 1024
        figures["idle_private_dirty_mb"] = memory["Private_Dirty"] / 1024
        before = cpu_ns(proc.pid)
        time.sleep(idle_s)
        figures["idle_cpu_ms_a_second"] = (cpu_ns(proc.pid) - before) / 1e6 / idle_s
        calls = idle_wakeups.count_waits(proc.pid, idle_s)
        figures["idle_wakeups_a_second"] = sum(n for name, n in calls.items() if name in idle_wakeups.WAITS) / idle_s

        dirty_before = dirty_kb(proc.pid)
        cpu_before = cpu_ns(proc.pid)
        infos = steady_frames(engine, frames, rate)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and engine.repeated(infos[-1]) is None:
            time.sleep(0.01)
        time.sleep(0.5)
        figures["cpu_s_per_1000_frames"] = (cpu_ns(proc.pid) - cpu_before) / 1e9 / frames * 1000
        figures["bytes_per_new_station"] = (dirty_kb(proc.pid) - dirty_before) * 1024 / frames
        figures["repeated_share"] = sum(1 for i in infos if engine.repeated(i) is not None) / frames
    finally:
        stop(proc)
        engine.close()
    return figures


def measure(peer, idle_s, frames, rate):
    starts = [first_repeat_ms(peer, run) for run in range(5)]
    figures = {"version_ms": version_ms(peer)}
    figures["start_to_first_repeat_ms"] = statistics.median(s for s in starts if s is not None) \
        if any(s is not None for s in starts) else float("nan")
    figures.update(steady_run(peer, idle_s, frames, rate))
    return figures


CALLGRIND_SETTLE_S = 3  # after connecting, for the start-up work that follows it
CALLGRIND_WARM_UP = 10  # frames both runs get first, so that work done once, at the first frame, drops out
CALLGRIND_TAIL_S = 3    # after the last frame, for its repeat to come back


def instructions(peer, frames, rate, out):
    """Instructions the peer executes from start to exit, under callgrind, fed the warm-up and then frames (or
    none) for one span of time that does not depend on frames; returns (instructions, share of frames repeated)."""
    engine = Engine()
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + \
        peer.command(engine.port, "callgrind%d" % frames)
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    infos = []
    try:
        if not engine.connected.wait(120):
            raise RuntimeError("%s did not connect to the engine under valgrind" % peer.name)
        span_end = time.monotonic() + CALLGRIND_SETTLE_S + frames / rate + CALLGRIND_TAIL_S
        steady_frames(engine, CALLGRIND_WARM_UP, rate, "QW", b"warm up")
        time.sleep(max(0.0, span_end - frames / rate - CALLGRIND_TAIL_S - time.monotonic()))
        infos = steady_frames(engine, frames, rate)
        deadline = time.monotonic() + 60
        while infos and time.monotonic() < deadline and engine.repeated(infos[-1]) is None:
            time.sleep(0.01)
        time.sleep(max(0.0, span_end - time.monotonic()))
    finally:
        stop(proc)
        engine.close()
    with open(out) as f:
        totals = [line for line in f if line.startswith(("totals:", "summary:"))]
    if not totals:
        raise RuntimeError("callgrind wrote no totals for %s in %s" % (peer.name, out))
    repeated = sum(1 for i in infos if engine.repeated(i) is not None)
    return int(totals[-1].split()[1]), repeated / frames if frames else 1.0


def instructions_per_frame(peer, frames, rate, folder):
    idle, _ = instructions(peer, 0, rate, os.path.join(folder, "callgrind.%s.idle" % peer.name))
    busy, share = instructions(peer, frames, rate, os.path.join(folder, "callgrind.%s.frames" % peer.name))
    if share < 1:
        print("%s repeated %.0f%% of the frames under valgrind" % (peer.name, 100 * share), file=sys.stderr)
    return (busy - idle) / frames


def compare_instructions(args, work):
    if not shutil.which("valgrind"):
        print("valgrind is not installed: instructions cannot be counted", file=sys.stderr)
        return 77
    folder = args.callgrind_out or work
    os.makedirs(folder, exist_ok=True)
    ours = instructions_per_frame(Peer("kestrin", work, args.kestrin), args.frames, args.rate, folder)
    theirs = instructions_per_frame(Peer("aprx", work, args.aprx), args.frames, args.rate, folder)
    print("instructions_per_frame_kestrin: %.0f instructions" % ours)
    print("instructions_per_frame_aprx: %.0f instructions" % theirs)
    print("instructions_per_frame_ratio: %s x" % ("%.2f" % (ours / theirs) if theirs > 0 else "-"))
    return 0


ROWS = [("idle_resident_mb", "MB"), ("idle_private_dirty_mb", "MB"), ("idle_pss_mb", "MB"),
        ("idle_wakeups_a_second", "/s"), ("idle_cpu_ms_a_second", "ms"), ("cpu_s_per_1000_frames", "s"),
        ("start_to_first_repeat_ms", "ms"), ("version_ms", "ms"), ("bytes_per_new_station", "B"),
        ("repeated_share", "")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("kestrin")
    parser.add_argument("--aprx", default=shutil.which("aprx") or "/usr/sbin/aprx")
    parser.add_argument("--idle", type=float, default=60, help="seconds of each idle figure")
    parser.add_argument("--frames", type=int, default=1000)
    parser.add_argument("--rate", type=int, default=15, help="frames a second")
    parser.add_argument("--instructions", action="store_true",
                        help="count the instructions of a frame under callgrind instead of the other figures")
    parser.add_argument("--callgrind-out", metavar="FOLDER", help="where --instructions keeps its profiles")
    args = parser.parse_args()
    if not os.path.exists(args.aprx):
        print("aprx is not installed: nothing to compare with", file=sys.stderr)
        return 77
    if args.frames < 1:
        parser.error("--frames must be at least 1")
    if args.instructions:
        with tempfile.TemporaryDirectory() as work:
            return compare_instructions(args, work)
    print("cores: %d" % os.cpu_count())
    with tempfile.TemporaryDirectory() as work:
        ours = measure(Peer("kestrin", work, args.kestrin), args.idle, args.frames, args.rate)
        theirs = measure(Peer("aprx", work, args.aprx), args.idle, args.frames, args.rate)
    for name, unit in ROWS:
        a, b = ours[name], theirs[name]
        print("%s: %.3f %s" % (name, a, unit))
        print("%s_aprx: %.3f %s" % (name, b, unit))
        if unit:
            print("%s_ratio: %s x" % (name, "%.2f" % (a / b) if b else "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
