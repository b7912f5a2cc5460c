#!/usr/bin/env python3
"""Two radio channels: Kestrin's routes against Dire Wolf's own cross-channel digipeater.

The same stereo audio, left channel 0 and right channel 1, is played into two
Dire Wolfs with ACHANNELS 2. One digipeats itself: DIGIPEAT 0 0, DIGIPEAT 0 1
and DIGIPEAT 1 0 (with --variant weather, FILTER 0 1 t/w as well), MYCALL Kestrin's
SubAlias on both channels. The other is the packet engine of a headless
Kestrin whose routes are the same: Dire Wolf's channel c is AGW port c+1, so
Route 0=1>1, Route 1=1>2 (t/w with --variant weather) and Route 2=2>1.

The frames each transmits on each channel are compared, frame by frame. The
priority queue is not: Dire Wolf queues a cross-channel repeat at low
priority ([1L], [0L]), while a client's frame whose first digipeater is used
goes to the high one ([1H], [0H]). That is when a repeat leaves, not what
leaves. The table of both is printed, frame by frame and channel by channel.

    crossband_peer_test.py --kestrin build/bin/kestrin [--variant plain|weather] [--keep]

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf installed).
"""

import argparse
import collections
import os
import re
import socket
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402

SUBALIAS = e2e_test.SUBALIAS
CHANNELS = (0, 1)
PATTERNS = "^RELAY$ ^WIDE[1-7]-[1-7]$"
WEATHER = "t/w"
TRANSMISSION_RE = re.compile(r"^\[(\d+)([HL])\] (.*)$")
MARKER_INFO = harness.split_monitor(e2e_test.MARKER)[3]

# (name, channel heard on, frame). A frame that repeats an earlier one's source and
# information is a duplicate: the earlier row holds the transmissions of both.
FRAMES = [
    ("weather", 0, "QQ7NP>APRS,WIDE2-2:_10090556c220s004g005t077"),
    ("position_after_a_digi", 0, "QQ1AB>APRS,QQ4GH-2*,WIDE2-1:!5130.00N/00010.00W-Home"),
    ("fill_in_then_wide", 0, "QQ2CD-9>APRS,WIDE1-1,WIDE2-1:=5129.50N/00005.25W>Mobile"),
    ("alias", 0, "QQ7NP-1>APRS,RELAY,WIDE2-2:>via the alias"),
    ("other_station_first", 0, "QQ9ZZ-1>APRS,QQ9YY,WIDE2-2:>not for us"),
    ("weather_through_a_digi", 0, "QQ7NP>APRS,QQ1AB-1*,WIDE2-1:_10090556c220s004g005t077"),
    ("weather_with_position", 0, "QQ7NP-2>APRS,WIDE2-1:@092345z5130.00N/00010.00W_090/000g000t066"),
    ("message", 0, "QQ5JK>APRS,WIDE2-1::QQ1AB    :Hello{1"),
    ("second_band_position", 1, "QQ3EF>APRS,WIDE2-2:!5130.00N/00010.00W-From the second band"),
    ("second_band_weather", 1, "QQ3EF-1>APRS,WIDE2-1:@092345z5130.00N/00010.00W_090/000g000t066"),
    ("weather_heard_on_both", 1, "QQ7NP>APRS,WIDE2-2:_10090556c220s004g005t077"),
    ("second_band_wide11", 1, "QQ2CD-3>APRS,WIDE1-1:>mobile on the second band"),
]


def direwolf_config(weather):
    lines = ["CHANNEL %d\nMYCALL %s" % (c, SUBALIAS) for c in CHANNELS]
    lines += ["DIGIPEAT %d %d %s" % (a, b, PATTERNS) for a, b in ((0, 0), (0, 1), (1, 0))]
    if weather:
        lines.append("FILTER 0 1 %s" % WEATHER)
    return "\n".join(lines) + "\n"


def routes(weather):
    return {"Route 0": "1>1", "Route 1": "1>2" + (" " + WEATHER if weather else ""), "Route 2": "2>1"}


def key(frame):
    src, _, _, info = harness.split_monitor(frame)
    return src, info


def audio(workdir):
    """The frames in their order, each on its own channel."""
    chunks = harness.frame_audio([f for _, _, f in FRAMES], workdir)
    return b"".join(harness.stereo(chunk, channel) for chunk, (_, channel, _) in zip(chunks, FRAMES))


def marker(channel):
    return harness.agw_frame("K", b"QQ0TST", b"TEST", harness.raw_ui_frame(e2e_test.MARKER), port=channel)


def markers_out(lines):
    return all(any(l == "[%dL] %s" % (c, e2e_test.MARKER) for l in lines) for c in CHANNELS)


def transmissions(dw, lines):
    """{(src, info): {channel: [(queue, frame)]}} of the played frames, up to each channel's marker."""
    result = collections.defaultdict(lambda: collections.defaultdict(list))
    done = set()
    for line in dw.transmitted(lines):
        m = TRANSMISSION_RE.match(line)
        channel, frame = int(m.group(1)), m.group(3)
        if harness.split_monitor(frame)[3] == MARKER_INFO:
            done.add(channel)
        elif channel not in done:
            result[key(frame)][channel].append((m.group(2), frame))
    return result


def wait_decoded(dw):
    dw.out.wait(lambda ls: len(dw.received(ls)) >= len(FRAMES), 60, "Dire Wolf to decode the audio")
    heard = [int(l[1]) for l in dw.out.snapshot() if harness.RECEIVED_RE.match(l)]
    if heard[:len(FRAMES)] != [c for _, c, _ in FRAMES]:
        raise harness.HarnessError("Dire Wolf heard the frames on channels %r" % heard)


