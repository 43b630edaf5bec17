#!/usr/bin/python3
"""Runs the sample update on the sample installed product, for people to watch.

The bundled sample update (examples/sample-update), or the update folder
given (--update), is laid out in a throwaway Wine prefix next to the sample
product (examples/sample-product: its files mapped under drive C:, its
registry imported), or the product given (--product: a folder laid out the
same way, a registry file, or none), and the real program is run under its
own X display. Every box the program shows is answered (Yes to the
restart), the restart is performed, and the build version, the boxes and the
changes on drive C are printed. The end-to-end runner does the work: this is
one of its scenarios, built from the examples and reported in words instead of
checked against expectations.

Exit status 0 when the program ran and answered every box, 1 when it did not,
2 when the machine can't run it.
"""

import argparse
import os
import shutil
import signal
import stat
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from e2elib.common import EnvironmentProblem, ScenarioError, log, signed32  # noqa: E402
from e2elib.formats import describe_bytes, read_ini  # noqa: E402
from e2elib.runner import Runner  # noqa: E402
from e2elib.sample import SAMPLE_PRODUCT, SAMPLE_UPDATE, built_copies, large_sample_scenario  # noqa: E402
from e2elib.sample import described, sample_scenario  # noqa: E402
from e2elib.scenario import Scenario  # noqa: E402

# Where the program reads and marks the build version, in the order it looks.
BUILD_VERSION_KEYS = [
    "HKEY_LOCAL_MACHINE\\Software\\Qelvar Information Systems\\Vantrel Desktop Manager\\Shared\\Common\\Build Version",
    "HKEY_LOCAL_MACHINE\\Software\\Qelvar Information Systems\\Vantrel\\Shared\\Common\\Build Version",
]
PROGRAM_FOLDER_KEY = "HKEY_LOCAL_MACHINE\\Software\\Qelvar\\Vantrel4\\Shared\\Common"

# Folders of drive C that Wine itself writes to as it boots and runs programs.
WINE_CHURN = ("windows\\temp", "windows\\logs", "users", "programdata")

# The largest file whose new text is printed in full.
SMALL_TEXT = 2048
# More changes than this of one kind in one folder are told as a count.
LISTED_PER_FOLDER = 5
# The run record is printed whole up to this many lines.
RECORD_LINES = 150

BUTTONS = {0: "OK", 1: "OK/Cancel", 2: "Abort/Retry/Ignore", 3: "Yes/No/Cancel", 4: "Yes/No",
           5: "Retry/Cancel"}
ICONS = {0x10: "stop", 0x20: "question", 0x30: "exclamation", 0x40: "information"}
MODES = {0x1000: "system modal", 0x2000: "task modal"}


def describe_style(style):
    if style is None:
        return "no style"
    parts = [BUTTONS.get(style & 0xF, f"buttons {style & 0xF}")]
    if style & 0xF0:
        parts.append(ICONS.get(style & 0xF0, f"icon 0x{style & 0xF0:x}"))
    if style & 0x3000:
        parts.append(MODES.get(style & 0x3000, "modal"))
    return f"0x{style:x} ({', '.join(parts)})"


