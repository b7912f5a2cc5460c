#!/usr/bin/env python3
"""Two radios at once: link 0 over AGW to one Dire Wolf, [Link 1] over KISS TCP
to another standing for the second radio.

Each repeats on its own channel. The first engine is killed: the station tells
link 0's loss, and the second radio keeps repeating. The first engine comes
back on its port: link 0 reconnects by itself and repeats again.

    links_test.py --kestrin build/bin/kestrin [--keep]
"""

import argparse
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402


def engine(workdir, name, kiss_port=0, port=None):
    """A Dire Wolf in its own folder, on the AGW port given (a free one when None)."""
    dw = harness.DireWolf(os.path.join(workdir, name), config_extra="KISSPORT %d\n" % kiss_port if kiss_port else "")
    os.makedirs(dw.workdir, exist_ok=True)
    if port is None:
        dw.start()
    elif dw._start_on(port):
        dw.port = port
        threading.Thread(target=dw._feed, daemon=True).start()
    else:
        raise harness.HarnessError("Dire Wolf did not open its AGW port %d again" % port)
    return dw


def repeat(dw, text):
    """Plays one WIDE2-2 frame to the engine; returns the line its repeat prints as."""
    before = len(dw.transmitted())
    dw.play(b"".join(harness.frame_audio(["QQ5JK>APRS,WIDE2-2:>" + text], dw.workdir)))
    want = "[0L] QQ5JK>APRS,WIDE2-1:>" + text
    dw.out.wait(lambda ls: want in dw.transmitted(ls)[before:], 20, "the repeat of %r" % text)
    return want


def status_count(station, text):
    return sum(1 for l in station.out.snapshot() if l.startswith("[status] " + text))


def wait_status(station, text, count=1, timeout=25):
    station.out.wait(lambda ls: sum(1 for l in ls if l.startswith("[status] " + text)) >= count, timeout,
                     "Kestrin's status %r (%d)" % (text, count))


def check(binary, workdir):
    problems = []
    first = second = station = None
    try:
        first = engine(workdir, "first")
        kiss_port = harness.free_port()
        second = engine(workdir, "second", kiss_port=kiss_port)
        store, data = (os.path.join(workdir, "station", d) for d in ("store", "data"))
        harness.prepare_store(store, e2e_test.digi_settings(IPPort=str(first.port), **{"PortEnabled 8": "True"}),
                              ("+*",))
        with open(os.path.join(store, "Kestrin.ini"), "a", encoding="latin-1") as f:
            f.write("[Link 1]\nInterface=KISS-TCP\nIPAddress=127.0.0.1\nIPPort=%d\n" % kiss_port)
        station = harness.Kestrin(binary, store, data)
        wait_status(station, "AGW Version")
        wait_status(station, "Link 1: Connected to KISS TNC at 127.0.0.1 On port %d, KISS" % kiss_port)

        repeated = {"first": [repeat(first, "First radio")], "second": [repeat(second, "Second radio")]}

        sent_before = [l for l in first.transmitted() if l.startswith("[0")]
        port = first.port
        link0_up = len(station.out.snapshot())
        first.stop()  # the first radio's engine dies
        station.out.wait(lambda ls: any(l.startswith("[status] ") and "AGW" in l and "Version" not in l
                                        for l in ls[link0_up:]), 25, "link 0's loss")
        repeated["second"].append(repeat(second, "While the first is away"))

        first = engine(workdir, "first", port=port)  # and comes back on its port
        wait_status(station, "AGW Version", count=2)
        repeated["first"].append(repeat(first, "First radio again"))

        status = station.stop()
        if status != 0:
            problems.append("status %r" % status)
        # Each engine transmits its own radio's repeats, and only those.
        print("first engine transmitted: %r, after its return %r" % (
            sent_before, [l for l in first.transmitted() if l.startswith("[0")]))
        print("second engine transmitted: %r" % [l for l in second.transmitted() if l.startswith("[0")])
        if any(repeated["first"][0] in l for l in second.transmitted()):
            problems.append("the second radio sent the first one's repeat")
        ports = sorted({r["port"] for r in station.records() if r["from"] == "QQ5JK"})
        print("ports of the frames heard: %r" % ports)
        if ports != [1, 9]:
            problems.append("the frames were heard on ports %r, not 1 and 9" % ports)
        print("Kestrin status lines:\n" + "\n".join(l for l in station.out.snapshot() if l.startswith("[status]")))
    except harness.HarnessError as e:
        problems.append(str(e))
    finally:
        if station:
            station.stop()
        for dw in (first, second):
            if dw:
                dw.stop()
    if problems and station:
        print("--- Kestrin standard output:\n" + "\n".join(station.out.snapshot()))
        print("--- Kestrin standard error:\n" + "\n".join(station.err.snapshot()))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if not harness.tools_present():
        print("direwolf or gen_packets is not installed")
        return 77
    return harness.run_in_workdir("links", args.keep,
                                  lambda workdir: check(os.path.abspath(args.kestrin), workdir))


if __name__ == "__main__":
    sys.exit(main())
