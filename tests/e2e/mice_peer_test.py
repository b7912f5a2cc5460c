#!/usr/bin/env python3
"""Kestrin's Mic-E positions and repeats against Dire Wolf's decode_aprs.

Mic-E frames of many positions (every hemisphere, the longitude offset, the
minutes-above-60 encoding, each message-bit kind) are read by decode_aprs and
by `kestrin --explain` with RegionalDigi on and one region over the whole
earth, whose step names the position Kestrin read. The two must agree to the
hundredth of a minute Mic-E carries.

Then Mic-E frames whose speed, course and longitude bytes lie in 0x1c-0x1f,
and a UTF-8 comment, are played through Dire Wolf to a headless Kestrin: the
repeat Dire Wolf transmits must decode with decode_aprs as the frame heard.

    mice_peer_test.py --kestrin build/bin/kestrin [--keep]

Exit status: 0 passed, 1 failed, 77 skipped (no decode_aprs installed).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import e2e_test  # noqa: E402

ANSI = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


def mic_e(lat, lon, bits, custom=False):
    """(destination, first four information bytes) of a Mic-E report.
    lat, lon: signed degrees; bits: the three message bits."""
    a = abs(lat)
    minutes = round((a - int(a)) * 60, 2)
    digits = "%02d%02d%02d" % (int(a), int(minutes), round((minutes - int(minutes)) * 100))
    b = abs(lon)
    lon_minutes = round((b - int(b)) * 60, 2)
    degrees, whole, hundredths = int(b), int(lon_minutes), round((lon_minutes - int(lon_minutes)) * 100)
    offset = degrees >= 100 or degrees < 10
    flags = [bits[0], bits[1], bits[2], lat >= 0, offset, lon < 0]
    dest = ""
    for i, (c, flag) in enumerate(zip(digits, flags)):
        if not flag:
            dest += c
        elif i < 3 and custom:
            dest += chr(ord("A") + int(c))
        else:
            dest += chr(ord("P") + int(c))
    if degrees < 10:
        d = degrees + 118
    elif degrees < 100:
        d = degrees + 28
    elif degrees < 110:
        d = degrees + 8
    else:
        d = degrees - 100 + 28
    m = whole + 88 if whole < 10 else whole + 28
    return dest, "`" + chr(d) + chr(m) + chr(hundredths + 28)


POSITIONS = [
    (42.50117, -71.42017, (1, 1, 1), False),
    (-33.86, 151.21, (0, 1, 0), False),
    (51.5, -0.1275, (1, 0, 1), True),
    (-0.5, 8.25, (0, 0, 0), False),
    (37.8, -122.41, (1, 1, 1), False),
    (64.1, -21.9, (1, 1, 1), True),
    (0.0, 104.5, (1, 0, 0), False),
    (60.17, 24.94, (0, 0, 1), False),
    (-54.8, -68.3, (0, 1, 1), True),
    (35.68, 139.69, (1, 1, 0), False),
    (-77.85, 166.67, (1, 0, 0), True),
    (71.29, -156.79, (0, 1, 0), False),
    (9.99, -9.99, (1, 1, 1), False),
    (-1.29, 36.82, (0, 0, 1), False),
]


def frames():
    lines = []
    for n, (lat, lon, bits, custom) in enumerate(POSITIONS):
        dest, head = mic_e(lat, lon, bits, custom)
        lines.append("QQ%dMC>%s,WIDE1-1:%s>/]mic-e %d" % (n % 10, dest, head, n))
    return lines


def decode_aprs(lines):
    """[(lat text, lon text)] as DDMM.mmN / DDDMM.mmW, from decode_aprs."""
    out = subprocess.run(["decode_aprs"], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         encoding="latin-1").stdout
    found = re.findall(r"([NS]) (\d\d) (\d\d\.\d\d)\d*, ([EW]) (\d\d\d) (\d\d\.\d\d)\d*", ANSI.sub("", out))
    return [("%s%s%s" % (f[1], f[2], f[0]), "%s%s%s" % (f[4], f[5], f[3])) for f in found]


def kestrin_reads(binary, workdir, lines):
    store = os.path.join(workdir, "store")
    os.makedirs(store)
    digi = e2e_test.digi_settings(RegionalDigi="True")
    harness.write_ini(os.path.join(store, "Kestrin.ini"), {
        "Digi": digi,
        "Rules": {"Rule 0": "+*"},
        "Regions": {"RegionStartX 0": "90.00.00N", "RegionStartY 0": "180.00.00W",
                    "RegionEndX 0": "90.00.00S", "RegionEndY 0": "180.00.00E"},
    })
    frames_file = os.path.join(workdir, "frames.txt")
    with open(frames_file, "w", encoding="latin-1", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    out = subprocess.run([binary, "--explain", frames_file, "--store", store], capture_output=True, text=True,
                         encoding="latin-1", env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if out.returncode != 0:
        raise harness.HarnessError("kestrin --explain ended with %d: %s" % (out.returncode, out.stderr))
    return re.findall(r"RegionalDigi: (\d{4}\.\d\d[NS]) (\d{5}\.\d\d[EW]) lies", out.stdout), out.stdout


# (position, the speed and course bytes, symbol and comment): speed 0 and
# course 0 are three 0x1c bytes; a longitude of hundredths 0 to 3 is one more.
REPEATS = [
    ((42.50117, -71.42017), "\x1c\x1c\x1c", ">/]parked"),                # 0 knots, course 0
    ((51.5, -0.1275), "\x1fZO", ">/`moving"),                              # 36 knots, course 251
    ((-33.86, 151.2), "\x1d\x1e\x1f", "k/]slow"),                          # 10 knots, course 203
    ((60.17, 24.94), "\x1c\x1c\x1c", ">/]Caf\xc3\xa9 \xc3\xbcber"),      # UTF-8 comment, as bytes
]


def repeat_frames():
    lines = []
    for n, ((lat, lon), motion, rest) in enumerate(REPEATS):
        dest, head = mic_e(lat, lon, (1, 1, 1))
        lines.append("QQ%dMR>%s,WIDE2-1:%s%s%s" % (n + 1, dest, head, motion, rest))
    return lines


def shown(text):
    """Text of bytes, as a UTF-8 terminal shows it."""
    return text.encode("latin-1").decode("utf-8", "replace")


def decoded(line):
    """decode_aprs's reading of one frame, without its echo of the frame."""
    out = subprocess.run(["decode_aprs"], input=harness.render(line) + "\n", capture_output=True, text=True,
                         encoding="latin-1").stdout
    rows = [r.strip() for r in ANSI.sub("", out).splitlines() if r.strip()]
    return [r for r in rows if ">" not in r.split(":", 1)[0]]