class DemoRunner(Runner):
    """The runner, answering whatever box comes (Yes to a question, OK
    otherwise), and keeping what the demo prints instead of checking."""

    def __init__(self, args, scenario):
        super().__init__(args, scenario)
        self.box_screenshots = True
        self.before_files = None
        self.version_before = None
        self.version_after = None
        self.changes = None
        self.record = None

    def answer_for(self, box, index):
        buttons = (box.style or 0) & 0xF
        return {4: "yes", 3: "yes", 1: "ok", 2: "ignore", 5: "retry"}.get(buttons, "ok")

    def run_program(self):
        self.version_before = self.build_version()
        self.before_files = self.drive_c_files()
        super().run_program()

    def check(self):
        # Read now: the prefix goes when the run ends.
        self.changes = [(kind, path, None if kind == "removed" else self.text_of(path))
                        for kind, path in self.compare(self.before_files, self.drive_c_files())]
        self.version_after = self.build_version()
        self.record = self.read_record()
        self.clock.phase("report")

    # ---- what the demo shows ---------------------------------------------

    def build_version(self):
        """(version, where it is kept), read where the program marks it."""
        for n, key in enumerate(BUILD_VERSION_KEYS, start=100):
            values = self.export_key(key, n)
            if values is not None and "" in values:
                return values[""][1], f"registry {key}, default value"
        values = self.export_key(PROGRAM_FOLDER_KEY, 102) or {}
        folder = values.get("programfolder", ("", ""))[1]
        about = (folder.rstrip("\\") + "\\" if folder else "C:\\") + "VtAbout.ini"
        host = self.host_path(about)
        release = read_ini(host, "cp1252").get("version", {}).get("release") if host.is_file() else None
        return release, f"{about} [Version] Release"

    def drive_c_files(self):
        """Windows path -> (size, mtime, inode) of every file on drive C but
        Wine's own busy folders."""
        top = self.prefix / "drive_c"
        found = {}
        for root, dirs, files in os.walk(top):
            rel_root = Path(root).relative_to(top)
            win_root = "C:\\" + str(rel_root).replace("/", "\\") if str(rel_root) != "." else "C:"
            dirs[:] = [d for d in dirs if not self.churn(rel_root / d)]
            for name in files:
                st = os.lstat(Path(root) / name)
                if stat.S_ISREG(st.st_mode):
                    found[win_root.rstrip("\\") + "\\" + name] = (st.st_size, st.st_mtime_ns, st.st_ino)
        return found

    @staticmethod
    def churn(rel):
        return str(rel).replace("/", "\\").lower() in WINE_CHURN

    @staticmethod
    def compare(before, after):
        return ([("added", p) for p in sorted(set(after) - set(before))]
                + [("changed", p) for p in sorted(set(after) & set(before)) if after[p] != before[p]]
                + [("removed", p) for p in sorted(set(before) - set(after))])

    def record_path(self):
        """Where [Control] LogFile puts the run record, as the program resolves
        it (a leading %WINDIR%, or the update folder); None without one."""
        host = self.host_path(self.win_join(self.sc.folder, self.sc.control_name))
        control = host.read_bytes().decode("cp1252", errors="replace") if host.is_file() else ""
        for line in control.splitlines():
            key, sep, value = line.partition("=")
            if sep and key.strip().lower() == "logfile" and value.strip():
                value = value.strip().strip('"')
                if value.startswith("%WINDIR%"):
                    return "C:\\windows" + value[len("%WINDIR%"):]
                if value[1:2] == ":" or value.startswith("\\"):
                    return value
                return self.sc.folder.rstrip("\\") + "\\" + value
        return None

    def read_record(self):
        """(path, text) of the run record; text None when there is none."""
        path = self.record_path()
        if path is None:
            return None
        host = self.host_path(path)
        return path, host.read_bytes().decode("cp1252", errors="replace") if host.is_file() else None

    def text_of(self, winpath):
        host = self.host_path(winpath)
        data = host.read_bytes()
        if len(data) > SMALL_TEXT:
            return None
        return describe_bytes(data, "cp1252")


def folded(changes):
    """(kind, path, text, how many more like it) for each change, those of one
    kind in one folder past the first few told by a count with the last listed."""
    groups = {}
    for change in changes:
        groups.setdefault((change[0], change[1].rpartition("\\")[0]), []).append(change)
    for (_kind, _folder), group in groups.items():
        if len(group) <= LISTED_PER_FOLDER:
            yield from ((*change, 0) for change in group)
            continue
        yield from ((*change, 0) for change in group[:LISTED_PER_FOLDER - 1])
        yield (*group[-1], len(group) - LISTED_PER_FOLDER)


