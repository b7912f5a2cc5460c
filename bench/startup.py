#!/usr/bin/env python3
"""How fast a headless Kestrin starts, and how small it idles.

Each run starts `kestrin --headless` on a fresh store against an AGW engine of
this script's own on loopback, answers its set-up and, once it asks for raw
frames, hands it one frame it repeats. Start to first repeat is the time from
the spawn to that repeat's arrival, split at the connection and at the end of
the set-up; aprx, when installed, is started the same way on a KISS TNC over
TCP of the script's own. After the last run's repeat the station idles a
second; then its memory is read, with the libraries that hold most of it. `--version` is timed
by spawning it the same way, beside aprx -V when aprx is installed, and
/bin/true, the floor of any start here.

    bench/startup.py build/bin/kestrin [RUNS]
"""
import os
import re
import select
import shutil
import signal
import socket
import statistics
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

HEARD = "QQ1SRC>APRS,WIDE1-1:>start bench"
DESKTOP = re.compile(r"libQt6(Widgets|Gui|Charts|OpenGL|DBus)")
STORE = ("[Digi]\nCallsign=QQ0DIG\nSubAlias=QQ0DIG-1\nEnabled=True\nEnableWide=True\nLog=False\n"
         "PortEnabled 0=True\nIPAddress=127.0.0.1\nIPPort={port}\n")


def spawn(argv, stderr=os.devnull):
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    return os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)


def frames(buffer):
    """The whole AGW frames at the head of buffer, and what is left."""
    out = []
    while len(buffer) >= 36:
        size = 36 + struct.unpack_from("<I", buffer, 28)[0]
        if len(buffer) < size:
            break
        out.append(buffer[:size])
        buffer = buffer[size:]
    return out, buffer


def one_start(binary, work, idle_after=0.0):
    """Times of the connection, the set-up's end and the repeat since the spawn; and the memory, when asked."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    store, data = os.path.join(work, "store"), os.path.join(work, "data")
    os.makedirs(store)
    with open(os.path.join(store, "Kestrin.ini"), "w") as f:
        f.write(STORE.format(port=listener.getsockname()[1]))
    errors = os.path.join(work, "stderr.txt")
    start = time.perf_counter()
    pid = spawn([binary, "--headless", "--store", store, "--data-dir", data], errors)
    marks, memory = {}, None
    try:
        if not select.select([listener], [], [], 10)[0]:
            raise harness.HarnessError("no connection; see " + errors)
        client, _ = listener.accept()
        marks["connect"] = time.perf_counter() - start
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        info = harness.split_monitor(HEARD)[3].encode()
        buffer = b""
        while "repeat" not in marks:
            if not select.select([client], [], [], 10)[0]:
                raise harness.HarnessError("the station went quiet; see " + errors)
            chunk = client.recv(65536)
            if not chunk:
                raise harness.HarnessError("the station hung up; see " + errors)
            got, buffer = frames(buffer + chunk)
            for frame in got:
                kind = chr(frame[4])
                if kind == "G":
                    client.sendall(harness.agw_frame("G", data=harness.FakeEngine.PORT_INFO))
                elif kind == "R":
                    client.sendall(harness.agw_frame("R", data=harness.FakeEngine.VERSION))
                elif kind == "k":
                    marks["set_up"] = time.perf_counter() - start
                    client.sendall(harness.agw_frame("K", data=harness.raw_ui_frame(HEARD)))
                elif kind == "K" and frame.endswith(info):
                    marks["repeat"] = time.perf_counter() - start
        if idle_after:
            time.sleep(idle_after)
            memory = memory_of(pid)
        client.close()
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        listener.close()
    return marks, memory


def kiss(frame):
    return b"\xc0\x00" + frame.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"


def aprx_start(peer, work):
    """The same start for aprx on a KISS TNC over TCP, which asks for no set-up: the frame follows the connection."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    conf = os.path.join(work, "aprx.conf")
    with open(conf, "w") as f:
        f.write(harness.aprx_conf("QQ0DIG-1", work, listener.getsockname()[1],
                                  "    source QQ0DIG-1\n    relay-type digipeated\n", rflog=False))
    start = time.perf_counter()
    pid = spawn([peer, "-d", "-L", "-f", conf])
    marks = {}
    try:
        if not select.select([listener], [], [], 10)[0]:
            raise harness.HarnessError("aprx did not connect")
        client, _ = listener.accept()
        marks["connect"] = time.perf_counter() - start
        client.sendall(kiss(harness.raw_ui_frame(HEARD)[1:]))
        received = b""
        while "repeat" not in marks:
            if not select.select([client], [], [], 10)[0]:
                raise harness.HarnessError("aprx repeated nothing")
            received += client.recv(65536)
            if harness.split_monitor(HEARD)[3].encode() in received and received.count(b"\xc0") >= 2:
                marks["repeat"] = time.perf_counter() - start
        client.close()
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        listener.close()
    return marks


