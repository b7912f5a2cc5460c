#!/usr/bin/env python3
"""End-to-end: keyed remote commands from one station to another, through Dire Wolf.

Two Kestrins share one Dire Wolf. The sender runs under the windows
(offscreen, driven by kestrin_e2e_sender as an operator would: a row of its
Digi Stations window, then an item of the row's menu); the receiver runs
headless with the same RemoteCommandKey and the sender's SubAlias in
RemoteCommandFrom. Dire Wolf does not hear its own transmissions, so each
frame it transmits is played back to it as audio, as the other station's
radio would hear it:
  1. the receiver repeats a TRACE frame; the sender hears the repeat and
     lists the receiver in its Digi Stations window;
  2. DIGI OFF, DIGI ON and SHUTDOWN, each sent from that window with a proof
     checked here against Python's own HMAC, and obeyed by the receiver;
     the first command played again is refused as a replay;
  3. the receiver ends by itself, status 0; the sender closes, status 0.
Every frame sent and received is printed.

    remote_pair_test.py --kestrin build/bin/kestrin --sender build/bin/kestrin_e2e_sender

Exit status: 0 passed, 1 failed, 77 skipped (no Dire Wolf installed).
"""

import argparse
import hashlib
import hmac
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SKIPPED = 77
KEY = "pair e2e key"
SENDER, RECEIVER = "QQ9DG-2", "QQ0DG-1"


def settings(callsign, subalias, **changes):
    keys = {"Callsign": callsign, "SubAlias": subalias, "Enabled": "True", "EnableWide": "True",
            "EnableTrace": "True", "Dupe": "9", "IPAddress": "127.0.0.1", "PortEnabled 0": "True",
            "DigiTxPath": "WIDE2-2", "DigiTxInterval": "30000", "RemoteCommandKey": KEY}
    keys.update(changes)
    return keys


def valid_proof(command, proof):
    """The proof, made here from the exact message layout, for this minute or the one before."""
    now = int(time.time()) // 60
    for minute in (now, now - 1):
        message = "%s>%s:%s:%d" % (SENDER, RECEIVER, command, minute)
        if hmac.new(KEY.encode("latin-1"), message.encode("latin-1"),
                    hashlib.sha256).hexdigest()[:16].upper() == proof:
            return True
    return False


