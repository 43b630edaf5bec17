#!/usr/bin/env python3
"""scripts/vtcheck on the sample update, on machines of several kinds: what
comes out on standard output and the exit code must be Vtcheck's own.

Each case runs the script as a user does (with --bin-dir: the binaries under
test, nothing built) and holds its standard output and exit code against what
Vtcheck says on that machine: the JSON parses whole (nothing else is on
standard output) and gives the exit code the script ended with, and the
sections that apply there are those the sample's control file means for it.
"""

import argparse
import json
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from e2elib.common import REPO  # noqa: E402
from e2elib.sample import SAMPLE_PRODUCT, SAMPLE_UPDATE  # noqa: E402

SCRIPT = REPO / "scripts" / "vtcheck"

# A product of the second generation still on 3.1: the registry alone
# describes it (version and folder), and only the sample's section for 3.x
# products applies.
GEN2_REG = r"""REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Qelvar Information Systems\Vantrel\Shared\Common\Version]
@="3.1"

[HKEY_LOCAL_MACHINE\Software\Qelvar Information Systems\Vantrel\Shared\Common\Root Directory]
@="C:\\Vantrel3"
"""


def json_case(name, options, applies, result, exit_code):
    """Vtcheck --json: the sections that apply, the result, the exit code."""
    def check(done, _tmp):
        v = json.loads(done.stdout.decode("ascii"))
        seen = [s["section"] for s in v["sections"] if s["applies"]]
        problems = []
        if seen != applies:
            problems.append(f"sections that apply {seen}, expected {applies}")
        if v["result"] != result:
            problems.append(f"result {v['result']}, expected {result}")
        if v["exitCode"] != done.returncode:
            problems.append(f"the script ended with {done.returncode}, Vtcheck's JSON says {v['exitCode']}")
        if done.returncode != exit_code:
            problems.append(f"exit code {done.returncode}, expected {exit_code}")
        return problems
    return name, options + ["--", "--json"], check


def text_case(name, options, vtcheck_args, exit_code, lines, made=()):
    """Vtcheck's text: lines it must hold, the exit code, files it writes in the current folder."""
    def check(done, tmp):
        out = done.stdout.decode("latin-1").replace("\r\n", "\n").splitlines()
        problems = [f"no line {line!r} on standard output" for line in lines if line not in out]
        if done.returncode != exit_code:
            problems.append(f"exit code {done.returncode}, expected {exit_code}")
        problems += [f"{name} was not written in the current folder" for name in made
                     if not (tmp / name).is_file()]
        return problems
    return name, options + (["--"] + vtcheck_args if vtcheck_args else []), check


def cases(tmp):
    broken = tmp / "broken-update"
    shutil.copytree(SAMPLE_UPDATE, broken)
    (broken / "Bin" / "VtView.exe").unlink()
    no_control = tmp / "no-control"
    shutil.copytree(SAMPLE_UPDATE, no_control)
    (no_control / "Vtrefresh.ini").unlink()
    (tmp / "gen2.reg").write_text(GEN2_REG.replace("\n", "\r\n"), encoding="cp1252", newline="")
    return [
        json_case("xp", [str(SAMPLE_UPDATE), "--personality", "winxp"], ["1", "3"], 1, 0),
        json_case("98-product-folder", [str(SAMPLE_UPDATE), "--personality", "win98",
                                        "--product", str(SAMPLE_PRODUCT)], ["1", "2"], 1, 0),
        json_case("product-registry-file", [str(SAMPLE_UPDATE), "--product", str(tmp / "gen2.reg")],
                  ["4"], 1, 0),
        # No product: nothing applies, and %APPDIR% is a warning.
        json_case("no-product", [str(SAMPLE_UPDATE), "--product", "none"], [], 0, 1),
        # A source missing from the update folder: the section that applies would fail.
        json_case("source-missing", [str(broken)], ["1", "3"], 2, 2),
        text_case("no-control-file", [str(no_control)], [], 2,
                  ["Vtcheck: C:\\Update\\Vtrefresh.ini", "exit code: 2"]),
        # The page lands in the caller's current folder.
        text_case("matrix", [str(SAMPLE_UPDATE), "--personality", "win98"],
                  ["--matrix", "--html", "page.html"], 0, [], made=["page.html"]),
        # The script's own failure: nothing on standard output, and not one of Vtcheck's codes.
        text_case("no-such-product", [str(SAMPLE_UPDATE), "--product", str(tmp / "nothing-here")],
                  [], 3, []),
    ]


def run_case(args, tmp, case):
    name, argv, check = case
    cwd = tmp / f"cwd-{name}"
    cwd.mkdir()
    cmd = [str(SCRIPT), "--bin-dir", args.bin_dir, "--work-dir", str(Path(args.work_root) / f"vtcheck.script-{name}")] + argv
    # Its output goes to files: a Wine process the script starts could hold a
    # pipe open after the script has ended, and the wait would last until the timeout.
    out_path, err_path = tmp / f"{name}.out", tmp / f"{name}.err"
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        done = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=300)
    done.stdout, done.stderr = out_path.read_bytes(), err_path.read_bytes()
    try:
        problems = check(done, cwd)
    except (UnicodeDecodeError, ValueError, KeyError) as e:
        problems = [f"standard output is not Vtcheck's JSON alone ({e!r}): {done.stdout[:300]!r}"]
    if name == "no-such-product" and done.stdout:
        problems.append(f"the script's own failure printed on standard output: {done.stdout[:200]!r}")
    return name, cmd, done, problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="Vtcheck.exe, Vtrefresh.exe, Vtswap.dll under test")
    parser.add_argument("--work-root", required=True, help="the end-to-end tests' work folder")
    args = parser.parse_args(argv)
    args.bin_dir, args.work_root = (str(Path(p).resolve()) for p in (args.bin_dir, args.work_root))
    failed = 0
    with tempfile.TemporaryDirectory(prefix="vtcheck-script-") as name:
        tmp = Path(name)
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda case: run_case(args, tmp, case), cases(tmp)))
        for name, cmd, done, problems in results:
            if problems:
                failed += 1
                print(f"FAIL {name}: {' '.join(cmd)}")
                for problem in problems:
                    print(f"- {problem}")
                print("  its standard error:")
                for line in done.stderr.decode("latin-1").splitlines()[-15:]:
                    print(f"  | {line}")
            else:
                print(f"PASS {name} (exit code {done.returncode})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
