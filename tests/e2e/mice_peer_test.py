#!/usr/bin/env python3
"""Kestrin's Mic-E positions against Dire Wolf's decode_aprs.

Mic-E frames of many positions (every hemisphere, the longitude offset, the
minutes-above-60 encoding, each message-bit kind) are read by decode_aprs and
by `kestrin --explain` with RegionalDigi on and one region over the whole
earth, whose step names the position Kestrin read. The two must agree to the
hundredth of a minute Mic-E carries.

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

ANSI = re.compile(r"\x1b\[[0-9;]*m")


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if shutil.which("decode_aprs") is None:
        print("decode_aprs not installed: skipped")
        return e2e_test.SKIPPED
    return harness.run_in_workdir("mice", args.keep, lambda workdir: compare(os.path.abspath(args.kestrin), workdir))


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
