#!/usr/bin/env python3
"""End-to-end tests: a headless Kestrin digipeating through a real Dire Wolf.

Each scenario plays known frames into Dire Wolf as audio, lets Kestrin judge
them, and checks, exactly:
  - Kestrin's status lines for every frame (summary, data, outcome);
  - the multiset of frames Dire Wolf transmitted, as Dire Wolf prints them;
  - the AGW set-up and shutdown (register, raw frames on, unregister, exit 0);
  - that no run-time failure reached the error log;
  - settings written back to the store at exit, where the scenario says.
Frames are written as Kestrin decodes them: every digipeater that has
repeated a frame carries "*" (Dire Wolf prints only the last one).

    e2e_test.py --kestrin build/bin/kestrin --scenario wide [--keep]

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf installed).
"""

import argparse
import collections
import contextlib
import datetime
import glob
import hashlib
import hmac
import os
import socket
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SKIPPED = 77

CALLSIGN = "QQ0OP"
SUBALIAS = "QQ0DG-1"
POSITION = ("5130.00N", "00010.00W")
BEACON_POS = "[0L] QQ0DG-1>CQ,WIDE2-2:{{P51.30.00N,000.10.00W"
MARKER = "QQ0TST>TEST:end of run"
MARKER_SENT = "[0L] " + MARKER


KEY = "e2e shared key"


def proof(source, dest, command, minute=None):
    """The remote command proof, made here as any other program would make it."""
    if minute is None:
        minute = int(time.time()) // 60
    message = "%s>%s:%s:%d" % (source, dest, command, minute)
    return hmac.new(KEY.encode("latin-1"), message.encode("latin-1"), hashlib.sha256).hexdigest()[:16].upper()


def digi_settings(**changes):
    keys = {
        "Callsign": CALLSIGN, "SubAlias": SUBALIAS, "Alias": "RELAY",
        "Enabled": "True", "EnableWide": "True", "EnableTrace": "True", "Dupe": "9",
        "IPAddress": "127.0.0.1", "PortEnabled 0": "True", "IgnoreIgate": "False",
        "DigiTxInterval": "10", "DigiTxPath": "WIDE2-2", "DigiTxPort": "0", "Log": "False",
    }
    keys.update(changes)
    return keys


class Case:
    """One frame heard. `sent` is Dire Wolf's line for its repetition; a
    frame that is not repeated has the outcome text Kestrin shows instead."""

    def __init__(self, frame, outcome=None, sent=None):
        self.frame, self.outcome, self.sent = frame, outcome, sent


def heard(frame, outcome):
    return Case(frame, outcome=outcome)


def repeated(frame, sent):
    return Case(frame, sent=sent)


class Scenario:
    def __init__(self, name, cases, digi=None, rules=("+*",), digi_from=(), position=None,
                 beacons=(), saved=None, daily_log=False, ends_itself=False, reconnect=False):
        self.name, self.cases = name, cases
        self.reconnect = reconnect      # the engine closes the first connection
        self.ends_itself = ends_itself  # a remote shutdown, not SIGINT, ends Kestrin
        self.digi = digi or digi_settings()
        self.rules, self.digi_from, self.position = rules, digi_from, position
        self.beacons = list(beacons)    # transmissions that are not repetitions
        self.saved = saved or {}        # [Digi] keys expected in the store after exit
        self.daily_log = daily_log      # check the daily frame log in the data folder


