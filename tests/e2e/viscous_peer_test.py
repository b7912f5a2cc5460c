#!/usr/bin/env python3
"""Kestrin with ViscousDelay against aprx as a viscous digipeater.

The same audio is played into two Dire Wolfs: aprx digipeats through the KISS
port of one, with a viscous delay; Kestrin, with the same ViscousDelay, is the
AGW client of the other. A frame heard direct and then heard repeated by
another digipeater within the delay must be dropped by both, a frame heard
only direct sent by both once the delay is over.

    viscous_peer_test.py --kestrin build/bin/kestrin [--keep]

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf or no aprx installed).
"""

import argparse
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

SUBALIAS = e2e_test.SUBALIAS
DELAY = 5
TAKEN = ">taken by another digipeater"
DIRECT = ">heard direct only"
FRAMES = [
    "QQ3AB>APRS,WIDE2-2:" + TAKEN,
    "QQ3AB>APRS,QQ4GH*,WIDE2-1:" + TAKEN,  # the same frame, repeated by QQ4GH within the delay
    "QQ3AC>APRS,WIDE2-2:" + DIRECT,
]
EXPECTED = {TAKEN: False, DIRECT: True}  # info: sent

def sent_infos(transmitted):
    """{info: sent?} of the cases' frames."""
    infos = [line.split(":", 1)[1] for line in transmitted]
    return {info: info in infos for info in EXPECTED}


def past_the_holds():
    # Real time: the longest hold is the delay and the random part Kestrin adds to it.
    time.sleep(DELAY + 3)


def aprx_digipeater(workdir):
    kiss = harness.free_port()
    dw = harness.DireWolf(workdir, config_extra="KISSPORT %d\n" % kiss)
    aprx = None
    try:
        dw.start()
        conf = os.path.join(workdir, "aprx.conf")
        with open(conf, "w") as f:
            f.write(harness.aprx_conf(SUBALIAS, workdir, kiss, f"    source {SUBALIAS}\n    relay-type digipeated\n"
                                                               f"    viscous-delay {DELAY}\n"))
        aprx = subprocess.Popen(["aprx", "-d", "-L", "-f", conf], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        dw.out.wait(lambda ls: any("KISS" in l and "ttached" in l for l in ls), 15, "aprx on the KISS port")
        dw.play(b"".join(harness.frame_audio(FRAMES, workdir)))
        dw.out.wait(lambda ls: len(dw.received(ls)) >= len(FRAMES), 60, "Dire Wolf to decode the audio")
        past_the_holds()
        return peer_test.wait_for_marker(dw, dw.port), dw
    finally:
        if aprx:
            aprx.terminate()
            aprx.wait(10)
        dw.stop()


def kestrin_digipeater(binary, workdir):
    digi = e2e_test.digi_settings(ViscousDelay=str(DELAY))
    scenario = e2e_test.Scenario("viscous", [e2e_test.Case(f, outcome="") for f in FRAMES], digi=digi,
                                 digi_from=[("QQ4GH", True)])
    with e2e_test.digipeater(scenario, binary, workdir) as d:
        d.proxy.wait(e2e_test.raw_frames_on(1), 20, '"k" (raw frames on)')
        d.proxy.sync()
        d.dw.play(b"".join(harness.frame_audio(FRAMES, d.dw.workdir)))
        d.dw.out.wait(lambda ls: len(d.dw.received(ls)) >= len(FRAMES), 60, "Dire Wolf to decode the audio")
        past_the_holds()
        return e2e_test.transmitted_in_order(scenario, d), d.station


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if not harness.tools_present() or shutil.which("aprx") is None:
        print("direwolf, gen_packets or aprx not installed: skipped")
        return e2e_test.SKIPPED
    binary = os.path.abspath(args.kestrin)
    return harness.run_in_workdir("viscous", args.keep, lambda workdir: compare(binary, workdir))


def compare(binary, workdir):
    problems = []
    try:
        os.makedirs(os.path.join(workdir, "aprx"))
        aprx, _ = aprx_digipeater(os.path.join(workdir, "aprx"))
        kestrin, _ = kestrin_digipeater(binary, os.path.join(workdir, "kestrin"))
        a, k = sent_infos(aprx), sent_infos(kestrin)
        for info, sent in EXPECTED.items():
            if a[info] != sent:
                problems.append("aprx %s %r: %r" % ("dropped" if sent else "sent", info, aprx))
            if k[info] != sent:
                problems.append("Kestrin %s %r: %r" % ("dropped" if sent else "sent", info, kestrin))
            if a[info] == k[info]:
                print("  same  %-32s %s" % (info, "sent" if sent else "dropped"))
    except harness.HarnessError as e:
        problems.append(str(e))
    return problems


if __name__ == "__main__":
    sys.exit(main())