def kestrin_repeats(binary, workdir, lines):
    """{source: Dire Wolf's transmitted frame} for the frames played."""
    scenario = e2e_test.Scenario("mice repeat", [e2e_test.Case(f, outcome="") for f in lines])
    with e2e_test.digipeater(scenario, binary, workdir) as d:
        d.proxy.wait(e2e_test.raw_frames_on(1), 20, '"k" (raw frames on)')
        d.proxy.sync()
        d.dw.play(b"".join(harness.frame_audio(lines, d.dw.workdir)))
        d.dw.out.wait(lambda ls: len(d.dw.received(ls)) >= len(lines), 60, "Dire Wolf to decode the audio")
        d.proxy.wait(lambda sent: sum(1 for k, _, _ in sent if k == "K") >= len(lines), 15,
                     "%d repeats (K)" % len(lines))
        transmitted = e2e_test.transmitted_in_order(scenario, d)
    sent = {}
    for line in transmitted:
        frame = harness.unrender(line.split("] ", 1)[1])
        sent[frame.split(">", 1)[0]] = frame
    return sent


def compare_repeats(binary, workdir):
    lines = repeat_frames()
    problems = []
    sent = kestrin_repeats(binary, workdir, lines)
    for line in lines:
        source = line.split(">", 1)[0]
        print("  heard     %s" % shown(harness.render(line)))
        if source not in sent:
            problems.append("no repeat of %r transmitted" % line)
            continue
        print("  repeated  %s" % shown(harness.render(sent[source])))
        heard, repeated = decoded(line), decoded(sent[source])
        for row in heard:
            print("    heard decodes     %s" % shown(row))
        for row in repeated:
            print("    repeat decodes    %s" % shown(row))
        if not heard or heard != repeated:
            problems.append("%r decodes as %r, its repeat %r as %r" % (line, heard, sent[source], repeated))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if shutil.which("decode_aprs") is None:
        print("decode_aprs not installed: skipped")
        return e2e_test.SKIPPED
    binary = os.path.abspath(args.kestrin)
    status = harness.run_in_workdir("mice", args.keep, lambda workdir: compare(binary, workdir))
    if not harness.tools_present():
        print("direwolf or gen_packets not installed: the repeats skipped")
        return status
    return status or harness.run_in_workdir("mice repeat", args.keep, lambda workdir: compare_repeats(binary, workdir))


def compare(binary, workdir):
    lines = frames()
    problems = []
    try:
        expected = decode_aprs(lines)
        read, output = kestrin_reads(binary, workdir, lines)
        if len(expected) != len(lines):
            problems.append("decode_aprs decoded %d of %d frames" % (len(expected), len(lines)))
        if len(read) != len(lines):
            problems.append("Kestrin read %d positions of %d frames:\n%s" % (len(read), len(lines), output))
        for line, want, got in zip(lines, expected, read):
            if want != got:
                problems.append("%r: decode_aprs %s, Kestrin %s" % (line, " ".join(want), " ".join(got)))
            else:
                print("  same  %s %s" % got)
    except harness.HarnessError as e:
        problems.append(str(e))
    return problems


if __name__ == "__main__":
    sys.exit(main())
