#!/usr/bin/python3
"""Runs Vtcheck on an update folder in a throwaway Wine prefix with a product installed.

The update folder is laid out as C:\\Update, with Vtcheck.exe beside its
control file, so that Vtcheck's own default is the update's Vtrefresh.ini; the
product is installed as the end-to-end runner installs the sample (its
registry imported, its files on drive C); Windows claims the personality
given. Vtcheck then runs with the arguments given, unchanged, in the caller's
current folder (drive Z: to Wine, so that `--html page.html` lands there), and
its standard output and exit code are passed on as they are. Everything else
this says goes to standard error.

Exit status: Vtcheck's own (0, 1, 2); 3 when Vtcheck could not be run (a wrong
argument here, a folder that is no update or no product, a problem of Wine on
this machine).

    vtcheck_here.py --bin-dir DIR --work-dir DIR UPDATE-FOLDER
        [--product FOLDER|FILE.reg|none] [--personality NAME] [--keep] [-- VTCHECK-ARGS]
"""

import argparse
import os
import shutil
import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from e2elib.common import EnvironmentProblem, ScenarioError, log  # noqa: E402
from e2elib.runner import Runner  # noqa: E402
from e2elib.sample import SAMPLE_PRODUCT, built_copies, sample_scenario, shown  # noqa: E402
from e2elib.scenario import PERSONALITIES, Scenario  # noqa: E402
from e2elib.wine import QUIET_BUT_START_CLASH, WINE_START_CLASH, run_checked  # noqa: E402
from e2elib.wine import loader_kind, wine_loader_for  # noqa: E402

NOT_RUN = 3
# Long enough for the matrix of a large control file.
VTCHECK_TIMEOUT = 600


class Usage(Exception):
    """A wrong command line (exit 3)."""


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise Usage(message)


class VtcheckHere(Runner):
    """The scenario's machine, laid out, with Vtcheck run on it in the
    program's place: no box, no restart, no checks of a run."""

    def __init__(self, args, scenario, vtcheck_args, stdout_fd):
        super().__init__(args, scenario)
        self.vtcheck_exe = self.bin_dir / "Vtcheck.exe"
        if not self.vtcheck_exe.is_file():
            raise EnvironmentProblem(f"missing Vtcheck {self.vtcheck_exe}")
        self.vtcheck_args = vtcheck_args
        self.stdout_fd = stdout_fd
        self.vtcheck_code = None

    def lay_out(self):
        super().lay_out()
        self.write_file(self.win_join(self.sc.folder, "Vtcheck.exe"), self.vtcheck_exe.read_bytes())

    def run_program(self):
        exe = self.win_join(self.sc.folder, "Vtcheck.exe")
        env = dict(self.wine.env, WINEDEBUG=QUIET_BUT_START_CLASH)
        err_path = self.logs / "vtcheck.err"
        for attempt in (1, 2):
            with open(err_path, "wb") as err:
                done = run_checked([wine_loader_for(self.vtcheck_exe), exe] + self.vtcheck_args,
                                   VTCHECK_TIMEOUT, env=env, what="Vtcheck", cwd=os.getcwd(),
                                   stdout=self.stdout_fd, stderr=err)
            said = err_path.read_bytes()
            # A Vtcheck that Wine could not start has printed nothing: it can run once more.
            if WINE_START_CLASH.encode() not in said or attempt == 2:
                break
        sys.stderr.buffer.write(said)
        sys.stderr.flush()
        if WINE_START_CLASH.encode() in said:
            raise EnvironmentProblem(f"Wine could not start Vtcheck, twice ({WINE_START_CLASH!r})")
        self.vtcheck_code = done.returncode
        self.clock.phase("vtcheck")

    def check(self):
        pass


def parse_args(argv):
    parser = Parser(prog="scripts/vtcheck", description=__doc__.splitlines()[0])
    parser.add_argument("update", help="the update folder (its Vtrefresh.ini is the control file)")
    parser.add_argument("--product", default=str(SAMPLE_PRODUCT),
                        help="the installed product: a folder laid out like examples/sample-product "
                             "(.reg files and files/), a registry file (.reg), or none "
                             "(default: the sample product)")
    parser.add_argument("--personality", default="winxp",
                        help=f"the Windows Wine claims: {', '.join(sorted(PERSONALITIES))} (default winxp)")
    parser.add_argument("--bin-dir", required=True, help="the folder of Vtcheck.exe, Vtrefresh.exe, Vtswap.dll")
    parser.add_argument("--work-dir", required=True, help="scratch folder (emptied first, removed after)")
    parser.add_argument("--keep", action="store_true", help="keep the prefix for a look afterwards")
    if "--" in argv:
        cut = argv.index("--")
        argv, vtcheck_args = argv[:cut], argv[cut + 1:]
    else:
        vtcheck_args = []
    args = parser.parse_args(argv)
    if args.personality not in PERSONALITIES:
        raise Usage(f"--personality {args.personality}: one of {', '.join(sorted(PERSONALITIES))}")
    return args, vtcheck_args


def main(argv):
    # Standard output is Vtcheck's alone: whatever else is said, by this or by
    # a process it starts, goes to standard error.
    stdout_fd = os.dup(1)
    os.dup2(2, 1)
    sys.stdout = sys.stderr

    def on_term(_signum, _frame):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, on_term)

    try:
        args, vtcheck_args = parse_args(argv)
        product = None if args.product.lower() == "none" else Path(args.product)
        data = sample_scenario(args.personality, Path(args.update), product)
        data.update(display=False, restart=False)
        args.prefix_arch = loader_kind(wine_loader_for(Path(args.bin_dir) / "Vtcheck.exe"))
        runner = VtcheckHere(args, Scenario("vtcheck", data), vtcheck_args, stdout_fd)
        log(f"scripts/vtcheck: {data['description']}, Windows personality {args.personality}, "
            f"{shown(runner.vtcheck_exe)} in a {args.prefix_arch[3:]}-bit prefix")
        for copy in built_copies(Path(args.update)):
            log(f"scripts/vtcheck: the update's own {copy.name} is left out; {shown(args.bin_dir)}'s "
                "takes its place")
        runner.run()
    except Usage as e:
        log(f"scripts/vtcheck: {e}")
        log("usage: scripts/vtcheck UPDATE-FOLDER [--product FOLDER|FILE.reg|none] "
            "[--personality winxp] [--keep] [-- VTCHECK-ARGS]")
        return NOT_RUN
    except (ScenarioError, EnvironmentProblem) as e:
        log(f"scripts/vtcheck: {e}")
        return NOT_RUN
    except KeyboardInterrupt:
        log("scripts/vtcheck: interrupted")
        return NOT_RUN
    if args.keep:
        log(f"scripts/vtcheck: prefix kept: WINEPREFIX={runner.prefix} (logs in {runner.logs})")
    for failure in runner.failures:
        log("scripts/vtcheck: " + failure)
    if runner.vtcheck_code is None:
        return NOT_RUN
    if not args.keep:
        shutil.rmtree(runner.work, ignore_errors=True)
    return runner.vtcheck_code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