SCENARIOS = [
    Scenario("wide", daily_log=True, digi=digi_settings(Log="True"), cases=[
        repeated("QQ1AB>APRS,WIDE2-2:!5130.00N/00010.00W-Home station",
                 "[0L] QQ1AB>APRS,WIDE2-1:!5130.00N/00010.00W-Home station"),
        repeated("QQ2CD-9>APDR15,WIDE1-1,WIDE2-1:=5129.50N/00005.25W>Mobile",
                 "[0H] QQ2CD-9>APDR15,WIDE1*,WIDE2-1:=5129.50N/00005.25W>Mobile"),
        repeated("QQ2CD-7>APRS,QQ1AB-1*,WIDE2-1:>On the road",
                 "[0H] QQ2CD-7>APRS,QQ1AB-1,WIDE2*:>On the road"),
        repeated("QQ5JK>APRS,WIDE3-3:>Three hops", "[0L] QQ5JK>APRS,WIDE3-2:>Three hops"),
        # gen_packets-style trailing newline, and bytes past 127: shown cleaned, repeated as heard
        repeated("QQ5JK-2>APRS,WIDE2-2:>Line end\n", "[0L] QQ5JK-2>APRS,WIDE2-1:>Line end<0x0a>"),
        repeated("QQ5JK-4>APRS,WIDE2-2:>Caf\xe9 \x7fopen", "[0L] QQ5JK-4>APRS,WIDE2-1:>Caf\xe9 <0x7f>open"),
        # only the next hop is examined
        heard("QQ5JK-3>APRS,QQ9ZZ,WIDE2-2:>Not for us", "Ignored - Nothing to Do"),
    ]),
    Scenario("trace", cases=[
        repeated("QQ6LM>APRS,TRACE3-3:>Trace me",
                 "[0H] QQ6LM>APRS,QQ0DG-1*,TRACE3-2:>Trace me"),
        repeated("QQ6LM-1>APRS,TRACE1-1:>Last trace hop",
                 "[0H] QQ6LM-1>APRS,QQ0DG-1,TRACE1*:>Last trace hop"),
        repeated("QQ6LM-2>APRS,WIDE1*,TRACE2-2:>After a fill-in",
                 "[0H] QQ6LM-2>APRS,WIDE1,QQ0DG-1*,TRACE2-1:>After a fill-in"),
    ]),
    Scenario("alias", cases=[
        repeated("QQ7NP>APRS,RELAY,WIDE2-2:>Via the alias",
                 "[0H] QQ7NP>APRS,QQ0DG-1*,WIDE2-2:>Via the alias"),
        repeated("QQ7NP-1>APRS,QQ0DG-1,WIDE2-1:>Via the sub-alias",
                 "[0H] QQ7NP-1>APRS,QQ0DG-1*,WIDE2-1:>Via the sub-alias"),
        heard("QQ7NP-2>APRS,QQ0DG-1*,WIDE2-1:>Heard back", "Ignored - Already Digi'd"),
    ]),
    Scenario("dupe", cases=[
        repeated("QQ5JK>APRS,WIDE2-2:>Hello", "[0L] QQ5JK>APRS,WIDE2-1:>Hello"),
        heard("QQ5JK>APRS,QQ1AB-1*,WIDE2-1:>Hello", "Dup Failed"),
        heard("QQ5JK>APRS,WIDE1*,WIDE2-1:>Hello", "Dup Failed"),
        # new data from the same station is not a duplicate
        repeated("QQ5JK>APRS,WIDE2-2:>Hello again", "[0L] QQ5JK>APRS,WIDE2-1:>Hello again"),
    ]),
    Scenario("digifrom", digi_from=[("QQ1AB-1", False), ("QQ4GH-2", True)],
             saved={"DigiFrom 0": "QQ1AB-1", "bDigiFrom 0": "False",
                    "DigiFrom 1": "QQ4GH-2", "bDigiFrom 1": "True",
                    "DigiFrom 2": "QQ3EF", "bDigiFrom 2": "False", "DigiFrom 3": ""},
             cases=[
        heard("QQ2CD-9>APRS,QQ1AB-1*,WIDE2-1:>Through a refused digi", "Ignored Digi from QQ1AB-1"),
        repeated("QQ2CD-8>APRS,QQ4GH-2*,WIDE2-1:>Through an accepted digi",
                 "[0H] QQ2CD-8>APRS,QQ4GH-2,WIDE2*:>Through an accepted digi"),
        # a digi heard for the first time is entered unmarked, so refused
        heard("QQ2CD-7>APRS,QQ3EF*,WIDE2-2:>Through a new digi", "Ignored Digi from QQ3EF"),
        # generic aliases and direct frames are always accepted
        repeated("QQ2CD-6>APRS,RELAY*,WIDE2-1:>Through a relay",
                 "[0H] QQ2CD-6>APRS,RELAY,WIDE2*:>Through a relay"),
        repeated("QQ2CD-5>APRS,WIDE2-2:>Direct", "[0L] QQ2CD-5>APRS,WIDE2-1:>Direct"),
    ]),
    Scenario("beacons", position=POSITION, digi_from=[("QQ4GH-2", True), ("QQ1AB-1", False)],
             beacons=[BEACON_POS, "[0L] QQ0DG-1>CQ,WIDE2-2:{{CDIGIS,Enabled - ,QQ4GH-2"] * 2,
             saved={"DigiFromLat 0": "5145.00N", "DigiFromLon 0": "00120.00W"},
             cases=[
        # an info request is answered with both beacons again
        heard("QQ9ST>CQ,WIDE2-2:{{CREQINFO",
              "Info request from QQ9ST - not repeated; answered unless another was within 30 s"),
        heard("QQ4GH-2>CQ,WIDE2-2:{{P51.45.00N,001.20.00W", "Digi Command -  Digi position QQ4GH-2"),
        heard("QQ4GH-2>CQ,WIDE2-2:{{CDIGIS,Enabled - ,QQ1AB-1", "Digi Command - Active digis from QQ4GH-2"),
    ]),
    Scenario("remote", position=POSITION, digi=digi_settings(RemoteCommandFrom="QQ9OP,QQ9OP-7"),
             # Dire Wolf shows a trailing blank as <0x20>
             beacons=[BEACON_POS, "[0L] QQ0DG-1>CQ,WIDE2-2:{{CDIGIS,Enabled -<0x20>"] * 2
             + [BEACON_POS, "[0L] QQ0DG-1>CQ,WIDE2-2:{{CDIGIS,Disabled -<0x20>"],
             saved={"Enabled": "True"},
             cases=[
        # only listed senders are obeyed, and only when addressed to the sub-alias
        heard("QQ9XX>QQ0DG-1,WIDE2-2:{{CDIGI OFF", "Digi-to-digi message from QQ9XX - not repeated, nothing done"),
        heard("QQ9OP>CQ,WIDE2-2:{{CDIGI OFF", "Digi-to-digi message from QQ9OP - not repeated, nothing done"),
        heard("QQ9OP>QQ0DG-1,WIDE2-2:{{CDIGI OFF", "Digi Command - Digi Disabled by QQ9OP"),
        heard("QQ5JK>APRS,WIDE2-2:>While off", "Ignored - Digi Off"),
        heard("QQ9OP-7>QQ0DG-1,WIDE2-2:{{Cdigi on", "Digi Command - Digi Enabled by QQ9OP-7"),
        repeated("QQ5JK-1>APRS,WIDE2-2:>On again", "[0L] QQ5JK-1>APRS,WIDE2-1:>On again"),
    ]),
    # With a shared key only a proven command is obeyed, and only once.
    Scenario("remote_keyed", position=POSITION,
             digi=digi_settings(RemoteCommandFrom="QQ9OP", RemoteCommandKey=KEY),
             beacons=[BEACON_POS, "[0L] QQ0DG-1>CQ,WIDE2-2:{{CDIGIS,Enabled -<0x20>",
                      BEACON_POS, "[0L] QQ0DG-1>CQ,WIDE2-2:{{CDIGIS,Disabled -<0x20>"],
             saved={"RemoteCommandKey": KEY},
             cases=[
        heard("QQ9OP>QQ0DG-1,WIDE2-2:{{CDIGI OFF", "Digi Command - Refused from QQ9OP"),
        heard("QQ9OP>QQ0DG-1,WIDE2-2:{{CDIGI OFF,0123456789ABCDEF", "Digi Command - Refused from QQ9OP"),
        heard("QQ9OP>QQ0DG-1,WIDE2-2:{{CDIGI OFF," + proof("QQ9OP", "QQ0DG-1", "DIGI OFF"),
              "Digi Command - Digi Disabled by QQ9OP"),
        heard("QQ5JK>APRS,WIDE2-2:>While off", "Ignored - Digi Off"),
        heard("QQ9OP>QQ0DG-1,WIDE2-2:{{CDIGI OFF," + proof("QQ9OP", "QQ0DG-1", "DIGI OFF"),
              "Digi Command - Refused from QQ9OP"),
    ]),
    # Buffer is not in the store before: written back, it shows the save ran.
    Scenario("shutdown", ends_itself=True, digi=digi_settings(RemoteCommandFrom="QQ9OP"),
             saved={"Buffer": "500", "RemoteCommandFrom": "QQ9OP"},
             cases=[
        heard("QQ9OP>QQ0DG-1,WIDE2-2:{{CSHUTDOWN", "Digi Command - Digi shutdown by QQ9OP"),
    ]),
    # Connection closed by the engine: retried, and set up afresh.
    Scenario("reconnect", reconnect=True, position=POSITION,
             beacons=[BEACON_POS, "[0L] QQ0DG-1>CQ,WIDE2-2:{{CDIGIS,Enabled -<0x20>"] * 2,
             cases=[
        repeated("QQ5JK>APRS,WIDE2-2:>After the break", "[0L] QQ5JK>APRS,WIDE2-1:>After the break"),
    ]),
    Scenario("filters", rules=("-QQ3*", "+*"), digi=digi_settings(IgnoreIgate="True"), cases=[
        heard("QQ0OP>APRS,WIDE2-2:>My own station", "Ignored - My Station"),
        heard("QQ8QR>QQ0DG-1,WIDE2-2:Hello digi", "Addressed to this station - not repeated"),
        heard("QQ3XY>APRS,WIDE2-2:>Refused by a rule", "Ignored - Failed Rules"),
        heard("QQ8QR-1>APRS:>No path", "Ignored - No Digis"),
        heard("QQ8QR-2>APRS,QQ1AB-1*,WIDE2*:>Path used up", "Ignored - Nothing to Do"),
        heard("QQ8QR-3>APRS,WIDE2-2:}QQ7AA>APRS,TCPIP,QQ8QR-3*::QQ0OP    :Hi{01",
              "Ignored - Igate Traffic"),
        repeated("QQ8QR-4>APRS,WIDE2-2::QQ7AA    :Radio message{02",
                 "[0L] QQ8QR-4>APRS,WIDE2-1::QQ7AA    :Radio message{02"),
    ]),
]


