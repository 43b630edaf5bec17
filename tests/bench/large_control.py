#!/usr/bin/env python3
"""Figures for scripts/bench (nothing passes or fails): the real programs over
control files of 10, 10,000 and 100,000 entry sections that apply nowhere here
(OS=95 under a Windows XP personality), each run as an update is run:
Vtrefresh.exe with its control file and Vtswap.dll beside it, and Vtcheck.exe
on the same file. For each: the time of the process, and its peak resident
memory as the system accounts it (the maximum resident set of the Wine process
that runs the program, from wait4), and that memory per byte of control file
beyond what the 10-section file takes.

usage: large_control.py BIN_DIR [SECTIONS...]
  BIN_DIR holds Vtrefresh.exe, Vtswap.dll and Vtcheck.exe; WINEPREFIX and
  VT_WINE name the prefix (its server running) and the Wine loader.
"""
import os
import subprocess
import sys
import time
from pathlib import Path

SOURCE = "vtbench.dll"


def control_text(sections):
    lines = ["[Control]", "Title=Bench", "Reboot=0", ""]
    for n in range(1, sections + 1):
        lines += ["[%d]" % n, "Method=path", "path=C:\\Target", "OS=95", "AvailableVer=3.10",
                  "File=" + SOURCE]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def run(argv, env, out_path):
    """Runs argv to its end: seconds, peak resident KiB, exit status. The peak is
    the maximum resident set the system accounts to the process, as GNU time
    reports it: time is small, so a fork of it carries nothing in from the caller
    (a fork of this script would count the script's own memory into the child's)."""
    peak_file = str(out_path) + ".peak"
    with open(out_path, "wb") as out:
        start = time.monotonic()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv, env=env,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        seconds = time.monotonic() - start
    with open(peak_file) as peak:
        kib = int(peak.read().split()[-1])
    return seconds, kib, done.returncode


def set_personality(env, version):
    subprocess.run([env["VT_WINE"], "reg", "add", "HKCU\\Software\\Wine", "/v", "Version",
                    "/d", version, "/f"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)


def main():
    bin_dir = Path(sys.argv[1]).resolve()
    counts = [int(a) for a in sys.argv[2:]] or [10, 10000, 100000]
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    env.pop("DISPLAY", None)  # the closing message box returns at once
    prefix = Path(env["WINEPREFIX"])
    set_personality(env, "winxp")
    drive = prefix / "drive_c"
    rows = []
    for sections in counts:
        update = drive / ("Update%d" % sections)
        update.mkdir(parents=True, exist_ok=True)
        for name in ("Vtrefresh.exe", "Vtswap.dll", "Vtcheck.exe"):
            (update / name).write_bytes((bin_dir / name).read_bytes())
        (update / SOURCE).write_bytes(b"bench")
        control = update / "Vtrefresh.ini"
        control.write_bytes(control_text(sections))
        size = control.stat().st_size
        log = update.parent / ("bench%d.out" % sections)
        if not rows:
            # The prefix's first program starts its services: not counted.
            run([env["VT_WINE"], str(update / "Vtrefresh.exe")], env, log)
        run_s, run_kib, run_code = run([env["VT_WINE"], str(update / "Vtrefresh.exe")],
                                       env, log)
        check_s, check_kib, check_code = run(
            [env["VT_WINE"], str(update / "Vtcheck.exe"), str(control)], env, log)
        check_lines = log.read_bytes().count(b"\n")
        rows.append((sections, size, run_s, run_kib, run_code, check_s, check_kib, check_code,
                     check_lines))

    print("Large control files: sections that apply nowhere (OS=95 on Windows XP)")
    print("%-8s %11s | %8s %9s %5s | %8s %9s %5s %6s" % (
        "sections", "file bytes", "run s", "run MiB", "exit", "check s", "check MiB", "exit",
        "lines"))
    for r in rows:
        print("%-8d %11d | %8.2f %9.1f %5d | %8.2f %9.1f %5d %6d" % (
            r[0], r[1], r[2], r[3] / 1024.0, r[4], r[5], r[6] / 1024.0, r[7], r[8]))
    base = rows[0]
    for r in rows[1:]:
        grown = r[1] - base[1]
        print("%d sections: per byte of control file beyond %d sections: run %.2f, Vtcheck %.2f"
              % (r[0], base[0], (r[3] - base[3]) * 1024.0 / grown,
                 (r[6] - base[6]) * 1024.0 / grown))
    for r in rows[1:]:
        more = r[0] - base[0]
        print("%d sections: time per section beyond %d sections: run %.1f us, Vtcheck %.1f us"
              % (r[0], base[0], (r[2] - base[2]) * 1e6 / more, (r[5] - base[5]) * 1e6 / more))
    for a, b in zip(rows[1:], rows[2:]):
        print("time, %d over %d sections (%.0f times the sections): run %.1f times, Vtcheck %.1f times"
              % (b[0], a[0], b[0] / a[0], b[2] / a[2], b[5] / a[5]))


if __name__ == "__main__":
    main()
