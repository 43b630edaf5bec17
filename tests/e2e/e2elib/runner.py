"""One run of a scenario under one personality: the prefix, what the
scenario lays out, the files held open, the restart, and the order of it all.
Running the program and answering its boxes, and the checks afterwards, are
in program_run and checks."""

import datetime
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

from .checks import Checks
from .common import FIXTURES, Clock, EnvironmentProblem, ScenarioError, log
from .formats import content_bytes
from .prefix_cache import PrefixCache
from .program_run import ProgramRun
from .relay import RELAY_FUNCTIONS, WINDOW_FUNCTIONS
from .wine import (QUIET_BUT_START_CLASH, Wine, Xvfb, clear_work_dir, run_checked, stop_process,
                   wine_loader_for)



# The locale under which Wine runs programs in each double-byte ANSI code page.
ANSI_CODE_PAGE_LOCALES = {
    "cp932": "ja_JP.UTF-8",
    "cp936": "zh_CN.UTF-8",
    "cp949": "ko_KR.UTF-8",
    "cp950": "zh_TW.UTF-8",
}

# Subfolders of the system folder that WOW64 leaves alone, as Wine does (a
# 32-bit program's files there land in the one folder every process shares).
# 64-bit Windows 7 and later leave driverstore alone too; Wine redirects it.
WOW64_SHARED = [("catroot",), ("catroot2",), ("drivers", "etc"), ("logfiles",), ("spool",)]