def filtered(text):
    """The information text as Kestrin handles it: codes 32..127 only,
    shown as its headless output prints a row."""
    return harness.console_row("".join(c for c in text if 32 <= ord(c) <= 127))


def check_records(scenario, records):
    problems = []
    for n, case in enumerate(scenario.cases):
        src, dst, via, info = harness.split_monitor(case.frame)
        expected = {"from": src, "to": dst, "port": 1, "via": via}
        if case.sent:
            head = harness.marked_view(case.sent.split("] ", 1)[1]).split(":", 1)[0]
            lines = [filtered(info), head, filtered(info)]
        else:
            lines = [filtered(info), case.outcome]
        if n >= len(records):
            problems.append("no status lines for frame %d %r" % (n, case.frame))
            continue
        actual = dict(records[n])
        actual_lines = actual.pop("lines")
        if actual != expected or actual_lines != lines:
            problems.append("frame %d %r:\n    expected %r %r\n    actual   %r %r"
                            % (n, case.frame, expected, lines, actual, actual_lines))
    for extra in records[len(scenario.cases):]:
        problems.append("status lines for a frame not played: %r" % extra)
    return problems


def check_transmitted(scenario, transmitted):
    expected = collections.Counter([c.sent for c in scenario.cases if c.sent] + scenario.beacons)
    actual = collections.Counter(transmitted)
    problems = []
    for line, count in (expected - actual).items():
        problems.append("not transmitted%s: %s" % (" (%d times)" % count if count > 1 else "", line))
    for line, count in (actual - expected).items():
        problems.append("transmitted unexpectedly%s: %s" % (" (%d times)" % count if count > 1 else "", line))
    return problems


