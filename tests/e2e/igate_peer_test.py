#!/usr/bin/env python3
"""Kestrin's IGate against Dire Wolf's and aprx's, on one APRS-IS stand-in each.

The same audio goes through three IGates, each logged in to its own APRS-IS
stand-in on loopback: Dire Wolf's own IGate (IGSERVER), aprx as a KISS TCP
client of a Dire Wolf, and Kestrin as the AGW client of a Dire Wolf. Then:
  - uploads: the lines each sent up, frame by frame, with the q-construct, and
    the frames each left out;
  - transmissions: three messages injected from APRS-IS (to a station heard on
    RF, to one never heard, from one heard on RF), then the position of the
    first one's sender, and what each sent on the air (Dire Wolf prints it);
  - reconnection: the stand-in closes the connection, then goes silent (no
    keepalive, no line) for a bounded wait; the seconds until each IGate logs
    in again;
  - Kestrin's --stats, after it has stopped: what its IGate counted, read
    back from its logs.
Where a peer differs by design the row names it and both sides are checked.
The three tables are printed.

    igate_peer_test.py --kestrin build/bin/kestrin [--keep]

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf or no aprx installed).
"""

import argparse
import concurrent.futures
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402

IGATE = "QQ0IG-1"
SERVER = "T2STANDIN"
KEEPALIVE_SECONDS = 5
APRX_HEARTBEAT_TIMEOUT = 20  # aprx's own setting (120 s by default)
SILENCE_WAIT = 45            # how long the silent stand-in waits for a new login
RECONNECT_WAIT = 40
DIREWOLF_QUIET_AFTER_LOGIN = 8
PEERS = ("Dire Wolf", "aprx", "Kestrin")
# Whether each logs in again within the wait: after the stand-in closes, and after it goes silent.
RECONNECTS = {
    "Dire Wolf": (True, False),  # no read timeout: a silent server is kept for ever
    "aprx": (True, True),        # its heartbeat-timeout
    "Kestrin": (True, False),    # its read timeout is 120 s, past this wait
}


def passcode(call):
    """The APRS-IS passcode of a callsign, as any client computes it."""
    base = call.split("-")[0].upper()
    code = 0x73E2
    for i in range(0, len(base), 2):
        code ^= ord(base[i]) << 8
        if i + 1 < len(base):
            code ^= ord(base[i + 1])
    return code & 0x7FFF


class Upload:
    """A heard frame. `line` is what goes up (the frame as heard, or a
    third-party frame's inner packet), None when it is left out. `differs`:
    a peer that does otherwise by design, with its line ({peer: (why, line)})."""

    def __init__(self, name, frame, line=None, differs=None):
        self.name, self.frame, self.line, self.differs = name, frame, line, differs or {}


def up(frame):
    """The frame as it goes up: the q-construct and the IGate's call after its path."""
    header, info = frame.split(":", 1)
    return "%s,qAR,%s:%s" % (header, IGATE, info)


UPLOADS = [
    Upload("position", "QQ1AB>APRS,WIDE2-1:!5130.00N/00010.00W-Home",
           up("QQ1AB>APRS,WIDE2-1:!5130.00N/00010.00W-Home")),
    Upload("Mic-E", "QQ3EF>TRSY3T,WIDE1-1:`c-:l!hK\\>mice", up("QQ3EF>TRSY3T,WIDE1-1:`c-:l!hK\\>mice")),
    Upload("8-bit comment", "QQ5JK-4>APRS,WIDE2-2:>Caf\xe9 \xb0open", up("QQ5JK-4>APRS,WIDE2-2:>Caf\xe9 \xb0open")),
    Upload("third-party", "QQ8QR>APRS,WIDE2-1:}QQ9SU>APRS,WIDE1-1:>inner packet",
           up("QQ9SU>APRS,WIDE1-1:>inner packet")),
    Upload("third-party from APRS-IS", "QQ8QR>APRS,WIDE2-1:}QQ9ST>APRS,TCPIP,QQ8QR*:>via an igate"),
    Upload("TCPIP", "QQ2CD>APRS,TCPIP*:>from the net"),
    Upload("NOGATE", "QQ2CE>APRS,NOGATE:>keep off the net"),
    Upload("RFONLY", "QQ2CF>APRS,RFONLY,WIDE1-1:>radio only"),
    Upload("query", "QQ5JK-3>APRS,WIDE2-1:?APRS?"),
]


