"""Drives Dire Wolf as a real AGW packet engine for Kestrin.

Shared by the end-to-end tests (tests/e2e/: the scenarios, the peer comparison
and the fault drills) and the demo (demo/run_demo.py). Standard library only.

Dire Wolf reads generated AFSK audio on its standard input and prints what it
decodes ("[0.3] SRC>DST,PATH:info") and what it transmits ("[0H] ..." for
frames whose first digipeater is marked as repeated, "[0L] ..." otherwise; the
H queue goes first, so transmissions are compared without their order).
"""

import os
import queue
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONFIG_TEMPLATE = os.path.join(ROOT, "demo", "direwolf.conf.template")

RATE = 44100              # samples per second, 16-bit mono
CHUNK_SECONDS = 0.1       # silence is written in chunks of this length
HIGHEST_AGW_PORT = 49151  # Dire Wolf falls back to 8000 above this

RECEIVED_RE = re.compile(r"^\[\d+(?:\.\d+)+\] (.*)$")
TRANSMITTED_RE = re.compile(r"^\[\d+[HL]\] ")
READY_RE = re.compile(r"Ready to accept AGW client application 0 on port (\d+)")
TAGGED_RE = re.compile(r"^\[(in|out|status)\] (.*)$")
TIME_PREFIX_RE = re.compile(r"^\d\d:\d\d:\d\d ?")
SUMMARY_RE = re.compile(r"^\d\d:\d\d:\d\d From (\S*) To (\S*) Port=(\d+) Via ?(.*)$")


class HarnessError(Exception):
    """The engine side failed; the message says what was awaited."""


def run_in_workdir(name, keep, body):
    """Runs body(workdir) in a fresh temporary folder; body returns its
    problems, and prints itself what would explain them (process output).
    The folder is kept after a failure, or when asked. Returns the exit
    status: 0 passed, 1 failed."""
    workdir = tempfile.mkdtemp(prefix="kestrin-e2e-%s-" % name.replace(" ", "-"))
    begin = time.monotonic()
    try:
        problems = body(workdir)
    except HarnessError as e:
        problems = [str(e)]
    if problems:
        print("FAILED %s:" % name)
        for p in problems:
            print("  - " + p)
    ok = not problems
    print("%s %s in %.1f s" % ("passed" if ok else "failed", name, time.monotonic() - begin))
    if ok and not keep:
        shutil.rmtree(workdir, ignore_errors=True)
    else:
        print("files kept in " + workdir)
    return 0 if ok else 1


def tools_present():
    return shutil.which("direwolf") is not None and shutil.which("gen_packets") is not None


def render(text):
    """A frame text as Dire Wolf prints it: control characters and 127 as
    <0xNN>, everything else as it is."""
    return "".join("<0x%02x>" % ord(c) if ord(c) < 32 or ord(c) == 127 else c for c in text)


def unrender(text):
    """The inverse of render."""
    return re.sub(r"<0x([0-9a-f]{2})>", lambda m: chr(int(m.group(1), 16)), text)


def console_row(text):
    """A row as headless Kestrin prints it: one line, UTF-8, control
    characters and 127 shown as "."."""
    return "".join("." if ord(c) < 32 or ord(c) == 127 else c for c in text)


def _marks(frame, up_to_last):
    src, dst, via, info = split_monitor(frame)
    calls = via.split(",") if via else []
    used = max((i for i, c in enumerate(calls) if c.endswith("*")), default=-1)
    calls = [c.rstrip("*") + ("*" if i == used or (up_to_last and i < used) else "")
             for i, c in enumerate(calls)]
    return "%s>%s%s:%s" % (src, dst, "".join("," + c for c in calls), info)


def tnc2_display(frame):
    """A frame as Dire Wolf prints it: of the repeated digipeaters, only the
    last carries "*"."""
    return _marks(frame, up_to_last=False)