def check_agw(sent):
    kinds = [(k, call) for k, call, _ in sent]
    problems = []
    if ("X", CALLSIGN) not in kinds:
        problems.append("no registration (X) of %s" % CALLSIGN)
    if ("x", CALLSIGN) not in kinds:
        problems.append("no unregistration (x) of %s at exit" % CALLSIGN)
    return problems


def check_saved(scenario, store):
    if not scenario.saved:
        return []
    digi = harness.read_ini(os.path.join(store, "Kestrin.ini")).get("digi", {})
    return ["store after exit: %s=%r, expected %r" % (key, digi.get(key.lower()), value)
            for key, value in scenario.saved.items() if digi.get(key.lower(), "") != value]


def check_daily_log(scenario, data_dir, started):
    """Two lines of 264 characters per frame, in the file named by the date."""
    names = {started.strftime("%d%m%Y.txt"), datetime.datetime.now().strftime("%d%m%Y.txt")}
    found = [p for p in glob.glob(os.path.join(data_dir, "*.txt")) if os.path.basename(p) in names]
    if not found:
        return ["no daily log ddmmyyyy.txt in the data folder: %r" % os.listdir(data_dir)]
    lines = []
    for path in sorted(found):
        with open(path, "rb") as f:
            lines += f.read().split(b"\r\n")[:-1]
    problems = []
    if len(lines) != 2 * len(scenario.cases):
        problems.append("daily log has %d lines, expected %d" % (len(lines), 2 * len(scenario.cases)))
    problems += ["daily log line of %d characters: %r" % (len(l), l) for l in lines if len(l) != 264]
    first = scenario.cases[0].frame
    src, dst, via, _ = harness.split_monitor(first)
    summary = "From %s To %s Port=1 Via %s" % (src, dst, via)
    if lines and summary.encode() not in lines[0][:132]:
        problems.append("daily log's first line lacks %r: %r" % (summary, lines[0]))
    return problems