def is_line(source, path, info):
    return "%s>%s,qAC,%s:%s" % (source, path, SERVER, info)


class Injected:
    """A line from APRS-IS. `sent`: what goes on the air (the third-party
    form's inner part), None when nothing does."""

    def __init__(self, name, line, sent=None, differs=None):
        self.name, self.line, self.sent, self.differs = name, line, sent, differs or {}


def inner(source, info):
    return "}%s>APRS,TCPIP,%s*:%s" % (source, IGATE, info)


INJECTED = [
    Injected("message to a station heard on RF", is_line("QQ9XY", "APRS,TCPIP*", ":QQ1AB    :Hello QQ1AB{01"),
             inner("QQ9XY", ":QQ1AB    :Hello QQ1AB{01")),
    Injected("message to a station never heard", is_line("QQ9XW", "APRS,TCPIP*", ":QQ7ZZ    :Anyone{02")),
    Injected("message from a station heard on RF", is_line("QQ3EF", "APRS,TCPIP*", ":QQ1AB    :Near you{03")),
    Injected("courtesy position of the first sender",
             is_line("QQ9XY", "APRS,TCPIP*", "!4807.38N/01131.00E>net station"),
             inner("QQ9XY", "!4807.38N/01131.00E>net station"),
             differs={"aprx": ("aprx 2.9.1 sends no courtesy position after a message", None)}),
]


# What Kestrin counted, read back from its logs: every row of both tables above.
STATS_LINE = ("IGate: gated up 4, gated down 2; not up: NOGATE in the path 1, RFONLY in the path 1, "
              "TCPIP in the inner packet's path 1, TCPIP in the path 1, a generic query 1; "
              "not down: addressee not heard on RF in the last 30 min 1, sender heard on RF in the last minute 1")


# --- The APRS-IS stand-in -------------------------------------------------------

