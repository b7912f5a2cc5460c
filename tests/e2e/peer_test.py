#!/usr/bin/env python3
"""Kestrin with OwnCallInWide=True against Dire Wolf's own digipeater.

With --preempt TRACE, MARK or DROP, both take the same Preempt option, and the
frames are those where this station's name stands later in the path.

The same frames are played into two Dire Wolfs: one digipeats them itself
(MYCALL set to Kestrin's SubAlias, an alias pattern for Kestrin's Alias and a
WIDEn-N pattern), the other is the packet engine of a headless Kestrin. The
transmissions of the two are compared frame by frame, priority queue
included. Where Kestrin's repeat decision differs from Dire Wolf's by design,
the case names the difference and both outcomes are checked exactly.

    peer_test.py --kestrin build/bin/kestrin [--preempt MODE] [--keep]

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf installed).
"""

import argparse
import os
import socket
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402

SUBALIAS = e2e_test.SUBALIAS
DIGIPEAT = "MYCALL %s\nDIGIPEAT 0 0 ^RELAY$ ^WIDE[1-7]-[1-7]$\n" % SUBALIAS
FULL_PATH = ",".join("QQ1%s*" % c for c in "ABCDEFG")


class Case:
    """One frame. `differs` names a difference by design; `kestrin` and
    `direwolf` are then each side's transmission (None: not repeated)."""

    def __init__(self, name, frame, differs=None, kestrin=None, direwolf=None):
        self.name, self.frame = name, frame
        self.differs, self.kestrin, self.direwolf = differs, kestrin, direwolf


CASES = [
    Case("wide22", "QQ1AB>APRS,WIDE2-2:>wide 2-2"),
    Case("wide21_after_a_digi", "QQ1AB-2>APRS,QQ4GH-2*,WIDE2-1:>wide 2-1 after a digi"),
    Case("wide11", "QQ2CD>APRS,WIDE1-1:>wide 1-1"),
    Case("fill_in_then_wide", "QQ2CD-9>APRS,WIDE1-1,WIDE2-1:>fill-in then wide"),
    Case("wide33", "QQ5JK>APRS,WIDE3-3:>wide 3-3"),
    Case("wide77", "QQ5JK-1>APRS,WIDE7-7:>wide 7-7"),
    Case("wide32_used_once", "QQ5JK-2>APRS,QQ1AB-1*,WIDE3-2:>wide 3-2"),
    Case("alias", "QQ7NP>APRS,RELAY,WIDE2-2:>via the alias"),
    Case("subalias_named", "QQ7NP-1>APRS,%s,WIDE2-1:>via the sub-alias" % SUBALIAS),
    Case("path_full", "QQ8QR>APRS,%s,WIDE2-2:>eight digipeaters" % FULL_PATH),
    Case("other_station_first", "QQ9ZZ-1>APRS,QQ9YY,WIDE2-2:>not for us"),
    Case("duplicate", "QQ1AB>APRS,QQ4GH-2*,WIDE2-1:>wide 2-2"),
    Case("heard_back", "QQ9ZZ>APRS,%s*,WIDE2-1:>heard back" % SUBALIAS,
         differs="Kestrin repeats no frame that its SubAlias has repeated (Already Digi'd)",
         kestrin=None,
         direwolf="[0H] QQ9ZZ>APRS,%s,%s*:>heard back" % (SUBALIAS, SUBALIAS)),
    Case("hop_count_above_7", "QQ9ZZ-2>APRS,WIDE2-8:>eight hops left",
         differs="Kestrin's WIDEn-N takes any digit, Dire Wolf's pattern only 1 to 7",
         kestrin="[0H] QQ9ZZ-2>APRS,%s*,WIDE2-7:>eight hops left" % SUBALIAS,
         direwolf=None),
]


PREEMPT_CASES = [
    Case("alias_later", "QQ2AB>APRS,QQ5CA*,QQ5CB,QQ5CC,RELAY,QQ5CE:>alias later in the path"),
    Case("subalias_last", "QQ2AC>APRS,QQ5CA*,QQ5CB,%s:>sub-alias as the last element" % SUBALIAS),
    Case("nothing_used", "QQ2AD>APRS,QQ5CB,QQ5CC,%s,WIDE2-1:>nothing used yet" % SUBALIAS),
    Case("two_used", "QQ2AE>APRS,QQ5CA*,QQ5CB*,QQ5CC,RELAY:>two used"),
    Case("no_name_of_ours", "QQ2AF>APRS,QQ5CA*,QQ5CB,QQ5CC:>no name of ours"),
    Case("first_is_ours", "QQ2AG>APRS,RELAY,QQ5CB,%s:>the first unused is ours" % SUBALIAS),
    Case("wide_first", "QQ2AH>APRS,WIDE1-1,QQ5CB,RELAY:>a hop first"),
]