def report(runner, screenshot_out):
    log("")
    version, where = runner.version_before or (None, "")
    log(f"Build version before: {version or '(none found)'}   ({where})")
    log("")
    boxes = runner.main_log.boxes if runner.main_log else []
    log(f"Boxes the program showed: {len(boxes)}")
    restart_box = None
    for i, box in enumerate(boxes, start=1):
        log(f"  {i}. text:    {box.text!r}")
        log(f"     caption: {box.caption!r}")
        log(f"     style:   {describe_style(box.style)}")
        answer = box.answer.capitalize() if box.answer else "not answered"
        log(f"     answer:  {answer} (MessageBox returned {signed32(box.retval)})")
        if box.style is not None and box.style & 0xF == 4 and box.screenshot:
            restart_box = box
    exits = runner.main_log.exits if runner.main_log else []
    for call in exits:
        log(f"Restart requested: {call.describe()}")
    if not exits:
        log("Restart requested: no (ExitWindowsEx was not called)")
    if runner.sc.restart:
        log("Restarted Windows: wineboot -r")
    log("")
    log("What changed on drive C (Wine's own busy folders left out):")
    for kind, path, text, more in folded(runner.changes or []):
        log(f"  {kind:8} {path}")
        if more:
            log(f"           and {more} more files {kind} in the same folder")
        if text is not None:
            for line in text.splitlines() or [""]:
                log(f"           | {line}")
    if not runner.changes:
        log("  nothing")
    log("")
    version, where = runner.version_after or (None, "")
    log(f"Build version after:  {version or '(none found)'}   ({where})")
    if runner.record is not None:
        path, text = runner.record
        log("")
        log(f"The run record ([Control] LogFile), {path}:" if text is not None
            else f"The run record ([Control] LogFile): {path} was not written")
        lines = (text or "").split("\r\n")[:-1]
        if len(lines) > RECORD_LINES:
            # A large update's record tells each of its files: the start and the end say enough.
            kept = runner.logs / "run-record.log"
            kept.write_text(text, encoding="cp1252", errors="replace", newline="")
            cut = len(lines) - RECORD_LINES
            lines = lines[:RECORD_LINES - 20] + [f"... {cut} lines left out; the whole record is in {kept}"] + lines[-20:]
        for line in lines:
            log(f"  | {line}")
    if restart_box is not None:
        screenshot_out.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(restart_box.screenshot, screenshot_out)
        log(f"Screenshot of the restart box: {screenshot_out}")
    progress = runner.logs / "progress.png"
    if runner.sc.progress is not None and progress.is_file():
        out = screenshot_out.with_name("progress-window.png")
        shutil.copyfile(progress, out)
        log(f"Screenshot of the progress window: {out}")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder holding Vtrefresh.exe and Vtswap.dll")
    parser.add_argument("--fake-dll", required=True, help="the test library fakeswap.dll (the runner wants it)")
    parser.add_argument("--work-dir", required=True, help="scratch folder (emptied first)")
    parser.add_argument("--screenshot", required=True, help="where to save the picture of the restart box")
    parser.add_argument("--personality", default="winxp", help="Windows version Wine claims (default winxp)")
    parser.add_argument("--prefix-arch", choices=("win32", "win64"),
                        default=os.environ.get("VT_E2E_PREFIX_ARCH", "win64"),
                        help="a 32-bit Wine prefix or a 64-bit one (default: VT_E2E_PREFIX_ARCH, else win64)")
    parser.add_argument("--update", default=str(SAMPLE_UPDATE),
                        help="the update folder, its Vtrefresh.ini the control file (default: the sample's)")
    parser.add_argument("--product", default=str(SAMPLE_PRODUCT),
                        help="the installed product: a folder laid out like examples/sample-product, "
                             "a registry file (.reg), or none (default: the sample product)")
    parser.add_argument("--keep", action="store_true", help="keep the prefix for a look afterwards")
    parser.add_argument("--large", action="store_true",
                        help="add 800 files of 1 MiB to the update: a run long enough to show "
                             "its progress window (pictured beside the restart box's picture)")
    args = parser.parse_args(argv)

    def on_term(_signum, _frame):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, on_term)

    try:
        make = large_sample_scenario if args.large else sample_scenario
        product = None if args.product.lower() == "none" else Path(args.product)
        scenario = Scenario("sample", make(args.personality, update=Path(args.update), product=product))
        runner = DemoRunner(args, scenario)
        what = described(Path(args.update), product)
        log(f"{what[0].upper()}{what[1:]}, Windows personality {args.personality}")
        for copy in built_copies(Path(args.update)):
            log(f"The update's own {copy.name} is left out: the build's runs in its place")
        if scenario.generated is not None:
            g = scenario.generated
            log(f"With {g.count} more files of {g.size} bytes in {g.update_folder}, "
                f"listed by {len(g.groups)} more entry sections")
        log(f"Program: {runner.binaries['program']} (run by {runner.loader})")
        runner.run()
    except (ScenarioError, EnvironmentProblem) as e:
        log(f"ERROR: {e}")
        return 2
    except KeyboardInterrupt:
        log("interrupted")
        return 2
    report(runner, Path(args.screenshot))
    log("")
    log(f"Took {runner.clock.summary()}; logs in {runner.logs}")
    if args.keep:
        log(f"prefix kept: WINEPREFIX={runner.prefix}")
    if runner.failures:
        for failure in runner.failures:
            log("- " + failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