def memory_of(pid):
    """The rollup's sizes in kB, and the resident kB of each mapped file."""
    rollup = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            name, _, rest = line.partition(":")
            if rest.strip().endswith("kB"):
                rollup[name] = int(rest.split()[0])
    files, current = {}, None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+$", fields[0]):
                current = os.path.basename(fields[5]) if len(fields) > 5 and fields[5].startswith("/") else None
            elif fields[0] == "Rss:" and current:
                files[current] = files.get(current, 0) + int(fields[1])
    return rollup, files


def spawn_time(argv, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        os.waitpid(spawn(argv), 0)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    peer = shutil.which("aprx")
    starts, peer_starts, memory = [], [], None
    # Taken in turns, so that a load that comes and goes weighs on both alike.
    for run in range(runs):
        with tempfile.TemporaryDirectory() as work:
            marks, measured = one_start(binary, work, idle_after=1.0 if run == runs - 1 else 0.0)
            starts.append(marks)
            memory = measured or memory
        if peer:
            with tempfile.TemporaryDirectory() as work:
                peer_starts.append(aprx_start(peer, work))
    median = {mark: 1000 * statistics.median(m[mark] for m in starts) for mark in ("connect", "set_up", "repeat")}
    theirs = {mark: 1000 * statistics.median(m[mark] for m in peer_starts) for mark in ("connect", "repeat")} \
        if peer_starts else {}

    def beside(mark):
        return "  (aprx %.2f, ratio %.1fx)" % (theirs[mark], median[mark] / theirs[mark]) if theirs else ""
    print("start_to_first_repeat_ms: %.2f ms%s  (median of %d)" % (median["repeat"], beside("repeat"), runs))
    print("start_to_connect_ms: %.2f ms%s" % (median["connect"], beside("connect")))
    print("connect_to_set_up_ms: %.2f ms" % (median["set_up"] - median["connect"]))
    print("set_up_to_repeat_ms: %.2f ms" % (median["repeat"] - median["set_up"]))

    versions, peer_versions = [], []
    for _ in range(5 * runs):
        versions.append(spawn_time([binary, "--version"], 1))
        if peer:
            peer_versions.append(spawn_time([peer, "-V"], 1))
    version = statistics.median(versions)
    peer_version = statistics.median(peer_versions) if peer else None
    print("version_ms: %.2f ms" % (1000 * version) +
          ("  (aprx -V %.2f, ratio %.1fx)" % (1000 * peer_version, version / peer_version) if peer else ""))
    print("true_ms: %.2f ms  (/bin/true: the cost of any start here)" % (1000 * spawn_time(["/bin/true"], 5 * runs)))

    rollup, files = memory
    print("idle_resident_mb: %.2f MB" % (rollup["Rss"] / 1024))
    print("idle_pss_mb: %.2f MB" % (rollup["Pss"] / 1024))
    print("idle_private_mb: %.2f MB" % ((rollup["Private_Clean"] + rollup["Private_Dirty"]) / 1024))
    print("idle_anonymous_mb: %.2f MB" % (rollup["Anonymous"] / 1024))
    libraries = [name for name in files if ".so" in name]
    print("mapped_libraries: %d" % len(libraries))
    print("mapped_desktop_libraries: %d  %s" % (sum(1 for n in libraries if DESKTOP.search(n)),
                                                " ".join(n for n in libraries if DESKTOP.search(n))))
    for name, kb in sorted(files.items(), key=lambda item: -item[1])[:8]:
        print("resident_kb[%s]: %d kB" % (name, kb))


if __name__ == "__main__":
    main()