def info_of(line):
    """The information field of a monitor line; None for a line that holds no frame."""
    parts = line.split(":", 1)
    return parts[1] if len(parts) == 2 else None


def by_info(transmitted):
    """{info: [transmission lines]} of the cases' frames."""
    infos = {info_of(c.frame) for c in CASES + PREEMPT_CASES}
    result = {}
    for line in transmitted:
        info = info_of(line)
        if info in infos:
            result.setdefault(info, []).append(line)
    return result


def wait_for_marker(dw, engine_port):
    """Everything queued so far, once a marker sent after it is out."""
    marker = harness.agw_frame("K", b"QQ0TST", b"TEST", harness.raw_ui_frame(e2e_test.MARKER))
    with socket.create_connection(("127.0.0.1", engine_port)) as engine:
        engine.sendall(marker)
        lines = dw.out.wait(lambda ls: ls if e2e_test.MARKER_SENT in ls else None, 30,
                            "the marker's transmission")
    return dw.transmitted(lines[:lines.index(e2e_test.MARKER_SENT)])


def direwolf_digipeater(workdir, cases, preempt):
    digipeat = DIGIPEAT.rstrip("\n") + " " + preempt + "\n" if preempt else DIGIPEAT
    dw = harness.DireWolf(workdir, config_extra=digipeat)
    try:
        dw.start()
        frames = [c.frame for c in cases]
        dw.play(b"".join(harness.frame_audio(frames, workdir)))
        dw.out.wait(lambda ls: len(dw.received(ls)) >= len(frames), 60, "Dire Wolf to decode the audio")
        time.sleep(0.5)  # its digipeater queues a repeat as it decodes the frame
        return wait_for_marker(dw, dw.port), dw
    finally:
        dw.stop()


def kestrin_digipeater(binary, workdir, cases, preempt):
    digi = e2e_test.digi_settings(OwnCallInWide="True")
    if preempt:
        digi["Preempt"] = preempt.title()
    # Dire Wolf has no digi-from table: every digipeater of the cases is accepted.
    accepted = [("QQ4GH-2", True), ("QQ1AB-1", True), ("QQ1G", True), ("QQ5CA", True), ("QQ5CB", True)]
    scenario = e2e_test.Scenario("peer", [e2e_test.Case(c.frame, outcome="") for c in cases], digi=digi,
                                 digi_from=accepted)
    with e2e_test.digipeater(scenario, binary, workdir) as d:
        e2e_test.play_and_handle(scenario, d.dw, d.proxy, d.station)
        return e2e_test.transmitted_in_order(scenario, d), d.station


def compare(kestrin, direwolf, cases):
    problems = []
    k, d = by_info(kestrin), by_info(direwolf)
    seen = set()
    for case in cases:
        info = info_of(case.frame)
        if info in seen:  # a duplicate: its original has already taken the transmissions
            continue
        seen.add(info)
        ks, ds = k.get(info, []), d.get(info, [])
        if case.differs:
            want_k = [case.kestrin] if case.kestrin else []
            want_d = [case.direwolf] if case.direwolf else []
            if ks != want_k or ds != want_d:
                problems.append("%s (%s): Kestrin %r, Dire Wolf %r; expected %r and %r"
                                % (case.name, case.differs, ks, ds, want_k, want_d))
        elif ks != ds:
            problems.append("%s: Kestrin sent %r, Dire Wolf's digipeater %r" % (case.name, ks, ds))
        else:
            print("  same  %-22s %s" % (case.name, ds[0] if ds else "(not repeated)"))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--preempt", choices=["TRACE", "MARK", "DROP"])
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    cases = PREEMPT_CASES if args.preempt else CASES
    if not harness.tools_present():
        print("direwolf or gen_packets not installed: skipped")
        return e2e_test.SKIPPED
    binary = os.path.abspath(args.kestrin)
    return harness.run_in_workdir("peer", args.keep, lambda workdir: run(binary, workdir, cases, args.preempt))


def run(binary, workdir, cases, preempt):
    problems = []
    dw_digi = station = None
    try:
        os.makedirs(os.path.join(workdir, "direwolf"))
        direwolf, dw_digi = direwolf_digipeater(os.path.join(workdir, "direwolf"), cases, preempt)
        kestrin, station = kestrin_digipeater(binary, os.path.join(workdir, "kestrin"), cases, preempt)
        problems = compare(kestrin, direwolf, cases)
    except harness.HarnessError as e:
        problems.append(str(e))
    if problems:
        if station:
            print("--- Kestrin standard output:\n" + "\n".join(station.out.snapshot()))
        if dw_digi:
            print("--- Dire Wolf digipeater output:\n" + "\n".join(dw_digi.out.snapshot()))
    return problems


if __name__ == "__main__":
    sys.exit(main())
