#!/usr/bin/env python3
"""kestrin --explain on the files here, against the output kept beside them.

    check_explain.py --kestrin build/bin/kestrin

morning.txt must explain exactly as morning.expected says, with exit 0, and
filtered.txt (with the filter of filter-store/) as filtered.expected says, gated.txt
(with the IGate of igate-store/) as gated.expected says, routes.txt (with the
routes of routes-store/) as routes.expected says;
unreadable.txt must exit 64, naming its first unreadable line.
"""

import argparse
import difflib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def explain(kestrin, name, store="store"):
    return subprocess.run([kestrin, "--explain", name, "--store", store], cwd=HERE,
                          capture_output=True, timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True)
    kestrin = os.path.abspath(parser.parse_args().kestrin)
    problems = []

    for name, store in (("morning", "store"), ("filtered", "filter-store"), ("gated", "igate-store"),
                        ("routes", "routes-store")):
        run = explain(kestrin, name + ".txt", store)
        with open(os.path.join(HERE, name + ".expected"), encoding="utf-8") as f:
            expected = f.read()
        actual = run.stdout.decode("utf-8")
        if run.returncode != 0:
            problems.append("%s.txt: exit %d, expected 0" % (name, run.returncode))
        if run.stderr:
            problems.append("%s.txt wrote to standard error: %r" % (name, run.stderr.decode()))
        if actual != expected:
            problems.append("%s.txt explained differently:\n" % name + "".join(
                difflib.unified_diff(expected.splitlines(True), actual.splitlines(True), "expected", "actual")))

    run = explain(kestrin, "unreadable.txt")
    if run.returncode != 64 or b"unreadable.txt:4:" not in run.stderr or run.stdout:
        problems.append("unreadable.txt: exit %d, stdout %r, stderr %r; expected 64 naming line 4 and nothing "
                        "explained" % (run.returncode, run.stdout, run.stderr))

    for p in problems:
        print("- " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