class Runner(ProgramRun, Checks):
    def __init__(self, args, scenario, personality=None, work_dir=None):
        """One run of the scenario under one personality (by default its
        first), in work_dir (by default args.work_dir)."""
        self.args = args
        self.sc = scenario
        self.personality = scenario.personality if personality is None else personality
        self.work = Path(work_dir or args.work_dir).resolve()
        # Shared by every scenario, and by every personality of a table.
        # A 32-bit prefix is Windows 95 ... XP as they shipped; a 64-bit one is
        # 64-bit Windows, where a 32-bit program runs under WOW64.
        self.prefix_arch = getattr(args, "prefix_arch", None) or "win64"
        self.cache_root = (Path(args.work_dir).resolve().parent / "wine-prefix-cache" /
                           self.prefix_arch)
        self.prefix = self.work / "prefix"
        self.logs = self.work / "logs"
        self.clock = Clock()
        self.failures = []
        self.bin_dir = Path(args.bin_dir)
        self.binaries = {
            "program": self.bin_dir / "Vtrefresh.exe",
            "real": self.bin_dir / "Vtswap.dll",
        }
        # The test library, for the scenarios that load it (none of Vtcheck's by hand).
        if getattr(args, "fake_dll", None):
            self.binaries["fake"] = Path(args.fake_dll)
        for what, path in self.binaries.items():
            if not path.is_file():
                raise EnvironmentProblem(f"missing {what} binary {path}")
        self.loader = wine_loader_for(self.binaries["program"])
        self.redirect_system32 = False
        self.xvfb = None
        self.wine = None
        self.main_log = None
        self.second_log = None
        self.progress_watch = None
        self.exit_code = None
        self.laid_out = {}          # host path -> the bytes the runner wrote there
        self.holders = []           # processes holding the scenario's hold_open files
        self.detected = set()       # the points of the run Vtcheck --detect was checked at
        self.box_screenshots = bool(getattr(args, "box_screenshots", False))

    # ---- paths -----------------------------------------------------------

    def host_path(self, winpath, real=False):
        """Where a C: path lives in the prefix. Existing folders are matched
        without regard to case, as Windows does; a 32-bit program's System32
        is the prefix's SysWOW64, but for the subfolders WOW64 leaves alone,
        and its Sysnative the prefix's System32. With real, the path names the
        file where it really is (as the updater's plans do): nothing is
        redirected."""
        m = re.match(r"^([A-Za-z]):(.*)$", winpath)
        letter = m.group(1).upper() if m else ""
        if letter != "C" and letter not in self.sc.drives:
            raise ScenarioError(f"{winpath!r}: paths must be on drive C: or a drive of the scenario's")
        parts = [p for p in re.split(r"[\\/]+", m.group(2)) if p]
        if letter != "C":
            return self.drive_dir(letter).joinpath(*parts)
        if self.redirect_system32 and not real and len(parts) >= 2 and parts[0].lower() == "windows":
            if parts[1].lower() == "sysnative":
                parts[1] = "system32"
            elif (parts[1].lower() == "system32"
                    and not any([p.lower() for p in parts[2:2 + len(shared)]] == list(shared)
                                for shared in WOW64_SHARED)):
                parts[1] = "syswow64"
        cur = self.prefix / "drive_c"
        for part in parts:
            if cur.is_dir():
                for entry in os.listdir(cur):
                    if entry.lower() == part.lower():
                        part = entry
                        break
            cur = cur / part
        return cur

    @staticmethod
    def win_join(folder, name):
        return folder.rstrip("\\") + "\\" + name

    def write_file(self, winpath, data, readonly=False, written=None):
        host = self.host_path(winpath)
        host.parent.mkdir(parents=True, exist_ok=True)
        if host.exists() or host.is_symlink():
            host.unlink()        # never write through a link into the cached prefix
        host.write_bytes(data)
        self.laid_out[str(host)] = data
        if written is not None:
            # A last-write time known in advance, for a file a scenario names by it.
            stamp = datetime.datetime.strptime(written, "%Y-%m-%dT%H:%M:%SZ")
            seconds = stamp.replace(tzinfo=datetime.timezone.utc).timestamp()
            os.utime(host, (seconds, seconds))
        if readonly:
            host.chmod(host.stat().st_mode & ~0o222)

    # ---- phases ----------------------------------------------------------

    def drive_dir(self, letter):
        return self.work / f"drive_{letter.lower()}"

    def unmount_drives(self):
        for letter in self.sc.drives:
            mount = self.drive_dir(letter)
            if os.path.ismount(mount):
                subprocess.run(["umount", "-l", str(mount)], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=30)

    def mount_drives(self):
        """Each of the scenario's drives is a tmpfs of its size, linked into the
        prefix under its letter. A machine where one cannot be mounted fails the
        scenario with the reason: a full disk is not skipped silently."""
        for letter, kib in self.sc.drives.items():
            mount = self.drive_dir(letter)
            mount.mkdir(parents=True, exist_ok=True)
            done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={kib}k,mode=0755", "tmpfs",
                                   str(mount)], stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=30)
            if done.returncode != 0:
                raise EnvironmentProblem(
                    f"drive {letter}: cannot mount a tmpfs of {kib} KiB at {mount} (the tests "
                    f"must run as root): {done.stderr.strip() or done.returncode}")
            link = self.prefix / "dosdevices" / f"{letter.lower()}:"
            if link.is_symlink() or link.exists():
                link.unlink()
            link.symlink_to(mount)

    def prepare_work_dir(self):
        self.unmount_drives()
        clear_work_dir(self.work)
        self.logs.mkdir(parents=True)

    def make_prefix(self):
        if self.prefix_arch == "win32":
            if Path(self.loader).name != "wine":
                raise EnvironmentProblem(f"{self.binaries['program']} is not a 32-bit program: "
                                         "it cannot run in a 32-bit prefix")
            boot_loader = "/usr/lib/wine/wine"
        elif os.access("/usr/lib/wine/wine64", os.X_OK):
            boot_loader = "/usr/lib/wine/wine64"
        else:
            boot_loader = self.loader
        self.cache = PrefixCache(self.cache_root, boot_loader, self.prefix_arch)
        made = self.cache.ensure()
        if made:
            log(f"pristine prefix made in {made:.1f}s")
        self.cache.copy_to(self.prefix)
        program_is_32bit = Path(self.loader).name == "wine"
        self.redirect_system32 = program_is_32bit and \
            (self.prefix / "drive_c" / "windows" / "syswow64").is_dir()
        self.clock.phase("prefix")

    def lay_out(self):
        sc = self.sc
        # Registry: the runner's own settings, then each fixture as given.
        settings = ["Windows Registry Editor Version 5.00", ""]
        if self.personality is not None:
            settings += ["[HKEY_CURRENT_USER\\Software\\Wine]", f'"Version"="{self.personality}"', ""]
        traced = RELAY_FUNCTIONS + sc.not_called + (WINDOW_FUNCTIONS if sc.progress else []) \
            + sorted({hold.call for hold in sc.holds}
                     | {f.rpartition(".")[2] for run in sc.earlier_runs for f in run["not_called"]})
        settings += ["[HKEY_CURRENT_USER\\Software\\Wine\\Debug]",
                     f'"RelayInclude"="{";".join(traced)}"', ""]
        # With no window manager on the display, Wine waits 2 s for one to
        # withdraw each box that closes; windows it doesn't manage close at once.
        settings += ["[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]", '"Managed"="N"', ""]
        runner_reg = ("runner.reg", ("\ufeff" + "\r\n".join(settings) + "\r\n").encode("utf-16-le"))
        reg_files = []
        for i, entry in enumerate(sc.registry):
            if "fixture" in entry:
                path = FIXTURES / entry["fixture"]
                if not path.is_file():
                    raise ScenarioError(f"registry[{i}]: no fixture {path}")
                data = path.read_bytes()
            else:
                text = entry["text"] if "text" in entry else "\r\n".join(entry["lines"]) + "\r\n"
                if text.lstrip().startswith("REGEDIT4"):
                    data = text.encode(sc.codepage)
                else:
                    data = ("\ufeff" + text).encode("utf-16-le")
            reg_files.append((f"fixture{i}.reg", data))
        reg_dir = self.prefix / "drive_c" / "e2e-registry"
        reg_dir.mkdir()
        for name, data in [runner_reg] + reg_files:
            (reg_dir / name).write_bytes(data)

        if sc.display:
            self.xvfb = Xvfb(self.logs)
            self.xvfb.start()
            (self.work / "xvfb.pid").write_text(str(self.xvfb.proc.pid))
        self.wine = Wine(self.loader, self.prefix, self.logs,
                         display=self.xvfb.display if self.xvfb else None, kind=self.prefix_arch)
        # Wine takes the ANSI code page from the locale, even one the C library lacks.
        locale = ANSI_CODE_PAGE_LOCALES.get(sc.codepage)
        if locale:
            self.wine.env["LC_ALL"] = locale
        self.wine.start_server()
        # The first program of a new server boots the prefix (wineboot --init),
        # which carries out Wininit.ini and the delayed renames: the machine has
        # booted before the scenario's registry and files are put in place.
        self.import_registry([runner_reg], "regedit-runner.log")
        self.wait_for_wineboot()
        if reg_files:
            self.import_registry(reg_files, "regedit-import.log")
        shutil.rmtree(reg_dir)

        self.write_file(self.win_join(sc.folder, sc.program), self.binaries["program"].read_bytes())
        for name, source in sc.libraries.items():
            self.write_file(self.win_join(sc.folder, name), self.binaries[source].read_bytes())
        if sc.control is not None:
            entry = {"lines": sc.control} if isinstance(sc.control, list) else {"text": sc.control}
            self.write_file(self.win_join(sc.folder, sc.control_name),
                            content_bytes(entry, "update.control", sc.codepage, self.binaries))
        for i, run in enumerate(sc.earlier_runs):
            self.write_file(self.win_join(run["folder"], sc.program), self.binaries["program"].read_bytes())
            self.write_file(self.win_join(run["folder"], "Vtswap.dll"), self.binaries["real"].read_bytes())
            entry = {"lines": run["control"]} if isinstance(run["control"], list) else {"text": run["control"]}
            self.write_file(self.win_join(run["folder"], sc.control_name),
                            content_bytes(entry, f"earlier_runs[{i}].control", sc.codepage, self.binaries))
        if sc.generated is not None:
            for path, data in sc.generated.files():
                self.write_file(path, data)
        for i, entry in enumerate(sc.files):
            data = content_bytes(entry, f"files[{i}]", sc.codepage, self.binaries)
            self.write_file(entry["path"], data, readonly=bool(entry.get("readonly")),
                            written=entry.get("written"))
        for name in sc.remove_wine_programs:
            windows = self.prefix / "drive_c" / "windows"
            found = [windows / folder / name for folder in ("system32", "syswow64")
                     if (windows / folder / name).exists()]
            if not found:
                raise ScenarioError(f"remove_wine_programs: no {name} in the prefix's system folders")
            for host in found:
                host.unlink()
        for path in sc.delete:
            host = self.host_path(path)
            if host.is_dir() and not host.is_symlink():
                shutil.rmtree(host)
            elif host.exists() or host.is_symlink():
                host.unlink()
            else:
                raise ScenarioError(f"delete: {path} is not there to delete")
        self.host_path(sc.cwd).mkdir(parents=True, exist_ok=True)
        self.clock.phase("setup")

    def import_registry(self, reg_files, log_name):
        # Wine's regedit skips lines it cannot read without a word, so whatever
        # it says (a file it cannot open, a crash) is about the machine.
        self.wine.tool(["regedit", "/S"] + [f"C:\\e2e-registry\\{name}" for name, _ in reg_files],
                       timeout=60, what="regedit /S", log_name=log_name, note=self.note,
                       failed=lambda _code, out: f"it said: {out.strip()[:300]}" if out.strip() else None)

    # ---- files held open -------------------------------------------------

    def helper_exe(self, name, needed_for, given=None):
        """One of the helper programs built with the tests beside fakeswap.dll
        (or the one given in its place)."""
        exe = Path(given or Path(self.args.fake_dll).parent / name)
        if not exe.is_file():
            raise EnvironmentProblem(f"{needed_for} needs {exe} (built with the tests, next to fakeswap.dll)")
        return exe

    def hold_exe(self):
        return self.helper_exe("holdopen.exe", "this scenario holds files open and",
                               getattr(self.args, "hold_exe", None))

    def start_holders(self):
        """Starts one holdopen.exe per file and waits until it has the file open
        (the program must never find it free)."""
        if not self.sc.hold_open:
            return
        for entry in self.sc.hold_open:
            self.start_holder(entry)
        self.clock.phase("hold")

    def start_holder(self, entry):
        """One holdopen.exe that has entry's file open once this returns; it
        stays until the restart or the end of the run."""
        exe = self.hold_exe()
        args = [str(exe)] + (["-share", entry["share"]] if entry["share"] else []) + [entry["path"]]
        out_path = self.logs / f"holdopen{len(self.holders)}.out"
        with open(out_path, "wb") as out:
            proc = subprocess.Popen([wine_loader_for(exe)] + args, env=self.wine.env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.holders.append(proc)
        deadline = time.monotonic() + 30
        while True:
            said = out_path.read_text(errors="replace")
            if "ready" in said.split():
                break
            if proc.poll() is not None or time.monotonic() > deadline:
                raise EnvironmentProblem(f"holdopen could not hold {entry['path']}: "
                                         + (said.strip() or f"no word from it (see {out_path})"))
            time.sleep(0.05)
        self.note(f"holding {entry['path']} open (share {entry['share'] or 'none'})")

    def stop_holders(self):
        for proc in self.holders:
            stop_process(proc)
        if self.holders:
            self.note("files let go")
        self.holders = []

    # ---- the restart ------------------------------------------------------

    def prefix_processes(self, word):
        """Linux processes of this prefix whose command line holds word."""
        mark = b"\0WINEPREFIX=" + str(self.prefix).encode() + b"\0"
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                env = b"\0" + Path(f"/proc/{pid}/environ").read_bytes()
                cmd = Path(f"/proc/{pid}/cmdline").read_bytes()
            except OSError:
                continue
            if mark in env and word.encode() in cmd.lower():
                found.append(int(pid))
        return found

    def wait_for_wineboot(self, timeout=60):
        """Waits for wineboot processes in the prefix: ExitWindowsEx starts one
        (wineboot --end-session) that carries out the delayed renames and
        Wininit.ini itself, and ends on its own a moment after the program."""
        if self.wine is None:
            return
        deadline = time.monotonic() + timeout
        waited = False
        while self.prefix_processes("wineboot"):
            waited = True
            if time.monotonic() > deadline:
                self.failures.append(f"a wineboot of the prefix was still running after {timeout}s")
                return
            time.sleep(0.1)
        if waited:
            self.note("wineboot started in the prefix has ended")

    def do_restart(self):
        if self.sc.restart:
            self.restart("the restart", "wineboot-restart.log")

    def restart(self, what, log_name):
        """wineboot -r: the delayed renames and Wininit.ini carried out, as a
        restart does. A restart ends every program first, and with them their
        open files."""
        self.stop_holders()
        self.wine.tool(["wineboot", "-r"], timeout=120, what=f"wineboot -r ({what})",
                       log_name=log_name, note=self.note)
        self.note(f"restarted ({what})")
        self.clock.phase("restart")

    # ---- by hand between runs ---------------------------------------------

    FILLER = "Filler.bin"

    def fill_drive(self, letter, free_kib):
        """Fills one of the scenario's drives with a file of its own (FILLER, in
        its root) until free_kib KiB are left free, as another program that
        wrote there would."""
        mount = self.drive_dir(letter)
        st = os.statvfs(mount)
        size = st.f_bavail * st.f_frsize - free_kib * 1024
        if size < 0:
            raise ScenarioError(f"then_fill: drive {letter}: has {st.f_bavail * st.f_frsize // 1024} "
                                f"KiB free, less than the {free_kib} KiB to leave free")
        chunk = b"\0" * 65536
        with open(mount / self.FILLER, "ab") as out:
            while size > 0:
                out.write(chunk[:min(size, len(chunk))])
                size -= min(size, len(chunk))
        st = os.statvfs(mount)
        self.note(f"drive {letter} filled: {st.f_bavail * st.f_frsize // 1024} KiB left free")

    # ---- Vtcheck --undo ---------------------------------------------------

    def run_undo_check(self):
        """Vtcheck --undo before the program: what it foresees of the undo, its
        exit code and a line of its text, which the run then has to bear out."""
        expected = self.sc.undo_check
        if expected is None:
            return
        vtcheck = (self.bin_dir / "Vtcheck.exe").resolve()
        if not vtcheck.is_file():
            raise EnvironmentProblem(f"undo_check needs Vtcheck {vtcheck}")
        control = self.win_join(self.sc.folder, self.sc.control_name)
        env = dict(self.wine.env, WINEDEBUG=QUIET_BUT_START_CLASH)
        done = run_checked([wine_loader_for(vtcheck), str(vtcheck), "--undo", control],
                           120, env=env, what="Vtcheck --undo", cwd=self.host_path(self.sc.cwd),
                           capture_output=True)
        out = done.stdout.decode("latin-1")
        (self.logs / "undo-check.out").write_text(out, encoding="latin-1")
        self.note(f"Vtcheck --undo: exit code {done.returncode}")
        if done.returncode != expected["exit_code"]:
            self.failures.append(f"Vtcheck --undo: exit code {done.returncode}, expected "
                                 f"{expected['exit_code']}:\n{out}")
        says = expected.get("says")
        if says and says not in out.replace("\r\n", "\n"):
            self.failures.append(f"Vtcheck --undo does not say {says!r}:\n{out}")

    # ---- Vtcheck --detect -------------------------------------------------

    def run_detect(self, when):
        """Vtcheck --detect at one point of the scenario (before the program,
        between it and the restart, at the end), against its expected exit
        code: 0 with one line on standard output, or 1 with none. Each point
        is checked once."""
        expected = self.sc.detect.get(when)
        if expected is None or when in self.detected:
            return
        self.detected.add(when)
        vtcheck = (self.bin_dir / "Vtcheck.exe").resolve()
        if not vtcheck.is_file():
            raise EnvironmentProblem(f"detect needs Vtcheck {vtcheck}")
        control = self.win_join(self.sc.folder, self.sc.control_name)
        env = dict(self.wine.env, WINEDEBUG=QUIET_BUT_START_CLASH)
        done = run_checked([wine_loader_for(vtcheck), str(vtcheck), "--detect", control],
                           120, env=env, what="Vtcheck --detect", cwd=self.host_path(self.sc.cwd),
                           capture_output=True)
        (self.logs / f"detect-{when}.err").write_bytes(done.stderr)
        out = done.stdout.decode("latin-1")
        said = (out or done.stderr.decode("latin-1")).strip()
        self.note(f"Vtcheck --detect {when.replace('_', ' ')}: exit code {done.returncode}: {said}")
        lines = out.splitlines()
        if done.returncode != expected:
            self.failures.append(f"Vtcheck --detect {when.replace('_', ' ')}: exit code {done.returncode} "
                                 f"({said!r}), expected {expected}")
        elif expected == 0 and len(lines) != 1:
            self.failures.append(f"Vtcheck --detect {when}: exit code 0 must come with one line, not {out!r}")
        elif expected == 1 and out:
            self.failures.append(f"Vtcheck --detect {when}: exit code 1 must come with nothing on "
                                 f"standard output, not {out!r}")

    # ---- the whole run ---------------------------------------------------

    def run(self):
        self.prepare_work_dir()
        try:
            self.make_prefix()
            self.mount_drives()
            self.lay_out()
            self.start_holders()
            for i, run in enumerate(self.sc.earlier_runs):
                self.run_earlier(i + 1, run)
            self.snapshot_unchanged()
            self.run_program()
            self.check_before_restart()
            self.run_detect("before_restart")
            self.do_restart()
            self.check()
            self.run_detect("after")
        finally:
            self.stop_holders()
            if self.wine is not None:
                self.wine.stop_server()
            if self.xvfb is not None:
                self.xvfb.stop()
            if hasattr(self, "cache") and self.cache.manifest_path.exists():
                self.check_cache()
            if not self.args.keep and self.prefix.exists():
                shutil.rmtree(self.prefix, ignore_errors=True)
            self.unmount_drives()
            self.clock.phase("cleanup")
        return not self.failures
