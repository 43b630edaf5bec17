"""Vtcheck against the real run: Vtcheck.exe runs first on the scenario's
prefix; it must change nothing, and its verdict must agree with what the
program then does."""

import difflib
import hashlib
import json
import os
import re
import subprocess
from pathlib import Path

from .common import EnvironmentProblem, ScenarioError
from .formats import bytes_diff
from .runner import Runner
from .wine import QUIET_BUT_START_CLASH, run_checked, wine_loader_for


# --------------------------------------------------------------------------
# Vtcheck against the real run

# The program's first box, for each result and restart flag of the library.
RESULT_BOXES = {
    "There is no need to update this system. ": (0, False),
    "Update complete successfully !!": (1, False),
    "Update complete successfully !!\nYou MUST Restart Windows now.": (1, True),
    "ERROR! Update incomplete.": (2, False),
}

# Folders of drive C that Wine itself writes to as it boots and runs programs.
WINE_CHURN = {"windows\\temp", "windows\\logs", "users", "programdata"}

# Where a file lands: now, or at the restart (then staged beside its target until it).
AT_RESTART = {"move-at-restart", "wininit-rename"}



# Keys whose values Wine itself changes while any program runs: the counter of
# services started (it moves when a service starts late on a loaded machine).
WINE_REGISTRY_CHURN = {
    "[hkey_local_machine\\system\\currentcontrolset\\control\\servicecurrent]",
}


def without_wine_churn(lines):
    """The exported registry without the values of keys Wine keeps changing."""
    kept, skipping = [], False
    for line in lines:
        if line.startswith("["):
            skipping = line.strip().lower() in WINE_REGISTRY_CHURN
            kept.append(line)
        elif not skipping:
            kept.append(line)
    return kept


def saved_hive_lines(root, text):
    """A hive as Wine's server saves it, as lines of an export: each key by its
    full name, and no modification times."""
    lines = []
    for line in re.sub(r"\\\r?\n\s*", "", text).splitlines():
        if line.startswith("#time=") or line.startswith(";;") or line.startswith("#arch="):
            continue
        key = re.fullmatch(r"\[(.*)\](?: \d+)?", line)
        if key:
            line = "[" + root + "\\" + key.group(1).replace("\\\\", "\\") + "]"
        lines.append(line)
    return lines


def letters_inserted(want, seen):
    """seen is want with ASCII letters added at one place and no other byte
    changed: the stamp adds the update's letter to the Release value's bytes
    alone (where in the value, the unit tests hold)."""
    added = len(seen) - len(want)
    if added <= 0:
        return added == 0 and seen == want
    prefix = 0
    while prefix < len(want) and want[prefix] == seen[prefix]:
        prefix += 1
    return (seen[prefix + added:] == want[prefix:]
            and re.fullmatch(rb"[A-Za-z]+", seen[prefix:prefix + added]) is not None)