class StandIn:
    """The server side of APRS-IS for one client: the banner, the login and
    its "# logresp", a keepalive every few seconds, every line received
    recorded. It can inject a line, close the connection, or go silent."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.cond = threading.Condition()
        self.lines = []     # (connection, seconds since the start, line)
        self.logins = []    # (connection, monotonic time)
        self.ends = []      # (connection, monotonic time): the client closed it
        self.client = None
        self.connections = 0
        self.silent = threading.Event()
        self.stopping = threading.Event()
        self.begin = time.monotonic()
        threading.Thread(target=self._accept, daemon=True).start()
        threading.Thread(target=self._keepalive, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            with self.cond:
                self.connections += 1
                number = self.connections
                self.client = client
            self._send(b"# aprsc-standin 1.0\r\n", client)
            threading.Thread(target=self._read, args=(client, number), daemon=True).start()

    def _read(self, client, number):
        buffer = b""
        while True:
            try:
                data = client.recv(4096)
            except OSError:
                data = b""
            if not data:
                with self.cond:
                    self.ends.append((number, time.monotonic()))
                    self.cond.notify_all()
                return
            buffer += data
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                line = raw.rstrip(b"\r").decode("latin-1")
                with self.cond:
                    self.lines.append((number, time.monotonic() - self.begin, line))
                    if line.startswith("user "):
                        self.logins.append((number, time.monotonic()))
                    self.cond.notify_all()
                if line.startswith("user ") and not self.silent.is_set():
                    call = line.split()[1]
                    self._send(("# logresp %s verified, server %s\r\n" % (call, SERVER)).encode(), client)

    def _keepalive(self):
        while not self.stopping.wait(KEEPALIVE_SECONDS):
            if not self.silent.is_set() and self.client:
                self._send(b"# aprsc-standin 1.0 keepalive\r\n", self.client)

    @staticmethod
    def _send(data, client):
        try:
            client.sendall(data)
        except OSError:
            pass

    def inject(self, line):
        self._send(line.encode("latin-1") + b"\r\n", self.client)

    def close_client(self):
        with self.cond:
            client = self.client
        try:
            client.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        client.close()

    def wait_login(self, after, timeout):
        """The time of the first login after `after` (monotonic), None within the timeout."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                found = [t for _, t in self.logins if t > after]
                if found:
                    return found[0]
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def uploads(self):
        with self.cond:
            return self._uploads()

    def _uploads(self):
        return [l for _, _, l in self.lines if l and not l.startswith("#") and not l.startswith("user ")]

    def wait_uploads(self, count, timeout):
        """Waits until count lines have come up, then a moment for any more."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while len(self._uploads()) < count and time.monotonic() < deadline:
                self.cond.wait(deadline - time.monotonic())
        time.sleep(1)

    def close(self):
        self.stopping.set()
        self.listener.close()
        if self.client:
            self.client.close()


# --- The three IGates ----------------------------------------------------------

class IGate:
    """One IGate under test: its stand-in, the Dire Wolf whose log shows what
    went on the air, and what must be stopped at the end."""

    def __init__(self, name, workdir):
        self.name, self.workdir = name, workdir
        os.makedirs(workdir)
        self.standin = StandIn()
        self.dw = self.aprx = self.proxy = self.station = None

    def start(self, binary):
        if self.name == "Dire Wolf":
            self.dw = harness.DireWolf(self.workdir, config_extra=(
                "MYCALL {call}\nIGSERVER 127.0.0.1:{port}\nIGLOGIN {call} {code}\nIGTXVIA 0 WIDE1-1\n"
                .format(call=IGATE, port=self.standin.port, code=passcode(IGATE))))
            self.dw.start()
        elif self.name == "aprx":
            kiss = harness.free_port()
            self.dw = harness.DireWolf(self.workdir, config_extra="KISSPORT %d\n" % kiss)
            self.dw.start()
            conf = os.path.join(self.workdir, "aprx.conf")
            with open(conf, "w") as f:
                aprsis = (f"myloc lat 5130.00N lon 00010.00W\n<aprsis>\n  passcode {passcode(IGATE)}\n"
                          f"  server 127.0.0.1 {self.standin.port}\n  heartbeat-timeout {APRX_HEARTBEAT_TIMEOUT}\n"
                          "</aprsis>\n")
                f.write(harness.aprx_conf(IGATE, self.workdir, kiss,
                                          "    source APRSIS\n    relay-type third-party\n    viscous-delay 0\n",
                                          head=aprsis))
            with open(os.path.join(self.workdir, "aprx.out"), "w") as out:
                self.aprx = subprocess.Popen(["aprx", "-d", "-L", "-f", conf], stdout=out, stderr=subprocess.STDOUT)
            self.dw.out.wait(lambda ls: any("KISS" in l and "ttached" in l for l in ls), 30,
                             "aprx on the KISS port")
        else:
            engine = os.path.join(self.workdir, "engine")
            os.makedirs(engine)
            self.dw = harness.DireWolf(engine)
            self.dw.start()
            self.proxy = harness.AgwProxy(self.dw.port)
            store = os.path.join(self.workdir, "store")
            os.makedirs(store)
            harness.write_ini(os.path.join(store, "Kestrin.ini"), {
                "Digi": e2e_test.digi_settings(Enabled="False", Log="True", IPPort=str(self.proxy.port)),
                "Rules": {"Rule 0": "+*"},
                "IGate": {"Servers": "127.0.0.1:%d" % self.standin.port, "Callsign": IGATE,
                          "IGateTx": "True", "TxPath": "WIDE1-1"},
            })
            self.store, self.data_dir = store, os.path.join(self.workdir, "data")
            self.station = harness.Kestrin(binary, store, self.data_dir)
            self.proxy.wait(e2e_test.raw_frames_on(1), 20, '"k" (raw frames on)')
            self.proxy.sync()
        self.login = self.standin.wait_login(0, 30)
        if self.login is None:
            raise harness.HarnessError("%s did not log in to its stand-in" % self.name)

    def transmitted(self, count):
        """What went on the air from the IGate's call, once count frames have and a marker
        queued after them is out."""
        def ours(lines):
            frames = [l.split("] ", 1)[1] for l in self.dw.transmitted(lines)]
            return [f for f in frames if f.startswith(IGATE + ">")]
        try:
            self.dw.out.wait(lambda ls: len(ours(ls)) >= count, 15, "%d transmissions of %s" % (count, self.name))
        except harness.HarnessError:
            pass  # fewer: the comparison tells which
        marker = harness.agw_frame("K", b"QQ0TST", b"TEST", harness.raw_ui_frame(e2e_test.MARKER))
        with socket.create_connection(("127.0.0.1", self.dw.port)) as engine:
            engine.sendall(marker)
            lines = self.dw.out.wait(lambda ls: ls if e2e_test.MARKER_SENT in ls else None, 30,
                                     "the marker's transmission")
        return ours(lines[:lines.index(e2e_test.MARKER_SENT)])

    def stats(self, binary):
        """Kestrin's --stats, once it has stopped: its IGate line, read back from its logs."""
        self.station.stop()
        table = subprocess.run([binary, "--stats", "--store", self.store, "--data-dir", self.data_dir],
                               capture_output=True, text=True, timeout=30).stdout
        return [l for l in table.splitlines() if l.startswith("IGate: ")]

    def stop(self):
        if self.station:
            self.station.stop()
        if self.aprx:
            self.aprx.terminate()
            self.aprx.wait(10)
        if self.dw:
            self.dw.stop()
        if self.proxy:
            self.proxy.close()
        self.standin.close()