def direwolf_digipeater(workdir, weather):
    os.makedirs(workdir)
    dw = harness.DireWolf(workdir, config_extra=direwolf_config(weather), channels=2)
    try:
        dw.start()
        dw.play(audio(workdir))
        wait_decoded(dw)
        time.sleep(0.5)  # its digipeater queues a repeat as it decodes the frame
        with socket.create_connection(("127.0.0.1", dw.port)) as engine:
            engine.sendall(b"".join(marker(c) for c in CHANNELS))
            lines = dw.out.wait(lambda ls: ls if markers_out(ls) else None, 30, "the markers' transmissions")
        return transmissions(dw, lines), dw
    finally:
        dw.stop()


def kestrin_digipeater(binary, workdir, weather, expected):
    """Kestrin's transmissions; `expected` is how many to wait for before the markers."""
    engine_dir, store, data_dir = (os.path.join(workdir, d) for d in ("engine", "store", "data"))
    os.makedirs(engine_dir)
    dw = harness.DireWolf(engine_dir, channels=2)
    proxy = station = None
    try:
        dw.start()
        proxy = harness.AgwProxy(dw.port)
        digi = e2e_test.digi_settings(OwnCallInWide="True", IPPort=str(proxy.port), **{"PortEnabled 1": "True"},
                                      **routes(weather))
        # Dire Wolf has no digi-from table: every digipeater of the frames is accepted.
        harness.prepare_store(store, digi, ("+*",), [("QQ4GH-2", True), ("QQ1AB-1", True)])
        station = harness.Kestrin(binary, store, data_dir)
        proxy.wait(e2e_test.raw_frames_on(1), 20, '"k" (raw frames on)')
        proxy.sync()
        dw.play(audio(engine_dir))
        wait_decoded(dw)

        def handled(lines):
            records = station.records(lines)
            return len(records) >= len(FRAMES) and len(records[len(FRAMES) - 1]["lines"]) >= 2
        station.out.wait(handled, 15, "Kestrin's status lines for every frame")
        try:
            proxy.wait(lambda sent: sum(1 for k, _, _ in sent if k == "K") >= expected, 10,
                       "%d raw frames (K), as many as Dire Wolf's digipeater sent" % expected)
        except harness.HarnessError as e:
            print(e)  # fewer: the comparison names which
        for c in CHANNELS:
            proxy.inject(marker(c))
        lines = dw.out.wait(lambda ls: ls if markers_out(ls) else None, 30, "the markers' transmissions")
        status = station.stop()
        if status != 0:
            raise harness.HarnessError("Kestrin ended with status %r" % status)
        return transmissions(dw, lines), station
    except harness.HarnessError:
        if station:
            print("--- Kestrin standard output:\n" + "\n".join(station.out.snapshot()))
            print("--- Kestrin standard error:\n" + "\n".join(station.err.snapshot()))
        raise
    finally:
        if station:
            station.stop()
        dw.stop()
        if proxy:
            proxy.close()


def frames_only(sent):
    return sorted(frame for _, frame in sent)


def shown(sent):
    return " ".join("[%s] %s" % (queue, frame) for queue, frame in sent) or "-"


def compare(kestrin, direwolf):
    """Problems; prints the table."""
    problems = []
    print("| frame | heard on | sent on | Dire Wolf | Kestrin |")
    print("|---|---|---|---|---|")
    seen = set()
    for name, heard_on, frame in FRAMES:
        k = key(frame)
        for channel in CHANNELS:
            if k in seen:
                cells = ("duplicate: the first row holds its transmissions", "")
            else:
                d, s = direwolf.get(k, {}).get(channel, []), kestrin.get(k, {}).get(channel, [])
                cells = (shown(d), shown(s))
                if frames_only(d) != frames_only(s):
                    problems.append("%s on channel %d: Dire Wolf sent %s, Kestrin %s" % (name, channel, *cells))
            first = "%s `%s`" % (name, frame) if channel == CHANNELS[0] else ""
            print("| %s | %s | %d | %s | %s |" % (first, heard_on if first else "", channel, *cells))
        seen.add(k)
    print("Queues are not compared: Dire Wolf puts a repeat to the other channel on its low-priority queue ([L]),"
          " while Kestrin's, its first digipeater used, goes to the high one ([H]) as every client's such frame does.")
    crossed = [f for _, c, f in FRAMES if c == 0 and any(kestrin.get(key(f), {}).get(1, []))]
    if not crossed and any(ch.get(1) for ch in direwolf.values()):
        problems.append("Kestrin repeated no frame of channel 0 on channel 1: were its Route keys taken?")
    return problems


def run(binary, workdir, weather):
    problems = []
    dw_digi = station = None
    try:
        direwolf, dw_digi = direwolf_digipeater(os.path.join(workdir, "direwolf"), weather)
        expected = sum(len(sent) for channels in direwolf.values() for sent in channels.values())
        kestrin, station = kestrin_digipeater(binary, os.path.join(workdir, "kestrin"), weather, expected)
        problems = compare(kestrin, direwolf)
    except harness.HarnessError as e:
        problems.append(str(e))
    if problems:
        if station:
            print("--- Kestrin standard output:\n" + "\n".join(station.out.snapshot()))
        if dw_digi:
            print("--- Dire Wolf digipeater output:\n" + "\n".join(dw_digi.out.snapshot()))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--variant", choices=["plain", "weather"], default="plain",
                        help="weather: channel 0's frames go to channel 1 if t/w only")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if not harness.tools_present():
        print("direwolf or gen_packets not installed: skipped")
        return e2e_test.SKIPPED
    binary = os.path.abspath(args.kestrin)
    weather = args.variant == "weather"
    return harness.run_in_workdir("crossband peer " + args.variant, args.keep,
                                  lambda workdir: run(binary, workdir, weather))


if __name__ == "__main__":
    sys.exit(main())