class VtcheckRunner(Runner):
    """The scenario with Vtcheck.exe run first, on the same prefix, as the
    program is about to run: Vtcheck must change no file on drive C and no
    registry value, and its verdict must agree with what the program then does
    (the scenario's own expectations are checked too)."""

    def __init__(self, args, scenario, personality=None, work_dir=None, auto_answer=False):
        super().__init__(args, scenario, personality, work_dir)
        self.vtcheck_exe = (self.bin_dir / "Vtcheck.exe").resolve()
        if not self.vtcheck_exe.is_file():
            raise EnvironmentProblem(f"missing Vtcheck {self.vtcheck_exe}")
        self.auto_answer = auto_answer   # answer whatever comes, check no box list
        self.verdict = None
        self.files_before = None

    # ---- the prefix's state ----------------------------------------------

    def drive_c_state(self):
        """Windows path (lower case) -> (path, size, mtime, sha256) of every file
        on drive C but Wine's own busy folders. Files shared with the cached
        prefix (hard links, never written in place) are not read."""
        top = self.prefix / "drive_c"
        found = {}
        for root, dirs, files in os.walk(top):
            rel_root = Path(root).relative_to(top)
            dirs[:] = [d for d in dirs
                       if str(rel_root / d).replace("/", "\\").lower() not in WINE_CHURN]
            for name in files:
                host = Path(root) / name
                st = os.lstat(host)
                if not os.path.isfile(host) or os.path.islink(host):
                    continue
                rel = str(host.relative_to(top)).replace("/", "\\")
                digest = None if st.st_nlink > 1 else hashlib.sha256(host.read_bytes()).hexdigest()
                found["c:\\" + rel.lower()] = ("C:\\" + rel, st.st_size, st.st_mtime_ns, digest)
        return found

    def registry_state(self, n):
        """The whole registry, as the running server holds it (the .reg files of
        the prefix are only written when the server saves), without the times
        Wine keeps of each key: like a comparison of exports, it looks at keys
        and values alone."""
        exe = self.helper_exe("regsave.exe", "reading the registry around Vtcheck")
        hives = [("HKEY_LOCAL_MACHINE", f"vtcheck-machine{n}.reg"), ("HKEY_USERS", f"vtcheck-users{n}.reg")]
        outs = [self.prefix / "drive_c" / name for _, name in hives]
        for out in outs:
            if out.exists():
                out.unlink()
        env = dict(self.wine.env, WINEDEBUG=QUIET_BUT_START_CLASH)
        with open(self.logs / f"regsave{n}.log", "wb") as log:
            done = run_checked([wine_loader_for(exe), str(exe)] + [f"C:\\{name}" for _, name in hives],
                               120, env=env, what="regsave", stdout=log, stderr=subprocess.STDOUT)
        if done.returncode != 0 or not all(out.is_file() for out in outs):
            raise EnvironmentProblem(f"regsave could not save the registry (exit code {done.returncode}); "
                                     f"see logs/regsave{n}.log")
        lines = []
        for (root, _), out in zip(hives, outs):
            lines += saved_hive_lines(root, out.read_text(encoding="latin-1"))
            out.unlink()
        return without_wine_churn(lines)

    def compare_states(self, files0, files1, reg0, reg1):
        changes = []
        for key in sorted(set(files0) | set(files1)):
            a, b = files0.get(key), files1.get(key)
            if a is None:
                changes.append(f"added {b[0]}")
            elif b is None:
                changes.append(f"removed {a[0]}")
            elif a[1:] != b[1:]:
                changes.append(f"changed {a[0]}")
        if reg0 != reg1:
            diff = list(difflib.unified_diff(reg0, reg1, "before", "after", lineterm="", n=1))
            changes.append("registry:\n" + "\n".join("      " + line for line in diff[:40]))
        return changes

    # ---- Vtcheck ----------------------------------------------------------

    def run_vtcheck(self):
        sc = self.sc
        control = self.win_join(sc.folder, sc.control_name)
        loader = wine_loader_for(self.vtcheck_exe)
        env = dict(self.wine.env, WINEDEBUG=QUIET_BUT_START_CLASH)
        out_path = self.logs / "vtcheck.json"
        with open(out_path, "wb") as out, open(self.logs / "vtcheck.err", "wb") as err:
            run_checked([loader, str(self.vtcheck_exe), "--json", control], 120, env=env,
                        what="Vtcheck", cwd=self.host_path(sc.cwd), stdout=out, stderr=err)
        raw = out_path.read_bytes()
        try:
            self.verdict = json.loads(raw.decode("ascii"))
        except (UnicodeDecodeError, ValueError) as e:
            self.failures.append(f"Vtcheck --json printed no JSON ({e}); see {out_path}")
            self.verdict = None
            return
        if not self.verdict.get("readable"):
            self.failures.append(f"Vtcheck could not read {control}: {self.verdict.get('error')!r}")
            self.verdict = None

    def run_program(self):
        # Vtcheck --detect before the run is held to changing nothing too.
        files0, reg0 = self.drive_c_state(), self.registry_state(0)
        self.run_detect("before")
        self.run_undo_check()
        self.run_vtcheck()
        self.wait_for_wineboot()
        changes = self.compare_states(files0, self.drive_c_state(), reg0, self.registry_state(1))
        if changes:
            self.failures.append("Vtcheck changed the machine: " + "; ".join(changes))
        self.files_before = files0
        v = self.verdict
        if v is not None:
            self.note(f"Vtcheck: result {v['result']}, restart flag {v['restartFlag']}, sections "
                      + ", ".join(f"[{s['section']}] {s['outcome']}" for s in v["sections"]))
        self.clock.phase("vtcheck")
        super().run_program()

    def answer_for(self, box, index):
        if not self.auto_answer:
            return super().answer_for(box, index)
        return {4: "yes", 3: "yes", 1: "ok", 2: "ignore", 5: "retry"}.get((box.style or 0) & 0xF, "ok")

    def check_boxes(self, seen, expected, who):
        if not (self.auto_answer and who == "program"):
            super().check_boxes(seen, expected, who)

    def check_exits(self):
        if not self.auto_answer:   # answering Yes to the restart asks for it
            super().check_exits()

    # ---- the verdict against the run ----------------------------------------

    def check(self):
        super().check()
        if self.verdict is not None and self.main_log is not None:
            self.check_verdict()
        self.clock.phase("vtcheck checks")

    def check_verdict(self):
        v = self.verdict
        boxes = self.main_log.boxes
        first = boxes[0].text if boxes else None
        if first not in RESULT_BOXES:
            self.failures.append(f"the program's first box {first!r} tells no result of the library")
            return
        result, restart = RESULT_BOXES[first]
        said = f"Vtcheck said result {v['result']}, restart flag {v['restartFlag']}"
        held = bool(self.sc.hold_open)
        if v["result"] != result:
            if held and v["result"] == 1 and result == 2:
                # A file held open by another program: Vtcheck can't foresee it.
                self.note(f"{said}; the run gave 2 with a file held open (accepted)")
            else:
                self.failures.append(f"{said}; the program's first box {first!r} means result {result}")
        elif result == 1 and bool(v["restartFlag"]) != restart:
            self.failures.append(f"{said}; the program's first box {first!r} means restart flag "
                                 f"{'not ' if not restart else ''}set")
        named = set()   # what the run may change: the files of the sections that apply
        for section in v["sections"]:
            for f in section.get("files", []) if section["applies"] else []:
                named |= {self.canonical(f[k], real=True) for k in ("target", "staging", "kept")
                          if f.get(k)}
                if f.get("mechanism") == "wininit-rename" or (
                        f.get("mechanism") == "copy-now" and f.get("targetFound")):
                    # The restart carries Wininit.ini out and keeps it as Wininit.bak; a
                    # target replaced at once without NT has its way back laid there.
                    named |= {self.canonical("C:\\windows\\wininit." + ext) for ext in ("ini", "bak")}
                # The updater lists what it stages, so that a later run can remove
                # what a stopped one left.
                named.add(self.canonical("C:\\windows\\VtStaged.lst"))
                if result == 1 and v["result"] == 1 and f.get("target"):
                    self.check_landed(section, f)
        if v["control"].get("logFile"):
            # The run record, and the generation it renames aside when full.
            named |= {self.canonical(v["control"]["logFile"] + ext) for ext in ("", ".old")}
        if v["control"].get("letter") and v["machine"]["product"].get("aboutFile"):
            named.add(self.canonical(v["machine"]["product"]["aboutFile"]))   # the build version's mark
        after = self.drive_c_state()
        for key in sorted(set(self.files_before) | set(after)):
            a, b = self.files_before.get(key), after.get(key)
            if a != b and key not in named:
                what = "added" if a is None else "removed" if b is None else "changed"
                self.failures.append(f"the run {what} {(a or b)[0]}, which no file of a section that "
                                     "Vtcheck says applies names (as target or staging)")

    def canonical(self, winpath, real=False):
        """A Windows path as drive_c_state keys it (folders matched without case);
        real: named where it really is, as Vtcheck names a plan's files."""
        try:
            host = self.host_path(winpath, real=real)
        except ScenarioError:
            return winpath.lower()   # not on drive C: names nothing there
        try:
            rel = str(host.relative_to(self.prefix / "drive_c")).replace("/", "\\")
        except ValueError:
            return winpath.lower()   # on a drive of the scenario's own: not drive C:
        return "c:\\" + rel.lower()

    def stamped_about(self, path, source, host):
        """The About file the letter goes to holds the update's bytes but for
        the letters stamped on its Release."""
        v = self.verdict
        about = v["machine"]["product"].get("aboutFile")
        if not (v["control"].get("letter") and about and self.canonical(about) == self.canonical(path, real=True)):
            return False
        return letters_inserted(source.read_bytes(), host.read_bytes())

    def check_landed(self, section, f):
        where = f"[{section['section']}] {f['item']!r}"
        if f.get("replacedBy"):
            # The later file is held to the target; of this one no copy is left.
            if self.host_path(f["staging"], real=True).exists():
                self.failures.append(f"{where}: Vtcheck said {f['replacedBy']} replaces it again, "
                                     f"but its copy {f['staging']} is still there after the run")
            return
        source = self.host_path(f["source"])
        if not source.is_file():
            self.failures.append(f"{where}: Vtcheck's source {f['source']} is not there")
            return
        if f["mechanism"] in AT_RESTART and not self.sc.restart:
            path, when = f["staging"], "until the restart, staged"
        else:
            path, when = f["target"], "after the run" + (" and the restart" if self.sc.restart else "")
        host = self.host_path(path, real=True)
        if not host.is_file():
            self.failures.append(f"{where}: Vtcheck said it goes to {path} ({f['mechanism']}), "
                                 f"but {when} there is no such file")
        elif host.read_bytes() != source.read_bytes() and not self.stamped_about(path, source, host):
            self.failures.append(f"{where}: Vtcheck said {path} gets {f['source']} ({f['mechanism']}), "
                                 f"but {when} it differs:\n"
                                 + bytes_diff(source.read_bytes(), host.read_bytes(), self.sc.codepage))