# --- Comparing ----------------------------------------------------------------

def uploaded_by_name(lines):
    """{frame name: line} of the uploads, by the info of the line."""
    names = {}
    for u in UPLOADS:
        want = u.line or up(u.frame)
        names[want.split(":", 1)[1]] = u.name
        names[u.frame.split(":", 1)[1]] = u.name
    result, others = {}, []
    for line in lines:
        info = line.split(":", 1)[1] if ":" in line else None
        if info in names and names[info] not in result:  # a second copy is one too many
            result[names[info]] = line
        else:
            others.append(line)
    return result, others


def q_of(line):
    if line is None:
        return "left out"
    header = line.split(":", 1)[0]
    q = [c for c in header.split(",") if c.startswith("qA")]
    return ",".join(header.split(",")[header.split(",").index(q[0]):]) if q else "no q-construct"


def expected(row, peer):
    """What the peer must do with the row: its line up, or what it sends on the air; None for nothing."""
    if peer in row.differs:
        return row.differs[peer][1]
    return row.line if isinstance(row, Upload) else row.sent


def check_rows(rows, got, what):
    """got: {peer: {row name: line}}; problems, and the table's lines."""
    problems, table = [], []
    for row in rows:
        cells = []
        for peer in PEERS:
            line = got[peer].get(row.name)
            want = expected(row, peer)
            if line != want:
                problems.append("%s, %s: %s %r, expected %r" % (what, row.name, peer, line, want))
            cells.append(line)
        notes = "; ".join("%s: %s" % (p, row.differs[p][0]) for p in PEERS if p in row.differs)
        table.append((row.name, cells, notes))
    return problems, table


def print_table(title, columns, table, shown):
    print("\n%s\n" % title)
    print("| %s | %s | note |" % (columns, " | ".join(PEERS)))
    print("|---|%s---|" % ("---|" * len(PEERS)))
    for name, cells, notes in table:
        print("| %s | %s | %s |" % (name, " | ".join(shown(c) for c in cells), notes))


def inner_sent(lines):
    """{injected row name: inner part} of what went on the air."""
    result, others = {}, []
    for line in lines:
        info = line.split(":", 1)[1]
        for row in INJECTED:
            payload = row.line.split(":", 1)[1]
            if info.startswith("}") and info.endswith(payload) and row.line.split(">")[0] in info:
                result[row.name] = info
                break
        else:
            others.append(line)
    return result, others


