#!/usr/bin/env python3
"""The end-to-end part of `scripts/test --quick`: a few scenarios that together
touch each stage (the run, the restart, the record, Vtcheck; Windows 98 and
XP), each under one personality, two at a time. The command of each is the
one CTest runs (so the binaries and prefixes are those of this build and test
mode), with --personality added."""

import json
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# CTest test name -> the one personality it runs under here (None: its own).
QUICK = {
    "e2e.install_9x_restart": "win98",   # 98: staged, restart by Wininit.ini, Vtcheck first
    "e2e.install_nt_restart": "winxp",   # XP: delayed moves, restart, Vtcheck first
    "e2e.install_nt_held_now": "winxp",  # a target in use, Reboot=0: the failure path
    "e2e.record_mixed": None,            # the run record of program and library
}


def main(build_dir):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    commands = {}
    for test in json.loads(listing)["tests"]:
        if test["name"] in QUICK:
            command = list(test["command"])
            if QUICK[test["name"]] is not None:
                command += ["--personality", QUICK[test["name"]]]
            commands[test["name"]] = command
    missing = sorted(set(QUICK) - set(commands))
    if missing:
        print("quick: CTest does not know " + ", ".join(missing), file=sys.stderr)
        return 2

    def run(name):
        done = subprocess.run(commands[name], cwd=build_dir, capture_output=True, text=True,
                              timeout=600)
        return name, done.returncode, done.stdout + done.stderr

    failed = []
    with ThreadPoolExecutor(max_workers=2) as pool:
        for name, code, said in pool.map(run, QUICK):
            print(f"{'PASS' if code == 0 else 'FAIL'} {name}", flush=True)
            if code != 0:
                failed.append(name)
                print(said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
