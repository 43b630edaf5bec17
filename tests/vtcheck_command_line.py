#!/usr/bin/env python3
"""Vtcheck.exe (under Wine) on command lines it cannot take: each names the word
that is wrong, with the nearest option it knows, before the usage, and ends
with exit code 2; the usage itself stays as it is.

usage: vtcheck_command_line.py WINE_RUN VTCHECK_EXE
"""
import subprocess
import sys

USAGE = "usage: Vtcheck [--json] [--all] [control-file]\n"
CASES = [
    (["--matrx"], 'Vtcheck: unknown option "--matrx" (did you mean "--matrix"?)'),
    (["--json", "--detcet"], 'Vtcheck: unknown option "--detcet" (did you mean "--detect"?)'),
    (["--verbose"], 'Vtcheck: unknown option "--verbose"'),
    (["--matrix", "--html"],
     'Vtcheck: "--html" takes one page\'s file name after it, and is given once'),
    (["a.ini", "b.ini"], 'Vtcheck: "b.ini" is a second control file: one is checked at a time'),
    (["--undo", "--all"], "Vtcheck: --all with --undo: these options do not go together"),
    (["--undo", "--detect"], "Vtcheck: --detect with --undo: these options do not go together"),
    (["--undoo"], 'Vtcheck: unknown option "--undoo" (did you mean "--undo"?)'),
]


def main():
    wine_run, tool = sys.argv[1:3]
    failures = []
    for args, first in CASES:
        run = subprocess.run([wine_run, tool] + args, capture_output=True)
        err = run.stderr.decode("cp1252", errors="replace").replace("\r\n", "\n")
        # Wine's own lines ("wine: ...") may come first.
        lines = [l for l in err.split("\n") if not l.startswith("wine:")]
        text = "\n".join(lines)
        want = first + "\n" + USAGE
        if run.returncode != 2 or not text.startswith(want) or run.stdout.strip():
            failures.append(f"{' '.join(args)}: exit code {run.returncode}, standard error:\n"
                            f"{err}\nexpected exit code 2 and, before the rest of the usage:\n{want}")
    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} command lines told as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
