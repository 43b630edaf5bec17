#!/usr/bin/env python3
"""Counts what replacing N files costs, per file, in figures the machine's load
does not move: the Wine server's requests and the calls into kernel32.

For the bare loop (a copy beside each target and a move over it), the safe
floor (the same, the old content kept under a second name and deleted at the
end: the least a replacement that can be put back must do) and the library
with Reboot 0 and 1, at each count of files. Each counted run is a process of
its own (tests/bench/calls_run.cpp); the files are laid out before it by
another, not counted. A run's figures less those of the same kind's empty run
are its cost; the slope between the two largest counts is the cost of one more
file, which must not grow with the count.

usage: calls.py BENCH-BUILD-DIR PREFIX [FILES...]   (default: 10 100 400)
Figures only: nothing passes or fails.
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from e2elib.wine import wine_loader_for, wineserver_for  # noqa: E402

# A run of the bench takes seconds; one that takes this long is stuck.
RUN_LIMIT = 600
REQUEST = re.compile(rb"^[0-9a-f]{4,8}: [a-z_0-9]+\((?! *\) = )", re.M)
KERNEL32_CALL = re.compile(rb"Call KERNEL32\.", re.I)


def wine_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Prefix:
    """The bench's prefix, its server in the foreground printing each request
    (or, not counting, printing nothing: for runs that are timed)."""

    def __init__(self, prefix, exe, counting=True):
        self.prefix = prefix
        self.exe = exe
        self.loader = wine_loader_for(exe)
        self.server = wineserver_for(prefix)
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINESERVER=self.server,
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.log_path = Path(prefix).parent / (Path(prefix).name + "-requests.log")
        self.stop()
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([self.server, "-f"] + (["-d1"] if counting else []) + ["-p"],
                                     env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=self.log)
        time.sleep(1)
        # Only kernel32's calls are traced: every file step of a run is one.
        self.run(["reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
                  "/d", "kernel32", "/f"], program="reg")

    def stop(self):
        subprocess.run([self.server, "-k"], env=self.env, capture_output=True, timeout=60)
        subprocess.run([self.server, "-w"], env=self.env, capture_output=True, timeout=60)

    def close(self):
        self.stop()
        self.proc.wait(timeout=60)
        self.log.close()

    def run(self, args, program=None, relay=False):
        """Runs the program to its end. Its output goes to files: whatever it
        starts in the prefix inherits pipes and would hold them open. The wait
        blocks, and a watchdog ends a run stuck past RUN_LIMIT: a wait with a
        timeout polls, and the time of a timed run would come in steps of 50 ms."""
        env = dict(self.env, WINEDEBUG="+relay") if relay else self.env
        command = [self.loader, program] if program else [self.loader, str(self.exe)]
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(command + args, env=env, stdout=out, stderr=err,
                                    stdin=subprocess.DEVNULL)
            stuck = threading.Event()

            def end_stuck():
                stuck.set()
                proc.kill()
            watchdog = threading.Timer(RUN_LIMIT, end_stuck)
            watchdog.start()
            try:
                code = proc.wait()
            finally:
                watchdog.cancel()
            if stuck.is_set():
                raise RuntimeError(f"{args}: did not end within {RUN_LIMIT}s")
            out.seek(0)
            err.seek(0)
            done = subprocess.CompletedProcess(command + args, code, out.read(), err.read())
        if done.returncode != 0 and program is None:
            raise RuntimeError(f"{args}: exit {done.returncode}: {done.stdout[-400:]!r}")
        return done

    def settled_size(self):
        """The log's length once the server has written what it was asked."""
        self.log.flush()
        size = -1
        while True:
            time.sleep(0.3)
            now = self.log_path.stat().st_size
            if now == size:
                return now
            size = now

    def requests(self, args, program=None):
        start = self.settled_size()
        self.run(args, program)
        end = self.settled_size()
        with open(self.log_path, "rb") as log:
            log.seek(start)
            text = log.read(end - start)
        return len(REQUEST.findall(text))

    def calls(self, args):
        done = self.run(args, relay=True)
        if os.environ.get("VT_CALLS_TRACE"):
            Path(os.environ["VT_CALLS_TRACE"]).write_bytes(done.stderr)
        return len(KERNEL32_CALL.findall(done.stderr))


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, prefix = Path(argv[1]), Path(argv[2])
    counts = [int(n) for n in argv[3:]] or [10, 100, 400]
    exe = build / "tests" / "vt_calls.exe"
    work = prefix.parent / (prefix.name + "-calls")
    work.mkdir(exist_ok=True)
    folder = wine_path(work)
    kinds = [("bare loop", ["bare"], 0), ("safe floor", ["floor"], 0),
             ("library, Reboot=0", ["library"], 0), ("library, Reboot=1", ["library"], 1)]
    box = Prefix(prefix, exe)
    try:
        # The prefix's first programs pay for what it sets up once, and the
        # server's first requests for a new process too: not counted.
        for _ in range(2):
            box.run(["make", folder, "1", "0"])
            box.requests(["bare", folder, "1"])
        print("Server requests and kernel32 calls per file, each kind's empty run subtracted")
        print(f"{'kind':<20} {'files':>6} {'requests':>9} {'per file':>9} {'calls':>9} "
              f"{'per file':>9}")
        for what, args, reboot in kinds:
            def counted(files):
                run = args + [folder] + ([str(files)] if args[0] != "library" else [])
                box.run(["make", folder, str(files), str(reboot)])
                requests = box.requests(run)
                box.run(["make", folder, str(files), str(reboot)])
                return requests, box.calls(run)
            empty = counted(0)
            figures = {}
            for files in counts:
                requests, calls = counted(files)
                figures[files] = (requests - empty[0], calls - empty[1])
                print(f"{what:<20} {files:>6} {figures[files][0]:>9} "
                      f"{figures[files][0] / files:>9.1f} {figures[files][1]:>9} "
                      f"{figures[files][1] / files:>9.1f}")
            if len(counts) >= 2:
                a, b = counts[-2], counts[-1]
                print(f"{what:<20} one more file, from {a} to {b}: "
                      f"{(figures[b][0] - figures[a][0]) / (b - a):.1f} requests, "
                      f"{(figures[b][1] - figures[a][1]) / (b - a):.1f} calls")
    finally:
        box.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
