#!/usr/bin/env python3
"""Vtcheck --matrix against the run, and its page in a real browser.

For each row of a table (a control file, a personality), the sample product is
laid out in a throwaway prefix and Vtcheck runs there as in every --vtcheck
scenario (it must change nothing, and the program's run must then agree with
it). Vtcheck --matrix runs on the same machine too: the cell of that
personality and that product must name the very sections Vtcheck found to
apply there, with the same result.

Then each page is opened in headless Chromium: its DOM must hold every cell
and every finding the JSON gives. A screenshot of each page is kept under the
work folder, as an artefact. Chromium that cannot run fails the test, with why.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parent
sys.path.insert(0, str(E2E_DIR))

from e2elib.common import EnvironmentProblem, ScenarioError, log  # noqa: E402
from e2elib.sample import sample_scenario  # noqa: E402
from e2elib.scenario import Scenario  # noqa: E402
from e2elib.vtcheck import VtcheckRunner  # noqa: E402
from e2elib.wine import clear_work_dir, run_checked, wine_loader_for  # noqa: E402

GAP_CONTROL = E2E_DIR / "fixtures" / "matrix" / "gap.ini"

# The row of the matrix each personality is; the sample product (generation 3,
# Release 4010a, a device on USB001) is the column the sample's Port=USB names.
ROWS = {"win95": "95", "win98": "98", "winme": "me", "nt40": "nt4", "win2k": "2k",
        "winxp": "xp", "win2003": "later", "win7": "later", "win10": "later"}
PRODUCT_STATE = "g3-4010-port-usb"

# (name, control file or None for the sample's own, personality, what the cell must be)
TABLE = [
    ("sample", None, "winxp", {"outcome": "restart", "gap": False}),
    ("sample", None, "win98", {"outcome": "restart", "gap": False}),
    ("sample", None, "win7", {"outcome": "restart", "gap": False}),
    ("gap", GAP_CONTROL, "winme", {"outcome": "nothing", "gap": True}),
    ("gap", GAP_CONTROL, "winxp", {"outcome": "restart", "gap": False}),
]


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--fake-dll", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--prefix-arch", default="win64")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--keep", action="store_true")
    return parser.parse_args(argv)


def host_to_wine(path):
    """A host path as a Wine program names it: drive Z: is the host's root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class MatrixRunner(VtcheckRunner):
    """The scenario with Vtcheck run first (VtcheckRunner), and Vtcheck
    --matrix beside it: its page written outside the prefix."""

    def __init__(self, args, scenario, personality, work, page):
        super().__init__(args, scenario, personality, work, auto_answer=True)
        self.page = page
        self.matrix = None

    def run_vtcheck(self):
        super().run_vtcheck()
        control = self.win_join(self.sc.folder, self.sc.control_name)
        env = dict(self.wine.env, WINEDEBUG="-all")
        out_path = self.logs / "matrix.json"
        with open(out_path, "wb") as out, open(self.logs / "matrix.err", "wb") as err:
            done = run_checked([wine_loader_for(self.vtcheck_exe), str(self.vtcheck_exe), "--matrix",
                                "--json", "--html", host_to_wine(self.page), control],
                               300, env=env, what="Vtcheck --matrix", cwd=self.host_path(self.sc.cwd),
                               stdout=out, stderr=err, check=False)
        try:
            self.matrix = json.loads(out_path.read_bytes().decode("ascii"))
        except (UnicodeDecodeError, ValueError) as e:
            self.failures.append(f"Vtcheck --matrix --json printed no JSON ({e}); see {out_path}")
            return
        if done.returncode != self.matrix["exitCode"]:
            self.failures.append(f"Vtcheck --matrix ended with {done.returncode}, its JSON says "
                                 f"{self.matrix['exitCode']}")
        if not self.page.is_file():
            self.failures.append(f"Vtcheck --matrix --html wrote no page {self.page}")

    def compare(self, expected):
        """The cell of this machine against Vtcheck's verdict on it."""
        v, m = self.verdict, self.matrix
        if v is None or m is None:
            return
        row = ROWS[self.personality]
        cell = next((c for c in m["cells"] if c["machine"] == row and c["state"] == PRODUCT_STATE),
                    None)
        if cell is None:
            self.failures.append(f"the matrix has no cell {row} / {PRODUCT_STATE}")
            return
        applied = [s["section"] for s in v["sections"] if s["outcome"] != "skipped"]
        shown = [s["section"] for s in cell["sections"]]
        self.note(f"matrix {row} / {PRODUCT_STATE}: {cell['outcome']}, sections {shown}; "
                  f"Vtcheck here: result {v['result']}, sections {applied}")
        if shown != applied:
            self.failures.append(f"the matrix cell {row} / {PRODUCT_STATE} names sections {shown}, "
                                 f"Vtcheck on that machine {applied}")
        if cell["result"] != v["result"]:
            self.failures.append(f"the matrix cell {row} / {PRODUCT_STATE} gives result "
                                 f"{cell['result']}, Vtcheck on that machine {v['result']}")
        for key, want in expected.items():
            if cell[key] != want:
                self.failures.append(f"the matrix cell {row} / {PRODUCT_STATE}: {key} is "
                                     f"{cell[key]!r}, expected {want!r}")