class Pair:
    def __init__(self, kestrin, sender, workdir):
        self.workdir = workdir
        self.dw = harness.DireWolf(os.path.join(workdir, "engine"))
        os.makedirs(self.dw.workdir)
        self.dw.start()
        store_a, store_b = (os.path.join(workdir, d) for d in ("store-sender", "store-receiver"))
        # Each station through a proxy of its own, to see when its raw frames are on.
        self.proxies = [harness.AgwProxy(self.dw.port) for _ in range(2)]
        # The sender only commands: its rule repeats nothing. (Off, it would not list the digipeaters it hears.)
        harness.prepare_store(store_a, settings("QQ9OP", SENDER, IPPort=str(self.proxies[0].port)), ("-*",))
        harness.prepare_store(store_b, settings("QQ0OP", RECEIVER, IPPort=str(self.proxies[1].port),
                                                RemoteCommandFrom=SENDER), ("+*",))
        data_a = os.path.join(workdir, "data-sender")
        os.makedirs(data_a)
        self.sender = subprocess.Popen([sender, store_a, data_a],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.sender_out = harness.Lines(self.sender.stdout, encoding="utf-8")
        self.receiver = harness.Kestrin(kestrin, store_b, os.path.join(workdir, "data-receiver"))
        for proxy in self.proxies:
            proxy.wait(lambda sent: any(k == "k" for k, _, _ in sent), 20, '"k" (raw frames on)')
            proxy.sync()
        self.played = 0

    def transmission(self, pattern, what, timeout=15):
        """The next transmitted frame matching pattern, not played back before."""
        regex = re.compile(pattern)

        def found(lines):
            sent = self.dw.transmitted(lines)
            for line in sent[self.played:]:
                if regex.search(line):
                    return line
            return None
        line = self.dw.out.wait(found, timeout, what)
        return line.split("] ", 1)[1]

    def air(self, frame):
        """Plays a frame as the other station hears it on the air."""
        self.dw.play(b"".join(harness.frame_audio([frame], self.dw.workdir)))
        self.played = len(self.dw.transmitted())

    def outcome(self, text, timeout=15):
        self.receiver.out.wait(lambda ls: any(l.endswith(text) for l in ls), timeout,
                               "the receiver's row " + repr(text))

    def command(self, action, name):
        self.sender.stdin.write(("%s %s\n" % (action, RECEIVER)).encode("latin-1"))
        self.sender.stdin.flush()
        self.sender_out.wait(lambda ls: any(l.startswith("sent " + action) or l.startswith("cannot ")
                                            for l in ls), 10, "the sender to send " + name)
        return self.transmission(r"%s>%s[,:].*\{\{C%s," % (re.escape(SENDER), RECEIVER, name),
                                 "Dire Wolf to transmit " + name)

    def close(self):
        statuses = {}
        if self.sender.poll() is None:
            self.sender.stdin.close()
            try:
                statuses["sender"] = self.sender.wait(15)
            except subprocess.TimeoutExpired:
                self.sender.kill()
                statuses["sender"] = None
        statuses["receiver"] = self.receiver.stop()
        self.dw.stop()
        for proxy in self.proxies:
            proxy.close()
        return statuses


def run(kestrin, sender, workdir):
    pair = Pair(kestrin, sender, workdir)  # a failed set-up is the runner's to report
    problems, shown = [], []
    try:
        pair.dw.play(b"".join(harness.frame_audio(["QQ6LM>APRS,TRACE3-3:>Trace me"], pair.dw.workdir)))
        repeat = pair.transmission(r"QQ6LM>APRS,%s\*,TRACE3-2" % RECEIVER, "the receiver's repeat")
        pair.air(repeat)
        pair.sender_out.wait(lambda ls: "listed " + RECEIVER in ls, 15,
                             "the sender to list the receiver in its Digi Stations window")
        first = None
        for action, name, obeyed in [
            ("mnuRemoteDigiOff", "DIGI OFF", "Digi Command - Digi Disabled by " + SENDER),
            ("mnuRemoteDigiOn", "DIGI ON", "Digi Command - Digi Enabled by " + SENDER),
            (None, "DIGI OFF", "Digi Command - Refused from " + SENDER),  # the first, played again
            ("mnuRemoteDigiShutdown", "SHUTDOWN", "Digi Command - Digi shutdown by " + SENDER),
        ]:
            frame = pair.command(action, name) if action else first
            first = first or frame
            proof = frame.rsplit(",", 1)[1]
            if not valid_proof(name, proof):
                problems.append("the proof of %r is not HMAC-SHA256 of the message with the key" % frame)
            pair.air(frame)
            pair.outcome(obeyed)
            shown.append(("sent by the Digi Stations window, transmitted by Dire Wolf: " if action else
                          "the first command, played again:                           ", frame, obeyed))
        status = pair.receiver.wait(15)
        if status != 0:
            problems.append("the receiver ended with status %r after SHUTDOWN, expected 0" % status)
    except harness.HarnessError as e:
        problems.append(str(e))
    statuses = pair.close()
    if statuses.get("sender") != 0:
        problems.append("the sender ended with status %r, expected 0" % statuses.get("sender"))

    heard = [f for f in pair.dw.received() if f.startswith(SENDER + ">" + RECEIVER)]
    for how, frame, obeyed in shown:
        print(how + frame)
        print("  heard by Dire Wolf from the air:  " + next((h for h in heard if h == frame), "(not heard)"))
        print("  the receiver's row:              " + obeyed)
    if problems:
        print("--- sender:\n" + "\n".join(pair.sender_out.snapshot()))
        print("--- receiver standard output:\n" + "\n".join(pair.receiver.out.snapshot()))
        print("--- receiver standard error:\n" + "\n".join(pair.receiver.err.snapshot()))
        print("--- Dire Wolf output:\n" + "\n".join(pair.dw.out.snapshot()))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kestrin", required=True, help="the kestrin executable")
    parser.add_argument("--sender", required=True, help="the kestrin_e2e_sender executable")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    if not harness.tools_present():
        print("direwolf or gen_packets not installed: skipped")
        return SKIPPED
    kestrin, sender = os.path.abspath(args.kestrin), os.path.abspath(args.sender)
    return harness.run_in_workdir("remote pair", args.keep, lambda workdir: run(kestrin, sender, workdir))


if __name__ == "__main__":
    sys.exit(main())