def raw_frames_on(times):
    return lambda sent: sum(1 for k, _, _ in sent if k == "k") >= times


def play_and_handle(scenario, dw, proxy, station):
    """Plays the frames once raw frames are on; returns when Kestrin has
    shown its outcome for each of them and handed over every repetition."""
    proxy.wait(raw_frames_on(1), 20, '"k" (raw frames on)')
    proxy.sync()
    if scenario.reconnect:
        proxy.drop()
        proxy.wait(raw_frames_on(2), 30, '"k" again after reconnecting')
        proxy.sync()
    frames = [c.frame for c in scenario.cases]
    dw.play(b"".join(harness.frame_audio(frames, dw.workdir)))

    want = [harness.render(harness.tnc2_display(f)) for f in frames]
    dw.out.wait(lambda ls: len(dw.received(ls)) >= len(want), 60, "Dire Wolf to decode the audio")
    if dw.received()[:len(want)] != want:
        raise harness.HarnessError("Dire Wolf decoded %r, expected %r" % (dw.received(), want))

    def handled(lines):
        records = station.records(lines)
        return len(records) >= len(frames) and len(records[len(frames) - 1]["lines"]) >= 2
    station.out.wait(handled, 15, "Kestrin's status lines for every frame")

    # Kestrin sends a repetition just after showing it; wait for as many as
    # it showed or as are expected, whichever is more.
    shown = sum(1 for r in station.records() if len(r["lines"]) > 1 and ">" in r["lines"][1])
    count = len(scenario.beacons) + max(shown, sum(1 for c in scenario.cases if c.sent))
    proxy.wait(lambda sent: sum(1 for k, _, _ in sent if k == "K") >= count, 10,
               "%d raw frames (K)" % count)


def finish(scenario, dw, proxy, station):
    """Ends Kestrin (unless it ends itself) and returns its exit status and
    everything Dire Wolf transmitted. A marker frame queued after Kestrin's
    last one shows when they are all out."""
    marker_frame = harness.agw_frame("K", b"QQ0TST", b"TEST", harness.raw_ui_frame(MARKER))
    if scenario.ends_itself:
        status = station.wait(15)
        # Its frames are in Dire Wolf's queue already; a new client's come after them.
        with socket.create_connection(("127.0.0.1", dw.port)) as engine:
            engine.sendall(marker_frame)
            lines = dw.out.wait(lambda ls: ls if MARKER_SENT in ls else None, 30, "the marker's transmission")
    else:
        proxy.inject(marker_frame)
        lines = dw.out.wait(lambda ls: ls if MARKER_SENT in ls else None, 30, "the marker's transmission")
        status = station.stop()
    return status, dw.transmitted(lines[:lines.index(MARKER_SENT)])