class PageDom(HTMLParser):
    """The cells and findings of a page, as the browser's DOM holds them."""

    def __init__(self):
        super().__init__()
        self.cells = set()
        self.findings = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        classes = (a.get("class") or "").split()
        if tag == "td" and "cell" in classes:
            self.cells.add((a.get("data-machine"), a.get("data-state"), a.get("data-outcome"),
                            "gap" in classes))
        if tag == "li" and "finding" in classes:
            self.findings.append(a.get("data-kind"))


def chromium(args, *options, timeout=180):
    cmd = [args.chromium, "--headless", "--no-sandbox", "--disable-gpu", *options]
    try:
        return subprocess.run(cmd, capture_output=True, timeout=timeout, check=False)
    except FileNotFoundError:
        raise EnvironmentProblem(f"{args.chromium} is not installed (scripts/setup installs it)")
    except subprocess.TimeoutExpired:
        raise EnvironmentProblem(f"{' '.join(cmd)} did not end within {timeout}s")


def check_page(args, name, page, matrix, shot):
    """The page in the browser: every cell and finding of the JSON in its DOM."""
    failures = []
    done = chromium(args, "--dump-dom", page.resolve().as_uri())
    if done.returncode != 0 or b"<table" not in done.stdout:
        raise EnvironmentProblem(f"Chromium could not open {page} (exit code {done.returncode}): "
                                 + done.stderr.decode("utf-8", "replace")[-800:])
    dom = PageDom()
    dom.feed(done.stdout.decode("utf-8", "replace"))
    want = {(c["machine"], c["state"], c["outcome"], c["gap"]) for c in matrix["cells"]}
    if dom.cells != want:
        failures.append(f"{name}: the page's cells differ from the JSON's: missing "
                        f"{sorted(want - dom.cells)[:5]}, not in the JSON {sorted(dom.cells - want)[:5]}")
    kinds = [f["kind"] for f in matrix["findings"]]
    if dom.findings != kinds:
        failures.append(f"{name}: the page's findings {dom.findings}, the JSON's {kinds}")
    columns = len(matrix["states"])
    done = chromium(args, f"--screenshot={shot}", f"--window-size={max(1000, 80 + 62 * columns)},1100",
                    "--hide-scrollbars", page.resolve().as_uri())
    if done.returncode != 0 or not shot.is_file() or shot.stat().st_size < 2000:
        failures.append(f"{name}: Chromium took no screenshot of {page} (exit code {done.returncode})")
    else:
        log(f"{name}: {len(dom.cells)} cells and {len(dom.findings)} finding(s) in the browser's "
            f"DOM; screenshot {shot}")
    return failures


def main(argv=None):
    args = parse_args(argv)
    work = Path(args.work_dir).resolve()
    clear_work_dir(work)
    artefacts = work / "artefacts"
    artefacts.mkdir(parents=True)
    # Chromium first: a machine without it fails at once, and says so.
    try:
        version = chromium(args, "--version", timeout=60)
    except EnvironmentProblem as e:
        log(f"FAIL: the page cannot be opened in a browser: {e}")
        return 1
    if version.returncode != 0:
        log(f"FAIL: {args.chromium} --version ended with {version.returncode}: "
            + version.stderr.decode("utf-8", "replace")[-400:])
        return 1
    log(version.stdout.decode("utf-8", "replace").strip())

    failures, pages = [], {}
    for name, control, personality, expected in TABLE:
        label = f"{name}[{personality}]"
        data = sample_scenario(personality)
        if control is not None:
            data["update"]["control"] = control.read_bytes().decode("cp1252")
        page = artefacts / f"{name}-matrix.html"
        try:
            runner = MatrixRunner(args, Scenario(E2E_DIR / f"matrix_{name}.json", data),
                                  personality, work / label, page)
            passed = runner.run()
            runner.compare(expected)
        except (ScenarioError, EnvironmentProblem) as e:
            log(f"ERROR {label}: {e}")
            return 2
        if runner.failures:
            failures += [f"{label}: {f}" for f in runner.failures]
            log(f"FAIL {label} in {runner.clock.summary()}")
        else:
            log(f"PASS {label} in {runner.clock.summary()}")
        if passed and runner.matrix is not None:
            pages.setdefault(name, (page, runner.matrix))
    for name, (page, matrix) in pages.items():
        try:
            failures += check_page(args, name, page, matrix, artefacts / f"{name}-matrix.png")
        except EnvironmentProblem as e:
            failures.append(f"{name}: {e}")
    gap = pages.get("gap")
    if gap is not None and "gap" not in [f["kind"] for f in gap[1]["findings"]]:
        failures.append("the control file with a deliberate gap gives no gap finding")
    for failure in failures:
        log("- " + failure)
    log("FAIL" if failures else f"PASS: pages and screenshots in {artefacts}")
    if not args.keep:
        for name, _control, personality, _expected in TABLE:
            shutil.rmtree(work / f"{name}[{personality}]" / "prefix", ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
