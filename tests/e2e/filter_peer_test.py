#!/usr/bin/env python3
"""Kestrin's Filter= against Dire Wolf's own FILTER, expression by expression.

The same frames, one of each APRS type, are played into Dire Wolf's own
digipeater (DIGIPEAT 0 0 with FILTER 0 0 expression) and, through a second
Dire Wolf as the packet engine, into a headless Kestrin with
Filter=expression. For each expression of the table the set of frames that
each repeated must be the same. Where Dire Wolf 1.6 lacks a term or an
operator, the row names it and Dire Wolf runs the equivalent expression
instead; where it differs by design, the row names the difference and both
sets are checked exactly. The table is printed: expression, the frames Dire
Wolf repeated, the frames Kestrin repeated.

With --peer aprx, aprx 2.9.1 digipeats instead, through Dire Wolf's KISS
port, with one "filter" line a term (the APRS-IS form, the terms it knows).

    filter_peer_test.py --kestrin build/bin/kestrin [--peer aprx] [--keep] [--rows NAME...]

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf, or no aprx for --peer aprx).
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402
import peer_test  # noqa: E402

# Kestrin's own position is e2e_test.POSITION: 51.30.00N 000.10.00W.
HERE = "51.5/-0.1667"

FRAMES = {
    "pos": "QQ1AB>APRS,WIDE2-1:!5130.00N/00010.00W-Home",
    "far": "QQ2CD>APRS,QQ4GH-2*,WIDE2-1:=4807.38N/01131.00E>Munich",
    "comp": "QQ1XY>APRS,WIDE2-1:!/4K!!NJ00>  Tcompressed",
    "mice": "QQ3EF>TRSY3T,WIDE1-1:`c-:l!hK\\>mice",
    "obj": "QQ1AB-1>APRS,WIDE2-1:;LEADER   *092345z5130.00N/00010.00W>object",
    "item": "QQ1AB-2>APRS,WIDE2-1:)AID #2!5130.00N/00010.00WAitem",
    "msg": "QQ5JK>APRS,WIDE2-1::QQ1AB    :Hello{1",
    "telem": "QQ5JK-2>APRS,WIDE2-1:T#005,199,000,255,073,123,01101001",
    "query": "QQ5JK-3>APRS,WIDE2-1:?APRS?",
    "status": "QQ6LM>APRS,WIDE2-1,QQ7XY:>Status text",
    "user": "QQ6LM-1>APRS,WIDE2-1:{Q1qwerty",
    "wx": "QQ7NP>APRS,WIDE2-1:_10090556c220s004g005t077",
    "wxpos": "QQ7NP-1>APRS,WIDE2-1:@092345z5130.00N/00010.00W_090/000g000t066",
    "nws": "SFDWXX>APRS,WIDE2-1::NWS-TORNA:Tornado warning",
    "third": "QQ8QR>APRS,WIDE2-1:}QQ9ST>APRS,TCPIP,QQ8QR*:!4807.38N/01131.00E>via igate",
    "overlay": "QQ1AB-9>APRS,WIDE2-1:!5130.00NS00010.00W#overlay S",
    "tocall": "QQ2CD-1>APDW16,WIDE1*,WIDE2-1:>dire wolf status",
}
NAMES = list(FRAMES)
INFOS = {harness.split_monitor(f)[3]: n for n, f in FRAMES.items()}


class Row:
    """One expression. `direwolf_expression`: what Dire Wolf runs instead,
    for the reason `lacks`. `differs`: a difference by design, with the
    frames each side must repeat."""

    def __init__(self, expression, direwolf_expression=None, lacks=None, differs=None, kestrin=None,
                 direwolf=None):
        self.expression, self.direwolf_expression, self.lacks = expression, direwolf_expression, lacks
        self.differs, self.kestrin, self.direwolf = differs, kestrin, direwolf

    @property
    def name(self):
        return self.expression


ROWS = [
    Row("t/p", differs="a third-party frame is the type of its inner packet in Kestrin, '}' in Dire Wolf",
        kestrin={"pos", "far", "comp", "mice", "wxpos", "third", "overlay"},
        direwolf={"pos", "far", "comp", "mice", "wxpos", "overlay"}),
    Row("t/oi"),
    Row("t/m"),
    Row("t/qstu"),
    Row("t/nw"),
    Row("t/h"),
    Row("r/%s/10" % HERE),
    Row("m/10", "r/%s/10" % HERE, lacks="Dire Wolf 1.6 has no m/: r/ at this station's position"),
    Row("f/QQ1AB/10", "r/%s/10" % HERE, lacks="Dire Wolf 1.6 has no f/: r/ at QQ1AB's position"),
    Row("a/52/-1/51/0", "r/%s/40" % HERE, lacks="Dire Wolf 1.6 has no a/: r/ over the same frames"),
    Row("p/QQ1", "b/QQ1*", lacks="Dire Wolf 1.6 has no p/: b/ with a trailing *"),
    Row("b/QQ5JK*"),
    Row("b/QQ5*K*", differs="Kestrin's * stands anywhere; Dire Wolf refuses one before the end, and repeats nothing",
        kestrin={"msg", "telem", "query"}, direwolf=set()),
    Row("o/LEADER | o/AID*"),
    Row("d/QQ4GH-2 | d/WIDE1"),
    Row("v/QQ7XY"),
    Row("u/APDW*"),
    Row("g/QQ1AB"),
    Row("s/->", differs="a third-party frame's symbol is its inner packet's in Kestrin; Dire Wolf reads none",
        kestrin={"pos", "far", "comp", "obj", "third"}, direwolf={"pos", "far", "comp", "obj"}),
    Row("s//#/S"),
    Row("t/p & ! b/QQ1*", differs="the third-party frame's inner packet is a position in Kestrin",
        kestrin={"far", "mice", "wxpos", "third"}, direwolf={"far", "mice", "wxpos"}),
    Row("( t/s | t/m ) & ! d/*"),
    Row("t/sm -b/QQ6LM", "t/sm & ! b/QQ6LM", lacks="Dire Wolf has no excluding -term: & ! in its place"),
    Row("t/h b/QQ7NP*", "t/h | b/QQ7NP*", lacks="Dire Wolf needs | between terms, Kestrin takes a blank for it"),
    Row("t/w/QQ1AB/20", "t/w & r/%s/20" % HERE, lacks="Dire Wolf 1.6 has no t/types/call/km: & r/ in its place"),
]


# aprx 2.9.1 takes the APRS-IS form only: one "filter" line a term, no operators.
# Its rows compare the frames aprx repeated with Kestrin's, differences named.
APRX_ROWS = [
    Row("t/p", differs="aprx does not count a position with an overlay (S#) as t/p, though r/ reads it",
        kestrin={"pos", "far", "comp", "mice", "wxpos", "third", "overlay"},
        direwolf={"pos", "far", "comp", "mice", "wxpos", "third"}),
    Row("t/oi"), Row("t/m"), Row("t/qstu"), Row("t/nw"),
    Row("r/%s/10" % HERE), Row("m/10"),
    Row("f/QQ1AB/10", differs="aprx's f/ looks in its APRS-IS history, which a digipeater on radio alone lacks",
        kestrin={"pos", "comp", "obj", "item", "wxpos", "overlay"}, direwolf=set()),
    Row("a/52/-1/51/0"),
    Row("p/QQ1"), Row("b/QQ5JK*"), Row("o/LEADER"),
    Row("d/QQ4GH-2", differs="aprx's d/ passes no frame a digipeater has repeated",
        kestrin={"far"}, direwolf=set()),
    Row("u/APDW*"),
    Row("b/QQ5*K*", differs="aprx takes a * only at the end of a name, and this one matches nothing there",
        kestrin={"msg", "telem", "query"}, direwolf=set()),
    Row("t/w/QQ1AB/20", differs="aprx's t/types/call/km, as its f/, finds no position of QQ1AB",
        kestrin={"wxpos"}, direwolf=set()),
    Row("s/->"), Row("s//#/S"), Row("t/sm -b/QQ6LM"), Row("t/o b/QQ7NP*"),
]
# aprx 2.9.1 refuses g/, v/ and t/h in its configuration and does not start: no rows.

MYLOC = "myloc lat 5130.00N lon 00010.00W\n"

def repeated(transmitted):
    """The names of the frames among the transmissions."""
    return {INFOS[harness.split_monitor(l.split("] ", 1)[1])[3]] for l in transmitted
            if harness.split_monitor(l.split("] ", 1)[1])[3] in INFOS}


def direwolf_repeats(workdir, expression):
    os.makedirs(workdir)
    dw = harness.DireWolf(workdir, config_extra=peer_test.DIGIPEAT + "FILTER 0 0 %s\n" % expression)
    try:
        dw.start()
        frames = list(FRAMES.values())
        dw.play(b"".join(harness.frame_audio(frames, workdir)))
        dw.out.wait(lambda ls: len(dw.received(ls)) >= len(frames), 60, "Dire Wolf to decode the audio")
        time.sleep(0.5)  # its digipeater queues a repeat as it decodes the frame
        return repeated(peer_test.wait_for_marker(dw, dw.port))
    finally:
        dw.stop()


def aprx_repeats(workdir, expression):
    os.makedirs(workdir)
    kiss = harness.free_port()
    dw = harness.DireWolf(workdir, config_extra="KISSPORT %d\n" % kiss)
    aprx = None
    try:
        dw.start()
        conf = os.path.join(workdir, "aprx.conf")
        source = f"    source {e2e_test.SUBALIAS}\n" + "".join("    filter %s\n" % term for term in expression.split())
        with open(conf, "w") as f:
            f.write(harness.aprx_conf(e2e_test.SUBALIAS, workdir, kiss, source, head=MYLOC))
        aprx = subprocess.Popen(["aprx", "-d", "-L", "-f", conf], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        dw.out.wait(lambda ls: any("KISS" in l and "ttached" in l for l in ls), 30, "aprx on the KISS port")
        frames = list(FRAMES.values())
        dw.play(b"".join(harness.frame_audio(frames, workdir)))
        dw.out.wait(lambda ls: len(dw.received(ls)) >= len(frames), 60, "Dire Wolf to decode the audio")
        time.sleep(2)  # aprx takes the frames from the KISS port and sends its repeats back
        return repeated(peer_test.wait_for_marker(dw, dw.port))
    finally:
        if aprx:
            aprx.terminate()
            aprx.wait(10)
        dw.stop()


def kestrin_repeats(binary, workdir, expression):
    digi = e2e_test.digi_settings(Filter=expression)
    cases = [e2e_test.Case(f, outcome="") for f in FRAMES.values()]
    scenario = e2e_test.Scenario("filter", cases, digi=digi, digi_from=[("QQ4GH-2", True)],
                                 position=e2e_test.POSITION)
    with e2e_test.digipeater(scenario, binary, workdir) as d:
        e2e_test.play_and_handle(scenario, d.dw, d.proxy, d.station)
        return repeated(e2e_test.transmitted_in_order(scenario, d))


def shown(names):
    return " ".join(n for n in NAMES if n in names) or "(none)"


def run_row(binary, workdir, n, row, peer):
    base = os.path.join(workdir, "row%02d" % n)
    if peer == "aprx":
        dw = aprx_repeats(os.path.join(base, "aprx"), row.expression)
    else:
        dw = direwolf_repeats(os.path.join(base, "direwolf"), row.direwolf_expression or row.expression)
    k = kestrin_repeats(binary, os.path.join(base, "kestrin"), row.expression)
    return dw, k


def agrees(row, dw, k):
    if row.differs:
        return k == row.kestrin and dw == row.direwolf
    return k == dw


def run(binary, workdir, rows, peer):
    problems, lines = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        futures = [pool.submit(run_row, binary, workdir, n, row, peer) for n, row in enumerate(rows)]
        for n, (row, future) in enumerate(zip(rows, futures)):
            try:
                dw, k = future.result()
                # An engine that loses a frame while six rows share the machine says nothing of the
                # filter: a row that disagrees is played once more before it counts.
                if not agrees(row, dw, k):
                    dw, k = run_row(binary, workdir, n + len(rows), row, peer)
            except harness.HarnessError as e:
                problems.append("%s: %s" % (row.expression, e))
                continue
            note = ""
            if row.differs:
                note = "differs: " + row.differs
                if k != row.kestrin or dw != row.direwolf:
                    problems.append("%s (%s): Kestrin %s, %s %s; expected %s and %s"
                                    % (row.expression, row.differs, shown(k), peer, shown(dw), shown(row.kestrin),
                                       shown(row.direwolf)))
            else:
                if row.lacks:
                    note = "%s (Dire Wolf ran %s)" % (row.lacks, row.direwolf_expression)
                if k != dw:
                    problems.append("%s: Kestrin repeated %s, %s %s" % (row.expression, shown(k), peer, shown(dw)))
            cells = (row.expression, shown(dw), shown(k), note)
            lines.append("| `%s` | %s | %s | %s |" % tuple(c.replace("|", "\\|") for c in cells))
    print("| expression | %s repeated | Kestrin repeated | note |" % peer)
    print("|---|---|---|---|")
    print("\n".join(lines))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--peer", choices=["Dire Wolf", "aprx"], default="Dire Wolf")
    parser.add_argument("--rows", nargs="*", help="only these expressions")
    args = parser.parse_args()
    if not harness.tools_present() or (args.peer == "aprx" and shutil.which("aprx") is None):
        print("direwolf, gen_packets or aprx not installed: skipped")
        return e2e_test.SKIPPED
    table = APRX_ROWS if args.peer == "aprx" else ROWS
    rows = [r for r in table if not args.rows or r.expression in args.rows]
    binary = os.path.abspath(args.kestrin)
    return harness.run_in_workdir("filter peer " + args.peer, args.keep,
                                  lambda workdir: run(binary, workdir, rows, args.peer))


if __name__ == "__main__":
    sys.exit(main())
