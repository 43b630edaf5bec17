#!/usr/bin/env python3
"""Times replacing 400 files of 256 KiB beside the installers a user would pick
instead: an NSIS installer (uncompressed, /S) and a Windows Installer package
built by wixl, installed by Wine's own msiexec (/qn), against the library, the
bare loop and the safe floor (tests/bench/calls_run.cpp).

Every tool writes the same new files over the same old ones, laid out before
each of its runs by another process (not timed, not counted). Each run is a
process of its own; each tool's empty run (no files, or for the library its
section applying nowhere) is taken off its run. One loop of rounds, the order
turning each round, after a first round that is not counted; then each tool's
server requests, counted once under a server that prints every request.

usage: peers.py BENCH-BUILD-DIR PREFIX
  VT_PEERS_ROUNDS names the rounds (9 unless given).
Figures only: nothing passes or fails.
"""
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from calls import RUN_LIMIT, Prefix, wine_path  # noqa: E402

FILES = 400
KIB = 256
UPGRADE_CODE = "5b0e9f52-7c1a-4d3e-9a86-2f41c0d7e3b9"
COMPONENTS = "3c7d2a10-95e4-4b8f-a1d6-"


def name(i):
    return f"f{i:04d}.bin"


def nsis_script(out, target, sources):
    lines = ["SetCompress off", "SilentInstall silent", "SetOverwrite on",
             "RequestExecutionLevel user", f'OutFile "{out}"', "Section",
             f'SetOutPath "{target}"']
    lines += [f'File "{source}"' for source in sources]
    lines += ["SectionEnd"]
    return "\n".join(lines) + "\n"


def wix_source(product, sources):
    """A package of one component a file under INSTALLDIR, its files in a
    cabinet inside it (the Media row that lets msiexec find them)."""
    components = "".join(
        f'<Component Id="c{i}" Guid="{COMPONENTS}{i:012d}">'
        f'<File Id="f{i}" Name="{Path(s).name}" Source="{s}" KeyPath="yes"/></Component>\n'
        for i, s in enumerate(sources))
    refs = "".join(f'<ComponentRef Id="c{i}"/>' for i in range(len(sources)))
    return f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
<Product Id="{product}" Name="VtPeer" Language="1033" Version="1.0.0" Manufacturer="VtBench"
 UpgradeCode="{UPGRADE_CODE}">
<Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
<Media Id="1" Cabinet="files.cab" EmbedCab="yes"/>
<Directory Id="TARGETDIR" Name="SourceDir"><Directory Id="INSTALLDIR" Name="installed">
{components}</Directory></Directory>
<Feature Id="All" Level="1">{refs}</Feature>
</Product>
</Wix>
"""


def package(command, what, cwd=None):
    # A package of the bench's files builds in seconds: one past RUN_LIMIT is stuck.
    done = subprocess.run(command, capture_output=True, text=True, cwd=cwd, stdin=subprocess.DEVNULL,
                          timeout=RUN_LIMIT)
    if done.returncode != 0:
        raise RuntimeError(f"{what}: exit {done.returncode}: {done.stderr[-600:]}")


class Tool:
    """One tool's full run and empty run: the arguments of each, the program
    (by run) when it is not vt_calls, and what must be undone after each
    (neither timed nor counted)."""

    def __init__(self, label, full, empty, program=None, undo_full=None, undo_empty=None):
        self.label = label
        self.full = full
        self.empty = empty
        self.program = program
        self.undo = {True: undo_full, False: undo_empty}


def tools(folder, work):
    host = Path(work)
    update = host / "update"
    sources = [str(update / name(i)) for i in range(FILES)]
    installed = folder + "\\installed"
    for files, label in ((sources, "full"), ([], "empty")):
        script = host / f"peer-{label}.nsi"
        script.write_text(nsis_script(host / f"peer-{label}.exe", installed, files))
        package(["makensis", "-V1", str(script)], f"makensis {script}")
        wxs = host / f"peer-{label}.wxs"
        product = ("6a1f3c58-2e4b-4d7a-8c90-" if files else "6a1f3c58-2e4b-4d7a-8c91-") + "0" * 12
        # wixl takes sources by paths relative to where it runs.
        wxs.write_text(wix_source(product, [str(Path(f).relative_to(host)) for f in files]))
        package(["wixl", "-o", f"peer-{label}.msi", wxs.name], f"wixl {wxs}", cwd=host)
    msi = {k: wine_path(host / f"peer-{k}.msi") for k in ("full", "empty")}
    target = "INSTALLDIR=" + installed + "\\"
    return [
        Tool("bare loop", ["bare", folder, str(FILES)], ["bare", folder, "0"]),
        Tool("safe floor", ["floor", folder, str(FILES)], ["floor", folder, "0"]),
        Tool("library", ["library", folder], ["library", folder]),
        Tool("NSIS /S", [], [], program={True: str(host / "peer-full.exe"),
                                         False: str(host / "peer-empty.exe")}),
        # Each run installs again: the product is removed after it, so no run
        # meets it installed (a second /i would be a maintenance run).
        Tool("msiexec /qn", ["/i", msi["full"], "/qn", target],
             ["/i", msi["empty"], "/qn", target], program={True: "msiexec", False: "msiexec"},
             undo_full=["/x", msi["full"], "/qn"], undo_empty=["/x", msi["empty"], "/qn"]),
    ]


def lay_out(box, folder, full):
    box.run(["make", folder, str(FILES) if full else "0", "0", str(KIB)])
    os.sync()


def check_replaced(work):
    """Every target holds the new bytes (a tool that skipped a file would look cheap)."""
    wrong = []
    for i in range(FILES):
        path = Path(work) / "installed" / name(i)
        with open(path, "rb") as f:
            head = f.read(1)
        if head != b"n" or path.stat().st_size != KIB * 1024:
            wrong.append(name(i))
    return wrong


def run_tool(box, tool, full):
    args = tool.full if full else tool.empty
    program = tool.program[full] if tool.program else None
    return box.run(args, program=program)


def undo(box, tool, full):
    if tool.undo[full]:
        box.run(tool.undo[full], program="msiexec")


def timed(box, tool, folder, work, full):
    lay_out(box, folder, full)
    start = time.monotonic()
    done = run_tool(box, tool, full)
    seconds = time.monotonic() - start
    wrong = check_replaced(work) if full else []
    undo(box, tool, full)
    if done.returncode != 0 or wrong:
        raise RuntimeError(f"{tool.label}: exit {done.returncode}, "
                           f"{len(wrong)} targets not replaced {wrong[:3]}")
    return seconds


def counted(box, tool, folder, full):
    lay_out(box, folder, full)
    args = tool.full if full else tool.empty
    program = tool.program[full] if tool.program else None
    requests = box.requests(args, program)
    undo(box, tool, full)
    return requests


def keeper(box, build):
    """A program kept running in the prefix: the first windowed program after
    the prefix has gone idle would otherwise wait for its desktop."""
    return subprocess.Popen([box.loader, str(build / "tests" / "keepdesktop.exe"), "3600"],
                            env=box.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def start(prefix, build, counting):
    box = Prefix(prefix, build / "tests" / "vt_calls.exe", counting=counting)
    box.run(["reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", "winxp", "/f"],
            program="reg")
    return box, keeper(box, build)


def stop(box, keep):
    box.close()
    keep.wait(timeout=60)


def spread(values):
    return min(values), statistics.median(values), max(values)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, prefix = Path(argv[1]).resolve(), Path(argv[2]).resolve()
    rounds = int(os.environ.get("VT_PEERS_ROUNDS", "9"))
    work = prefix.parent / (prefix.name + "-peers")
    work.mkdir(exist_ok=True)
    folder = wine_path(work)

    box, keep = start(prefix, build, counting=False)
    try:
        lay_out(box, folder, True)
        kinds = tools(folder, work)
        print(f"Replacing {FILES} files of {KIB} KiB over old ones of the same size, each tool a "
              f"process of its own, its empty run taken off; {rounds} rounds after one not "
              "counted, the order turning each round")
        times = {t.label: [] for t in kinds}
        for round_ in range(rounds + 1):
            order = kinds[round_ % len(kinds):] + kinds[:round_ % len(kinds)]
            row = {}
            for tool in order:
                empty = timed(box, tool, folder, work, False)
                full = timed(box, tool, folder, work, True)
                row[tool.label] = 1000.0 * (full - empty) / FILES
            if round_ == 0:
                continue
            for label, ms in row.items():
                times[label].append(ms)
            print(f"  round {round_} ({order[0].label} first): " +
                  ", ".join(f"{t.label} {row[t.label]:.2f}" for t in kinds) + " ms a file")
    finally:
        stop(box, keep)

    box, keep = start(prefix, build, counting=True)
    requests = {}
    try:
        # The prefix's first programs pay for what it sets up once: not counted.
        for tool in kinds:
            counted(box, tool, folder, False)
        for tool in kinds:
            requests[tool.label] = (counted(box, tool, folder, True) -
                                    counted(box, tool, folder, False)) / FILES
    finally:
        stop(box, keep)

    def ratios(label, base):
        return spread([a / b for a, b in zip(times[label], times[base])])

    print(f"{'tool':<12} {'ms a file: median (range)':>28} {'/ bare loop':>12} "
          f"{'/ safe floor':>13} {'requests a file':>16}")
    for tool in kinds:
        low, mid, high = spread(times[tool.label])
        bare, floor = ratios(tool.label, "bare loop")[1], ratios(tool.label, "safe floor")[1]
        print(f"{tool.label:<12} {f'{mid:.2f} ({low:.2f} to {high:.2f})':>28} {bare:>12.2f} "
              f"{floor:>13.2f} {requests[tool.label]:>16.1f}")
    print("(ratios: median of the rounds' ratios)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