def run(binary, workdir):
    problems = []
    igates = [IGate(p, os.path.join(workdir, p.replace(" ", "").lower())) for p in PEERS]
    try:
        with concurrent.futures.ThreadPoolExecutor(len(igates)) as pool:
            list(pool.map(lambda g: g.start(binary), igates))
        # Dire Wolf gates nothing heard in the first 10 s of a connection: 3 s before its login, 7 after.
        time.sleep(max(0.0, igates[0].login + DIREWOLF_QUIET_AFTER_LOGIN - time.monotonic()))
        audio = b"".join(harness.frame_audio([u.frame for u in UPLOADS], workdir))
        for g in igates:
            g.dw.play(audio)
        for g in igates:
            g.dw.out.wait(lambda ls, g=g: len(g.dw.received(ls)) >= len(UPLOADS), 60,
                          "%s's Dire Wolf to decode the audio" % g.name)
        # Each gates a frame as it is decoded; aprx takes it from the KISS port first.
        for g in igates:
            g.standin.wait_uploads(sum(1 for u in UPLOADS if expected(u, g.name)), 15)

        ups, extra = {}, {}
        for g in igates:
            ups[g.name], extra[g.name] = uploaded_by_name(g.standin.uploads())
        p, table = check_rows(UPLOADS, ups, "upload")
        problems += p
        print_table("Uploads to APRS-IS (the q-construct, or left out)", "frame heard", table, q_of)
        for name, lines in extra.items():
            if lines:
                problems.append("%s also sent up %r" % (name, lines))

        for row in INJECTED[:-1]:
            for g in igates:
                g.standin.inject(row.line)
            time.sleep(1)
        time.sleep(2)  # the message is out before the position that follows it
        for g in igates:
            g.standin.inject(INJECTED[-1].line)
        sent, others = {}, {}
        for g in igates:
            sent[g.name], others[g.name] = inner_sent(g.transmitted(sum(1 for r in INJECTED if expected(r, g.name))))
        p, table = check_rows(INJECTED, sent, "transmission")
        problems += p
        print_table("Transmissions from APRS-IS (what went on the air)", "line from APRS-IS", table,
                    lambda c: "`%s`" % c if c else "nothing")
        for name, lines in others.items():
            if lines:
                problems.append("%s also sent on the air %r" % (name, lines))

        reconnect = {}
        closed = time.monotonic()
        for g in igates:
            g.standin.close_client()
        for g in igates:
            t = g.standin.wait_login(closed, RECONNECT_WAIT - (time.monotonic() - closed))
            reconnect[g.name] = [t - closed if t else None]
        silent = time.monotonic()
        for g in igates:
            g.standin.silent.set()
        for g in igates:
            t = g.standin.wait_login(silent, SILENCE_WAIT - (time.monotonic() - silent))
            reconnect[g.name].append(t - silent if t else None)
        print("\nReconnection (seconds until the next login)\n")
        print("| event | %s |" % " | ".join(PEERS))
        print("|---|%s" % ("---|" * len(PEERS)))
        for i, event in enumerate(("the stand-in closes", "the stand-in goes silent")):
            wait = RECONNECT_WAIT if i == 0 else SILENCE_WAIT
            print("| %s | %s |" % (event, " | ".join(
                "%.1f" % reconnect[p][i] if reconnect[p][i] is not None else "none within %d s" % wait
                for p in PEERS)))
        for p in PEERS:
            if tuple(t is not None for t in reconnect[p]) != RECONNECTS[p]:
                problems.append("reconnection: %s logged in again %r, expected %r" % (p, reconnect[p], RECONNECTS[p]))

        counted = igates[PEERS.index("Kestrin")].stats(binary)
        print("\nKestrin --stats: %s" % (counted[0] if counted else "(no IGate line)"))
        if counted != [STATS_LINE]:
            problems.append("Kestrin --stats gave %r, expected %r" % (counted, STATS_LINE))
    except harness.HarnessError as e:
        problems.append(str(e))
    finally:
        for g in igates:
            g.stop()
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if not harness.tools_present() or shutil.which("aprx") is None:
        print("direwolf, gen_packets or aprx not installed: skipped")
        return e2e_test.SKIPPED
    binary = os.path.abspath(args.kestrin)
    return harness.run_in_workdir("igate peer", args.keep, lambda workdir: run(binary, workdir))


if __name__ == "__main__":
    sys.exit(main())