def check_error_log(scenario, d):
    """No run-time failure in the error log but those the scenario expects."""
    problems = []
    error_log = os.path.join(d.data_dir, "LogError.Log")
    if os.path.exists(error_log):
        with open(error_log, encoding="latin-1") as f:
            logged = f.read()
        # The start-up messages are logged too; failures are the reports.
        # A close by the engine is reported as a loss, the reconnection as a notice.
        failures = [line for line in logged.splitlines() if "Error N\xb0" in line]
        # A refused remote command is reported as well, with its sender and reason, never the key.
        refusals = [line for line in failures if "Remote command DIGI OFF from QQ9OP refused: " in line]
        if "RemoteCommandKey" in scenario.digi:
            if not refusals or KEY in logged:
                problems.append("the refusals are not logged, or the key is:\n" + logged)
            mode = os.stat(os.path.join(d.store, "Kestrin.ini")).st_mode & 0o777
            if mode != 0o600:
                problems.append("Kestrin.ini holding the key has mode %o, expected 600" % mode)
        failures = [line for line in failures if line not in refusals]
        if scenario.reconnect:
            losses = [line for line in failures if "closed the connection; connecting again in 10 s" in line]
            if len(losses) != 1 or logged.count(" is connected again, after ") != 1:
                problems.append("the engine's close and the reconnection are not logged once each:\n" + logged)
            failures = [line for line in failures if line not in losses]
        if failures:
            problems.append("run-time failures were logged:\n" + logged)
    return problems


class Digipeater:
    """What a scenario runs on: Dire Wolf, the proxy, the station and its folders."""

    def __init__(self, dw, store, data_dir):
        self.dw, self.store, self.data_dir = dw, store, data_dir
        self.proxy = self.station = None
        self.started = None  # when the station started: the day of its first daily log


@contextlib.contextmanager
def digipeater(scenario, binary, workdir):
    """A headless Kestrin with the scenario's store, behind a recording proxy on
    a fresh Dire Wolf; all three are ended on the way out, whatever happened."""
    engine_dir, store, data_dir = (os.path.join(workdir, d) for d in ("engine", "store", "data"))
    os.makedirs(engine_dir)
    d = Digipeater(harness.DireWolf(engine_dir), store, data_dir)
    try:
        d.dw.start()
        d.proxy = harness.AgwProxy(d.dw.port)
        harness.prepare_store(store, dict(scenario.digi, IPPort=str(d.proxy.port)), scenario.rules,
                              scenario.digi_from, scenario.position)
        d.started = datetime.datetime.now()
        d.station = harness.Kestrin(binary, store, data_dir)
        yield d
    finally:
        if d.station:
            d.station.stop()
        d.dw.stop()
        if d.proxy:
            d.proxy.close()


def transmitted_in_order(scenario, d):
    """What Dire Wolf transmitted, once the station has stopped in order (status 0)."""
    status, transmitted = finish(scenario, d.dw, d.proxy, d.station)
    if status != 0:
        raise harness.HarnessError("Kestrin ended with status %r" % status)
    return transmitted


def run(scenario, binary, workdir):
    problems = []
    d = None
    try:
        with digipeater(scenario, binary, workdir) as d:
            try:
                play_and_handle(scenario, d.dw, d.proxy, d.station)
            except harness.HarnessError as e:
                problems.append(str(e))  # what Kestrin did show is still checked
            status, transmitted = finish(scenario, d.dw, d.proxy, d.station)

            problems += check_records(scenario, d.station.records())
            problems += check_transmitted(scenario, transmitted)
            if status != 0:
                problems.append("Kestrin ended with status %r, expected 0" % status)
            problems += check_agw(d.proxy.sent)
            problems += check_saved(scenario, d.store)
            problems += check_error_log(scenario, d)
            if scenario.daily_log:
                problems += check_daily_log(scenario, d.data_dir, d.started)
    except harness.HarnessError as e:
        problems.append(str(e))

    if problems:
        if d and d.station:
            print("--- Kestrin standard output:\n" + "\n".join(d.station.out.snapshot()))
            print("--- Kestrin standard error:\n" + "\n".join(d.station.err.snapshot()))
            print("--- AGW frames Kestrin sent: %s" % " ".join(k for k, _, _ in d.proxy.sent))
        if d:
            print("--- Dire Wolf output:\n" + "\n".join(d.dw.out.snapshot()))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True, help="the kestrin executable")
    parser.add_argument("--scenario", required=True, choices=[s.name for s in SCENARIOS])
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    if not harness.tools_present():
        print("direwolf or gen_packets not installed: skipped")
        return SKIPPED
    scenario = next(s for s in SCENARIOS if s.name == args.scenario)
    binary = os.path.abspath(args.kestrin)
    return harness.run_in_workdir(scenario.name, args.keep, lambda workdir: run(scenario, binary, workdir))


if __name__ == "__main__":
    sys.exit(main())