def marked_view(frame):
    """A frame as Kestrin shows it: every digipeater up to the last one
    marked "*" carries "*". (gen_packets, too, marks every digipeater before
    a "*" as repeated.)"""
    return _marks(frame, up_to_last=True)


def split_monitor(line):
    """SRC>DST,PATH:info -> (src, dst, via, info). The info keeps its colons."""
    header, info = line.split(":", 1)
    src, rest = header.split(">", 1)
    dst, _, via = rest.partition(",")
    return src, dst, via, info


def silence(seconds, rate=RATE):
    return b"\0\0" * int(seconds * rate)


def frame_audio(frames, workdir, rate=RATE, gap=0.25):
    """AFSK audio (raw 16-bit samples) of the given monitor-format frames.

    Each frame is generated on its own from standard input, so its
    information field is exactly the text given: gen_packets reading a file
    keeps every line's newline in the field. A frame may still end in "\\n"
    on purpose. Returns one chunk of audio per frame, each followed by `gap`
    seconds of silence.
    """
    wav = os.path.join(workdir, "frame.wav")
    chunks = []
    for text in frames:
        subprocess.run(["gen_packets", "-r", str(rate), "-o", wav, "-"],
                       input=text.encode("latin-1"), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with wave.open(wav) as w:
            if (w.getframerate(), w.getsampwidth(), w.getnchannels()) != (rate, 2, 1):
                raise HarnessError("gen_packets wrote an unexpected audio format")
            chunks.append(w.readframes(w.getnframes()) + silence(gap, rate))
    os.remove(wav)
    return chunks


def stereo(mono, channel):
    """Mono 16-bit samples on one side of a stereo stream, the other side silent:
    Dire Wolf's channel 0 is the left, 1 the right."""
    out = bytearray(2 * len(mono))
    for byte in (0, 1):
        out[2 * channel + byte::4] = mono[byte::2]
    return bytes(out)


def free_port(low=20000, high=HIGHEST_AGW_PORT):
    """A TCP port nobody listens on now, within Dire Wolf's accepted range."""
    for _ in range(200):
        port = random.randint(low, high)
        with socket.socket() as s:
            try:
                s.bind(("", port))
                return port
            except OSError:
                continue
    raise HarnessError("no free TCP port found")


# --- AGW frames -------------------------------------------------------------

def agw_frame(kind, call_from=b"", call_to=b"", data=b"", port=0):
    header = bytearray(36)
    header[0] = port
    header[4] = ord(kind)
    header[8:8 + len(call_from)] = call_from
    header[18:18 + len(call_to)] = call_to
    header[28:32] = struct.pack("<I", len(data))
    return bytes(header) + data


def _address(call, last):
    repeated = call.endswith("*")
    call = call.rstrip("*")
    name, _, ssid = call.partition("-")
    field = bytes(ord(c) << 1 for c in name.ljust(6)[:6])
    return field + bytes([(int(ssid or 0) << 1) | (0x80 if repeated else 0) | (1 if last else 0)])


def raw_ui_frame(text):
    """The data of an AGW "K" frame carrying the monitor-format frame `text`."""
    src, dst, via, info = split_monitor(text)
    calls = [dst, src] + (via.split(",") if via else [])
    fields = b"".join(_address(c, i == len(calls) - 1) for i, c in enumerate(calls))
    return b"\0" + fields + b"\x03\xf0" + info.encode("latin-1")


# --- Waiting on lines written by other threads ------------------------------

class Lines:
    """Lines read from a process stream, with waits on their content."""

    def __init__(self, stream, echo=None, encoding="latin-1"):
        self.encoding = encoding
        self.lines = []
        self.cond = threading.Condition()
        self.closed = False
        self.echo = echo
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode(self.encoding, errors="replace").rstrip("\r\n")
            with self.cond:
                self.lines.append(line)
                self.cond.notify_all()
            if self.echo:
                self.echo(line)
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def snapshot(self):
        with self.cond:
            return list(self.lines)

    def wait(self, predicate, timeout, what):
        """Wait until predicate(lines) is true; its value is returned."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                value = predicate(self.lines)
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise HarnessError("waited in vain for " + what)
                self.cond.wait(left)


# --- Dire Wolf ----------------------------------------------------------------

class DireWolf:
    """One Dire Wolf on loopback, fed audio through its standard input.

    Silence is written at the pace of real time whenever no traffic is
    queued: once the audio is over its carrier detect must see quiet, or
    nothing queued is ever transmitted.
    """

    def __init__(self, workdir, rate=RATE, echo=None, config_extra="", channels=1):
        self.workdir = workdir
        self.config_extra = config_extra  # lines after the template's, e.g. its own digipeater
        self.rate = rate
        self.channels = channels  # 2: ACHANNELS 2, stereo audio (see `stereo`)
        self.log_path = os.path.join(workdir, "direwolf.log")
        self.echo = echo
        self.proc = None
        self.port = None
        self.audio = queue.Queue()
        self.stopping = threading.Event()

    def start(self, attempts=5):
        for _ in range(attempts):
            port = free_port()
            if self._start_on(port):
                self.port = port
                threading.Thread(target=self._feed, daemon=True).start()
                return port
            self._end()
        raise HarnessError("Dire Wolf did not open its AGW port")

    def _start_on(self, port):
        with open(CONFIG_TEMPLATE) as f:
            config = f.read()
        config = config.replace("${AGWPORT}", str(port)).replace("${ARATE}", str(self.rate))
        if self.channels == 2:
            config += "ACHANNELS 2\nCHANNEL 1\nMYCALL QQ0TNC\nMODEM 1200\n"
        config += self.config_extra
        with open(os.path.join(self.workdir, "direwolf.conf"), "w") as f:
            f.write(config)
        # Dire Wolf cuts a -c path at 99 characters, and then runs without it:
        # named relative to its work folder, the config is found from any checkout.
        self.proc = subprocess.Popen(["direwolf", "-c", "direwolf.conf", "-t", "0", "-"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, cwd=self.workdir)
        self.out = Lines(self.proc.stdout, echo=self._log)

        def outcome(lines):
            for line in lines:
                m = READY_RE.search(line)
                if m:
                    return int(m.group(1))
                if line.startswith("Bind failed"):  # taken meanwhile; it runs on without AGW
                    return -1
            return None
        try:
            return self.out.wait(outcome, 10, "Dire Wolf's AGW port") == port
        except HarnessError:
            return False

    def _log(self, line):
        with open(self.log_path, "a", encoding="latin-1") as f:
            f.write(line + "\n")
        if self.echo:
            self.echo(line)

    def _feed(self):
        chunk = silence(CHUNK_SECONDS, self.rate) * self.channels
        next_write = time.monotonic()
        while not self.stopping.is_set():
            try:
                data = self.audio.get_nowait()
            except queue.Empty:
                data = chunk
            try:
                self.proc.stdin.write(data)
                self.proc.stdin.flush()
            except (BrokenPipeError, ValueError, OSError):
                return
            next_write += len(data) / 2 / self.channels / self.rate
            delay = next_write - time.monotonic()
            if delay > 0:
                self.stopping.wait(delay)
            else:
                next_write = time.monotonic()

    def play(self, audio, realtime=False):
        """Queue audio. Unless realtime, it is written at once, as fast as
        Dire Wolf reads it; the silence after it keeps the pace of time."""
        if realtime:
            step = int(CHUNK_SECONDS * self.rate) * 2 * self.channels
            for i in range(0, len(audio), step):
                self.audio.put(audio[i:i + step])
        else:
            self.audio.put(audio)

    def received(self, lines=None):
        return [m.group(1) for l in (lines if lines is not None else self.out.snapshot())
                for m in [RECEIVED_RE.match(l)] if m]

    def transmitted(self, lines=None):
        return [l for l in (lines if lines is not None else self.out.snapshot())
                if TRANSMITTED_RE.match(l)]

    def attached(self, lines=None):
        return any("Attached to AGW client application" in l
                   for l in (lines if lines is not None else self.out.snapshot()))

    def stop(self):
        self.stopping.set()
        self._end()

    def _end(self):
        if self.proc and self.proc.poll() is None:
            try:
                self.proc.stdin.close()  # Dire Wolf ends at the end of its input
            except OSError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# --- A recording proxy on the AGW connection ---------------------------------

class AgwProxy:
    """Sits between Kestrin and Dire Wolf and records the frames Kestrin sends.

    Dire Wolf looks at a new client's commands only after up to a second, so
    "Kestrin has sent k" does not yet mean raw frames are on. `sync` sends a
    request of Kestrin's connection whose answer proves that everything sent
    before it has been taken in. `inject` puts a frame into Kestrin's own
    stream: Dire Wolf queues one client's frames in order, so a marker sent
    after them is transmitted after every one of them.
    """

    SYNC_KIND = "y"  # frames queued on a port; Kestrin never asks this

    def __init__(self, engine_port):
        self.engine_port = engine_port
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.sent = []        # (kind, call_from, data) in the order Kestrin sent them
        self.syncs = 0        # answers to `sync` seen (and kept from Kestrin)
        self.cond = threading.Condition()
        self.client = self.upstream = None
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
                upstream = socket.create_connection(("127.0.0.1", self.engine_port))
            except OSError:
                return
            with self.lock:
                self.client, self.upstream = client, upstream
            threading.Thread(target=self._pump_up, args=(client, upstream), daemon=True).start()
            threading.Thread(target=self._pump_down, args=(upstream, client), daemon=True).start()

    @staticmethod
    def _frames(buffer):
        """Complete AGW frames at the start of buffer, and the rest."""
        frames = []
        while len(buffer) >= 36:
            end = 36 + struct.unpack("<I", buffer[28:32])[0]
            if len(buffer) < end:
                break
            frames.append(buffer[:end])
            buffer = buffer[end:]
        return frames, buffer

    def _pump_up(self, client, upstream):
        buffer = b""
        while True:
            try:
                data = client.recv(65536)
            except OSError:
                data = b""
            if not data:
                with self.lock:
                    upstream.close()
                return
            with self.lock:
                upstream.sendall(data)
            frames, buffer = self._frames(buffer + data)
            with self.cond:
                for f in frames:
                    self.sent.append((chr(f[4]), f[8:18].split(b"\0", 1)[0].decode("latin-1"), f[36:]))
                self.cond.notify_all()

    def _pump_down(self, upstream, client):
        buffer = b""
        while True:
            try:
                data = upstream.recv(65536)
            except OSError:
                data = b""
            if not data:
                break
            frames, buffer = self._frames(buffer + data)
            kept = [f for f in frames if chr(f[4]) != self.SYNC_KIND]
            with self.cond:
                self.syncs += len(frames) - len(kept)
                self.cond.notify_all()
            try:
                client.sendall(b"".join(kept))
            except OSError:
                break
        client.close()

    def wait(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        with self.cond:
            while not predicate(self.sent):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError("waited in vain for Kestrin to send " + what)
                self.cond.wait(left)

    def sync(self, timeout=10):
        """Returns once Dire Wolf has taken in all that Kestrin sent so far."""
        with self.cond:
            target = self.syncs + 1
        self.inject(agw_frame(self.SYNC_KIND))
        deadline = time.monotonic() + timeout
        with self.cond:
            while self.syncs < target:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError("waited in vain for Dire Wolf to answer on Kestrin's connection")
                self.cond.wait(left)

    def inject(self, data):
        with self.lock:
            if self.upstream is None:
                raise HarnessError("Kestrin never connected to the proxy")
            self.upstream.sendall(data)

    def drop(self):
        """Closes Kestrin's connection, as an engine that goes away does."""
        with self.lock:
            for s in (self.client, self.upstream):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


# --- A scripted AGW engine -----------------------------------------------------

class FakeEngine:
    """An AGW engine on loopback that answers "G" and "R", records every frame
    it is sent, and can misbehave on demand: stop reading, go away abruptly,
    or send whatever bytes a drill wants.

    `frames` holds (connection, kind, call_from, data) in arrival order;
    connections are numbered from 1.
    """

    PORT_INFO = b"1;Port1 fake radio;\0"
    VERSION = struct.pack("<HHHH", 2005, 0, 127, 0)

    def __init__(self, port=0):
        self.frames = []
        self.connections = 0
        self.reading = threading.Event()
        self.reading.set()
        self.cond = threading.Condition()
        self.client = None
        self.listener = None
        self.listen(port)

    def listen(self, port=None):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        # Small buffers, so that an engine that stops reading is felt at once.
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.listener.bind(("127.0.0.1", self.port if port is None else port))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, args=(self.listener,), daemon=True).start()

    def _accept(self, listener):
        while True:
            try:
                client, _ = listener.accept()
            except OSError:
                return
            with self.cond:
                self.connections += 1
                number = self.connections
                self.client = client
                self.cond.notify_all()
            threading.Thread(target=self._read, args=(client, number), daemon=True).start()

    def _read(self, client, number):
        buffer = b""
        while True:
            self.reading.wait()
            try:
                data = client.recv(65536)
            except OSError:
                data = b""
            if not data:
                with self.cond:
                    self.cond.notify_all()
                return
            frames, buffer = AgwProxy._frames(buffer + data)
            for f in frames:
                kind = chr(f[4])
                with self.cond:
                    self.frames.append((number, kind, f[8:18].split(b"\0")[0].decode("latin-1"), f[36:]))
                    self.cond.notify_all()
                answer = {"G": self.PORT_INFO, "R": self.VERSION}.get(kind)
                if answer is not None:
                    self.send(agw_frame(kind, data=answer), client)

    def send(self, data, client=None):
        try:
            (client or self.client).sendall(data)
            return True
        except (OSError, AttributeError):
            return False

    def kinds(self, connection):
        with self.cond:
            return "".join(k for n, k, _, _ in self.frames if n == connection)

    def wait(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                value = predicate(self)
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError("waited in vain for " + what)
                self.cond.wait(min(left, 0.2))

    def set_up(self, connection):
        """True once the whole set-up of that connection has arrived."""
        return "k" in self.kinds(connection)

    def _close_listener(self):
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread, which holds it open
        except OSError:
            pass
        self.listener.close()

    def kill(self):
        """Gone at once, as a killed process: connections reset, port closed."""
        self._close_listener()
        if self.client:
            self.client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            try:
                self.client.shutdown(socket.SHUT_RDWR)  # wakes the reading thread, which holds it open
            except OSError:
                pass
            self.client.close()
            self.client = None

    def close(self):
        self._close_listener()
        if self.client:
            self.client.close()


# --- Kestrin ------------------------------------------------------------------

def write_ini(path, sections):
    """sections: {section: {key: value}} in the order given."""
    with open(path, "w", encoding="latin-1") as f:
        for section, keys in sections.items():
            f.write("[%s]\n" % section)
            for key, value in keys.items():
                f.write("%s=%s\n" % (key, value))


def read_ini(path):
    """{section.lower(): {key.lower(): value}}"""
    result, section = {}, None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("[") and line.endswith("]"):
                section = result.setdefault(line[1:-1].lower(), {})
            elif "=" in line and section is not None and not line.startswith(";"):
                key, value = line.split("=", 1)
                section[key.strip().lower()] = value
    return result


def aprx_conf(call, folder, kiss_port, source, head="", digipeater="", rflog=True):
    """An aprx 2.9.1 configuration: a client of a KISS TNC over TCP on loopback that repeats what its <source>
    lets through. head is what comes before <logging> (myloc, <aprsis>); source and digipeater are indented lines
    of those sections; rflog=False keeps aprx from logging each frame, as a timing run wants."""
    logs = f"  pidfile {folder}/aprx.pid\n" + (f"  rflog {folder}/aprx-rf.log\n" if rflog else "") + \
        f"  aprxlog {folder}/aprx.log\n"
    return (f"mycall {call}\n{head}<logging>\n{logs}</logging>\n"
            f"<interface>\n  tcp-device 127.0.0.1 {kiss_port} KISS\n  callsign {call}\n  tx-ok true\n</interface>\n"
            f"<digipeater>\n  transmitter {call}\n{digipeater}  <source>\n{source}  </source>\n</digipeater>\n")


def prepare_store(store, digi, rules, digi_from=(), position=None):
    """A settings store folder for Kestrin.

    digi: the [Digi] keys; rules: rule texts; digi_from: (call, enabled)
    entries of the digi-from table; position: (LATITUDE, LONGITUDE) of a
    UI-View32 installation, the only source of the station's position.
    """
    os.makedirs(store, exist_ok=True)
    keys = dict(digi)
    for n, (call, enabled) in enumerate(digi_from):
        keys["DigiFrom %d" % n] = call
        keys["bDigiFrom %d" % n] = "True" if enabled else "False"
    write_ini(os.path.join(store, "Kestrin.ini"),
              {"Digi": keys, "Rules": {"Rule %d" % n: r for n, r in enumerate(rules)}})
    if position:
        uiview = os.path.join(store, "UI-View32")
        os.makedirs(uiview, exist_ok=True)
        write_ini(os.path.join(store, "Peak Systems.ini"), {"UI-View32": {"Program Folder": uiview}})
        write_ini(os.path.join(uiview, "UIview32.ini"),
                  {"STATION": {"LATITUDE": position[0], "LONGITUDE": position[1]}})


class Kestrin:
    """A Kestrin process, headless unless told otherwise.

    Captured, its status lines are parsed into records; otherwise they go to
    this process's own output.
    """

    def __init__(self, binary, store, data_dir, mode=("--headless",), capture=True, preexec_fn=None):
        os.makedirs(data_dir, exist_ok=True)
        pipe = subprocess.PIPE if capture else None
        self.proc = subprocess.Popen([binary, *mode, "--store", store, "--data-dir", data_dir],
                                     stdin=subprocess.DEVNULL, stdout=pipe, stderr=pipe,
                                     preexec_fn=preexec_fn)
        self.out = Lines(self.proc.stdout, encoding="utf-8") if capture else None
        self.err = Lines(self.proc.stderr, encoding="utf-8") if capture else None

    def records(self, lines=None):
        return parse_records(lines if lines is not None else self.out.snapshot())

    def wait(self, timeout):
        """The exit status once it ends by itself (None: still running)."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, timeout=10):
        """SIGINT, as Ctrl+C would; returns the exit status (None: killed)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                return None
        for lines in (self.out, self.err):
            if lines:
                lines.thread.join(2)
        return self.proc.returncode


def parse_records(lines):
    """Kestrin's headless output, one record per frame handled.

    Rows of the heard pane are printed as "[in] HH:mm:ss ...", rows of the
    outcome pane as "[out] HH:mm:ss ...", status panel changes as
    "[status] ...". A record starts at its summary row ("From X To Y Port=1
    Via ..."); the rows after it, without tag and time, are the data as
    heard, the outcome and, for a repeated frame, the data sent.
    """
    records = []
    for line in lines:
        m = TAGGED_RE.match(line)
        if not m or m.group(1) == "status":
            continue
        text = m.group(2)
        s = SUMMARY_RE.match(text)
        if s:
            records.append({"from": s.group(1), "to": s.group(2), "port": int(s.group(3)),
                            "via": s.group(4), "lines": []})
        elif records:
            records[-1]["lines"].append(TIME_PREFIX_RE.sub("", text, count=1))
    return records
