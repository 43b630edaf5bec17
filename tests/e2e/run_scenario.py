#!/usr/bin/python3
"""Runs one end-to-end scenario of the updater under Wine.

A scenario (JSON, see tests/e2e/README.md) lays out an update folder in a
throwaway Wine prefix, runs the program, answers its message boxes and then
compares what happened (boxes, restart requests, files, registry, INI lines)
with what the scenario expects.

Exit status: 0 when the scenario passes, 1 when it fails (a report of every
difference is printed), 2 when the scenario or the runner's environment is
unusable.

The work is done by the modules of e2elib/: relay (the trace), wine (the
processes), prefix_cache, scenario (the format), runner, program_run and
checks (one run), vtcheck (Vtcheck against the run), sample (the examples).
"""

import argparse
import os
import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from e2elib.common import E2E_DIR, EnvironmentProblem, ScenarioError, log  # noqa: E402
from e2elib.runner import Runner  # noqa: E402
from e2elib.sample import sample_table  # noqa: E402
from e2elib.scenario import Scenario  # noqa: E402
from e2elib.vtcheck import VtcheckRunner  # noqa: E402
from e2elib.wine import WINE_START_CLASH, wine_start_clashes  # noqa: E402
from e2elib.wine import clear_work_dir  # noqa: E402


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder holding Vtrefresh.exe and Vtswap.dll")
    parser.add_argument("--fake-dll", required=True, help="the test library fakeswap.dll")
    parser.add_argument("--work-dir", required=True, help="scratch folder for this scenario (emptied first)")
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--scenario", help="the scenario's JSON file")
    which.add_argument("--sample", action="store_true",
                       help="the sample update on the sample product (examples/), under Windows XP "
                            "and 98, every box answered; with --vtcheck")
    parser.add_argument("--prefix-arch", choices=("win32", "win64"),
                        default=os.environ.get("VT_E2E_PREFIX_ARCH", "win64"),
                        help="a 32-bit prefix (Windows 95 ... XP) or a 64-bit one (64-bit Windows, "
                             "where a 32-bit program runs under WOW64); default: VT_E2E_PREFIX_ARCH, else win64")
    parser.add_argument("--sample-personalities", default="winxp,win98",
                        help="with --sample, the personalities it runs under (default winxp,win98)")
    parser.add_argument("--keep", action="store_true", help="keep the prefix for debugging")
    parser.add_argument("--personality", help="of a scenario with a table of personalities, run only this one")
    parser.add_argument("--hold-exe", help="the helper that holds files open (default: holdopen.exe "
                                           "beside the fake library)")
    parser.add_argument("--box-screenshots", action="store_true",
                        help="save the display as each box waits for its answer (logs/box-N.png)")
    parser.add_argument("--vtcheck", action="store_true",
                        help="run Vtcheck.exe (beside the program) first: it must change nothing, "
                             "and its verdict must agree with the run")
    args = parser.parse_args(argv)
    if args.sample and not args.vtcheck:
        parser.error("--sample is checked against Vtcheck only: give --vtcheck")
    return args


def run_one(args, scenario, personality, work, label):
    """Runs the scenario under one personality; returns "pass", "fail" or
    "error" (the scenario or the machine would not let it run). A run that
    failed where Wine could not start a process (WINE_START_CLASH) is the
    machine's doing: it runs once more from a fresh prefix, and only a second
    such run is reported."""
    try:
        for attempt in (1, 2):
            if args.vtcheck:
                runner = VtcheckRunner(args, scenario, personality, work, auto_answer=args.sample)
            else:
                runner = Runner(args, scenario, personality, work)
            passed = runner.run()
            clashes = [] if passed else wine_start_clashes(runner.logs)
            if passed or not clashes or attempt == 2:
                break
            log(f"{label}: Wine could not start a process of the run ({WINE_START_CLASH!r} in "
                f"{', '.join(clashes)}), a problem of this machine: running it once more")
    except ScenarioError as e:
        log(f"ERROR {label}: the scenario is malformed: {e}")
        return "error"
    except EnvironmentProblem as e:
        log(f"ERROR {label}: a problem of this machine, not of the scenario: {e}")
        return "error"
    if args.keep:
        log(f"prefix kept: WINEPREFIX={runner.prefix} {runner.loader} ...  (logs in {runner.logs})")
    if passed:
        log(f"PASS {label} in {runner.clock.summary()}")
        return "pass"
    log(f"FAIL {label} in {runner.clock.summary()}")
    for failure in runner.failures:
        log("- " + failure)
    log(f"logs (relay traces, screenshots): {runner.logs}")
    return "fail"


def main(argv=None):
    args = parse_args(argv)

    # ctest ends a test that runs too long with SIGTERM on some systems: clean up then too.
    def on_term(_signum, _frame):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, on_term)

    try:
        if args.sample:
            scenario = Scenario(E2E_DIR / "sample.json",
                                sample_table(tuple(args.sample_personalities.split(","))))
        else:
            scenario = Scenario(args.scenario)
        chosen = scenario.personalities
        if args.personality is not None:
            if args.personality not in chosen:
                raise ScenarioError(f"--personality {args.personality}: the scenario runs under {chosen}")
            chosen = [args.personality]
    except ScenarioError as e:
        log(f"ERROR in scenario {args.scenario or 'sample'}: {e}")
        return 2
    table = len(scenario.personalities) > 1
    outcomes = []
    try:
        if table:
            clear_work_dir(Path(args.work_dir).resolve())
        if scenario.data.get("description"):
            log(f"{scenario.name}: {scenario.data['description']}")
        # Each personality runs whatever became of the one before: a machine
        # that fails one of them must not hide what the others show.
        for personality in chosen:
            label = f"{scenario.name}[{personality}]" if table else scenario.name
            if scenario.rows.get(personality, {}).get("description"):
                log(f"{label}: {scenario.rows[personality]['description']}")
            work = Path(args.work_dir) / personality if table else None
            outcome = run_one(args, scenario.under(personality), personality, work, label)
            outcomes.append((personality, outcome))
    except EnvironmentProblem as e:
        log(f"ERROR: {e}")
        return 2
    except KeyboardInterrupt:
        log("interrupted")
        return 2
    if table and len(chosen) > 1:
        log("table: " + ", ".join(f"{p} {o}" for p, o in outcomes))
    results = {o for _, o in outcomes}
    if "fail" in results:
        return 1
    return 2 if "error" in results else 0


if __name__ == "__main__":
    sys.exit(main())
