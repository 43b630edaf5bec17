#!/usr/bin/env python3
"""The project's SHA-256 (vtsha.exe under Wine) against the host's sha256sum,
over generated files whose sizes sit at the edges of the padding (55 bytes
leave room for the length in the last block, 56 do not), at whole and part
blocks, and across the tool's 64 KiB reads.

usage: sha256_vs_host.py WINE_RUN VTSHA_EXE WORK_DIR
"""
import os
import random
import shutil
import subprocess
import sys

MIB = 1024 * 1024
SIZES = [0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 64 * 1024, 64 * 1024 + 1,
         MIB + 1, 5 * MIB + 17]


def main():
    wine_run, tool, work = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    names = []
    for size in SIZES:
        name = "size-%d.bin" % size
        # Contents that differ from file to file and from byte to byte.
        data = random.Random(size).randbytes(size)
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        names.append(name)
    # A file of zeros, as many an update's data file begins.
    with open(os.path.join(work, "zeros.bin"), "wb") as f:
        f.write(bytes(3 * MIB))
    names.append("zeros.bin")

    # Both run in the folder with the same relative names: Wine starts the
    # program in the folder it was started from (on drive Z:), so the two
    # outputs can be compared whole.
    ours = subprocess.run([wine_run, tool] + names, cwd=work, capture_output=True, timeout=240)
    host = subprocess.run(["sha256sum"] + names, cwd=work, capture_output=True, timeout=60, check=True)
    if ours.returncode != 0:
        print("vtsha exit code %d\n%s" % (ours.returncode, ours.stderr.decode(errors="replace")))
        return 1
    ours_lines = ours.stdout.decode().splitlines()
    host_lines = host.stdout.decode().splitlines()
    if ours_lines != host_lines:
        print("vtsha and sha256sum differ")
        for o, h in zip(ours_lines, host_lines):
            print(("   " if o == h else "!= ") + o + "\n   " + h)
        if len(ours_lines) != len(host_lines):
            print("vtsha gave %d lines, sha256sum %d" % (len(ours_lines), len(host_lines)))
        return 1
    print("vtsha agrees with sha256sum over %d files" % len(names))

    # A file that cannot be opened: no line on stdout, the reason on stderr, exit code 1.
    missing = subprocess.run([wine_run, tool, "missing.bin", names[2]], cwd=work,
                             capture_output=True, timeout=60)
    if (missing.returncode != 1 or missing.stdout.decode().splitlines() != host_lines[2:3]
            or b"missing.bin" not in missing.stderr):
        print("vtsha over a missing file: exit %d, stdout %r, stderr %r"
              % (missing.returncode, missing.stdout, missing.stderr))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
