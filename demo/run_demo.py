#!/usr/bin/env python3
"""Kestrin digipeating demo traffic through a real Dire Wolf on loopback.

Dire Wolf hears demo/traffic.txt as audio, replayed every --period seconds
(one frame every couple of seconds, in real time), and transmits into
nothing; Kestrin judges each frame and repeats what it should. Kestrin's
status lines show in its status window (on this terminal with --headless),
Dire Wolf's transmissions on this terminal. Started by scripts/run; Ctrl+C
(SIGINT) or SIGTERM ends both, and so does closing Kestrin's main window;
when Dire Wolf ends, the demo says so and stops Kestrin.

The demo station: callsign QQ0OP, on the air as QQ0DG-1, alias RELAY; it
repeats through the digipeater QQ1AB-1, refuses sources matching QQ3XY*,
ignores igate traffic, and has a UI-View32 position, so it beacons, and
UI-View32's map of the area (demo/uiview, drawn by demo/make_map.sh).
"""

import argparse
import os
import shutil
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import harness  # noqa: E402

DIGI = {
    "Callsign": "QQ0OP", "SubAlias": "QQ0DG-1", "Alias": "",
    "Enabled": "True", "EnableWide": "True", "EnableTrace": "True", "OwnCallInWide": "True", "Dupe": "30",
    "IgnoreIgate": "True", "IPAddress": "127.0.0.1", "PortEnabled 0": "True",
    "DigiTxInterval": "10", "DigiTxPath": "WIDE2-2", "DigiTxPort": "0", "Log": "True",
    "HttpPort": "8073",  # the status page, on this machine only: http://127.0.0.1:8073/
}
RULES = ["-QQ3XY*", "+*"]
DIGI_FROM = [("QQ1AB-1", True)]
POSITION = ("5130.00N", "00010.00W")


def end_like_ctrl_c(*_):
    raise KeyboardInterrupt


def read_traffic(path):
    with open(path, encoding="latin-1") as f:
        return [line.rstrip("\r\n") for line in f if line.strip()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True, help="the kestrin executable")
    parser.add_argument("--workdir", required=True, help="folder for the engine, store and data")
    parser.add_argument("--traffic", default=os.path.join(HERE, "traffic.txt"))
    parser.add_argument("--period", type=float, default=60, help="seconds between replays")
    parser.add_argument("--headless", action="store_true", help="run Kestrin without windows")
    args = parser.parse_args()
    if not harness.tools_present():
        sys.exit("direwolf and gen_packets are needed (Debian package direwolf)")

    engine_dir, store, data_dir = (os.path.join(args.workdir, d) for d in ("engine", "store", "data"))
    os.makedirs(engine_dir, exist_ok=True)
    audio = b"".join(harness.frame_audio(read_traffic(args.traffic), engine_dir, gap=1.5))
    seconds = len(audio) / 2 / harness.RATE

    def show_transmission(line):
        if harness.TRANSMITTED_RE.match(line):
            print("[direwolf] " + line, flush=True)

    log = os.path.join(engine_dir, "direwolf.log")
    if os.path.exists(log):
        os.remove(log)
    dw = harness.DireWolf(engine_dir, echo=show_transmission)
    station = None
    interrupted = False
    signal.signal(signal.SIGINT, signal.default_int_handler)  # even when started ignoring it
    signal.signal(signal.SIGTERM, end_like_ctrl_c)
    try:
        dw.start()
        # Every start begins from the same demo store.
        harness.prepare_store(store, dict(DIGI, IPPort=str(dw.port)), RULES, DIGI_FROM, POSITION)
        # The store's UI-View32 folder gets the demo map for the region editor.
        shutil.copytree(os.path.join(HERE, "uiview", "Maps"), os.path.join(store, "UI-View32", "Maps"),
                        dirs_exist_ok=True)
        print("Kestrin demo: Dire Wolf on 127.0.0.1:%d replays %s (%d s) every %d s to Kestrin "
              "(QQ0OP, digi QQ0DG-1; store %s). Press Ctrl+C to stop both."
              % (dw.port, os.path.relpath(args.traffic), seconds, max(args.period, seconds), store),
              flush=True)
        station = harness.Kestrin(args.kestrin, store, data_dir,
                                   mode=["--headless"] if args.headless else [], capture=False)
        def running():
            return station.proc.poll() is None and dw.proc.poll() is None

        dw.out.wait(lambda ls: dw.attached(ls) or dw.proc.poll() is not None, 30, "Kestrin to connect to Dire Wolf")
        time.sleep(2)  # Dire Wolf takes up to a second to read a new client's requests
        while running():
            started = time.monotonic()
            dw.play(audio, realtime=True)
            while running() and time.monotonic() - started < max(args.period, seconds):
                time.sleep(0.5)
        if dw.proc.poll() is not None:
            # Kestrin alone would retry for ever against no engine: the demo is over.
            print("Dire Wolf ended with status %d (its log: %s). Stopping Kestrin."
                  % (dw.proc.returncode, log), file=sys.stderr, flush=True)
            status = station.stop()
            print("Kestrin ended with status %d." % status if status is not None
                  else "Kestrin did not stop in time and was killed.", flush=True)
            return 1
        print("Kestrin ended with status %d." % station.proc.returncode)
        return station.proc.returncode
    except KeyboardInterrupt:
        interrupted = True
        return 0
    except harness.HarnessError as e:
        print("Demo failed: %s (Dire Wolf's log: %s)" % (e, log), file=sys.stderr)
        return 1
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        status = station.stop() if station else None
        dw.stop()
        if interrupted:
            # The closing line, so a Ctrl+C does not leave the reader guessing how the demo ended.
            print("Demo stopped: " + ("Kestrin ended with status %d" % status if status is not None
                                      else "Kestrin was not running" if not station
                                      else "Kestrin did not stop in time and was killed")
                  + ", Dire Wolf stopped.", flush=True)


if __name__ == "__main__":
    sys.exit(main())
