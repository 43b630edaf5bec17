"""The scenario file: its fields, their defaults, and every check that it is
well formed before anything runs."""

import json
import re
from pathlib import Path

from .common import ScenarioError, check_keys, parse_int
from .formats import CONTENT_FIELDS
from .trace_hold import Hold

# Answer name -> (key that xdotool presses, what MessageBox then returns).
ANSWERS = {
    "ok": ("Return", 1),
    "cancel": ("Escape", 2),
    "abort": ("a", 3),
    "retry": ("r", 4),
    "ignore": ("i", 5),
    "yes": ("y", 6),
    "no": ("n", 7),
}

PERSONALITIES = {"win95", "win98", "winme", "nt40", "win2k", "winxp", "win2003",
                 "vista", "win7", "win8", "win81", "win10"}


# --------------------------------------------------------------------------
# The scenario

class Scenario:
    TOP = {"description", "personality", "personalities", "codepage", "update", "cwd", "files",
           "registry", "delete", "remove_wine_programs", "hold_open", "answers", "display", "second_copy", "restart",
           "timeout", "before_restart", "expect", "stop_after", "generate", "progress_window",
           "earlier_runs", "detect", "drives", "holds", "undo_check"}
    UPDATE = {"folder", "program", "libraries", "control", "control_name", "arguments"}
    FILE = {"path", "readonly", "encoding", "repeat", "written"} | set(CONTENT_FIELDS)
    SECOND = {"at_box", "exit_within", "boxes", "exit_code"}
    EARLIER = {"folder", "control", "arguments", "answers", "boxes", "exit_code", "not_called", "stop_after",
               "restart_after", "leaves", "then_delete", "then_write", "then_fill", "then_hold_open"}
    GENERATE = {"folder", "files", "size", "sections", "section", "installed"}
    PROGRESS = {"caption"}
    HOLD = {"call", "nth", "seconds", "press", "progress_shown", "open"}
    # What the disk and the registry hold: checked after the run (and the
    # restart), and in before_restart between the two.
    STATE = {"files", "absent", "folders", "registry", "ini", "lines"}
    EXPECT = {"boxes", "exit_windows", "exit_code", "not_called", "unchanged"} | STATE
    # A row of a table of personalities: its expect fields take the place of
    # the scenario's fields of the same name.
    ROW = {"personality", "description", "expect"}
    # Vtcheck --detect's exit code before the run (after the earlier runs),
    # between the run and the restart, and at the end (Vtcheck.exe beside the
    # program, run on the scenario's control file).
    DETECT = {"before", "before_restart", "after"}
    # Vtcheck --undo before the run (after the earlier runs): its exit code
    # (0 would take the update back, 1 nothing kept, 2 it would stop) and a
    # line its text must hold.
    UNDO_CHECK = {"exit_code", "says"}

    def __init__(self, path, data=None):
        """A scenario from its JSON file, or (for a caller that builds one) from
        data, with path giving only its name."""
        self.path = Path(path)
        self.name = self.path.stem
        if data is None:
            try:
                data = json.loads(self.path.read_text(encoding="utf-8"))
            except (OSError, ValueError) as e:
                raise ScenarioError(f"{self.path}: {e}")
        check_keys(data, self.TOP, "scenario")
        self.data = data
        self.rows = {}
        if "personalities" in data:
            # A table: the same scenario under each of them; a row may give
            # expectations of its own.
            if "personality" in data:
                raise ScenarioError("give personality or personalities, not both")
            table = data["personalities"]
            if not isinstance(table, list) or not table:
                raise ScenarioError("personalities: a list of names or rows, not empty")
            for i, row in enumerate(table):
                row = row if isinstance(row, dict) else {"personality": row}
                check_keys(row, self.ROW, f"personalities[{i}]")
                name = row.get("personality")
                if name not in PERSONALITIES or name in self.rows:
                    raise ScenarioError(f"personalities[{i}]: a personality from {sorted(PERSONALITIES)}, "
                                        "each once")
                self.rows[name] = row
            self.personalities = list(self.rows)
            for name in self.personalities:
                self.under(name)   # a row's expectations must be sound before anything runs
        else:
            personality = data.get("personality", "winxp")
            if personality is not None and personality not in PERSONALITIES:
                raise ScenarioError(f"personality: one of {sorted(PERSONALITIES)} or null")
            self.personalities = [personality]
        self.personality = self.personalities[0]
        self.codepage = data.get("codepage", "cp1252")
        try:
            "".encode(self.codepage)
        except LookupError:
            raise ScenarioError(f"codepage: unknown encoding {self.codepage!r}")

        update = data.get("update", {})
        check_keys(update, self.UPDATE, "update")
        self.folder = update.get("folder", "C:\\Update")
        self.program = update.get("program", "Vtrefresh.exe")
        self.arguments = update.get("arguments", [])
        if not isinstance(self.arguments, list) or not all(isinstance(a, str) for a in self.arguments):
            raise ScenarioError("update.arguments: a list of the program's arguments")
        self.libraries = update.get("libraries", {"Vtswap.dll": "real"})
        if not isinstance(self.libraries, dict):
            raise ScenarioError("update.libraries: an object {file name: \"real\" or \"fake\"}")
        for name, source in self.libraries.items():
            if source not in ("real", "fake"):
                raise ScenarioError(f"update.libraries.{name}: \"real\" or \"fake\", not {source!r}")
        self.stop_after = data.get("stop_after")
        if self.stop_after is not None and (not isinstance(self.stop_after, int) or
                                            self.stop_after < 1):
            raise ScenarioError("stop_after: the number of file operations after which the "
                                "library's test build ends the program, 1 or more")
        self.control = update.get("control")
        if self.control is not None and not isinstance(self.control, (str, list)):
            raise ScenarioError("update.control: text, a list of lines, or null for no control file")
        self.control_name = update.get("control_name", "Vtrefresh.ini")
        self.generated = None
        if "generate" in data:
            self.generated = GeneratedFiles(data["generate"], self.folder)
            if self.control is None:
                raise ScenarioError("generate: the control file's entry sections list the files: "
                                    "give update.control")
            lines = self.control.splitlines() if isinstance(self.control, str) else list(self.control)
            self.control = lines + self.generated.sections(lines)
        self.cwd = data.get("cwd", self.folder)

        self.files = data.get("files", [])
        self.delete = data.get("delete", [])
        # Wine's own programs (wineboot.exe, ...), taken from every system folder
        # of the prefix: under WOW64 Wine may start the 64-bit one where a
        # 32-bit program asks for the one it sees.
        self.remove_wine_programs = data.get("remove_wine_programs", [])
        if not isinstance(self.remove_wine_programs, list) or any(
                not isinstance(name, str) or not name or set(name) & set("\\/:")
                for name in self.remove_wine_programs):
            raise ScenarioError("remove_wine_programs: a list of bare file names")
        for i, entry in enumerate(self.files):
            check_keys(entry, self.FILE, f"files[{i}]")
            if "path" not in entry:
                raise ScenarioError(f"files[{i}]: path is required")

        self.registry = data.get("registry", [])
        for i, entry in enumerate(self.registry):
            check_keys(entry, {"text", "lines", "fixture"}, f"registry[{i}]")

        # Drives of their own, each a small volume (a tmpfs the runner mounts):
        # a full disk is one whose free space the run can read.
        self.drives = {}
        for i, entry in enumerate(data.get("drives", [])):
            check_keys(entry, {"letter", "kib"}, f"drives[{i}]")
            letter = str(entry.get("letter", "")).upper()
            kib = entry.get("kib")
            if not re.fullmatch(r"[D-Y]", letter) or not isinstance(kib, int) or kib < 4:
                raise ScenarioError(f"drives[{i}]: a letter D ... Y and its size in KiB (kib, 4 or more)")
            self.drives[letter] = kib

        self.hold_open = [self._held(entry, f"hold_open[{i}]")
                          for i, entry in enumerate(data.get("hold_open", []))]

        self.answers = data.get("answers", [])
        for a in self.answers:
            if a not in ANSWERS:
                raise ScenarioError(f"answers: {a!r} is not one of {sorted(ANSWERS)}")
        self.second = data.get("second_copy")
        if self.second is not None:
            check_keys(self.second, self.SECOND, "second_copy")
            self.second_at = parse_int(self.second.get("at_box", 1), "second_copy.at_box")
            self.second_within = float(self.second.get("exit_within", 10))
            self.second_boxes = self.second.get("boxes", [])
        self.progress = data.get("progress_window")
        if self.progress is not None:
            check_keys(self.progress, self.PROGRESS, "progress_window")
            if not isinstance(self.progress.get("caption"), str) or not self.progress["caption"]:
                raise ScenarioError("progress_window.caption: the window's caption, the control file's Title")
        self.holds = [self._hold(entry, i) for i, entry in enumerate(data.get("holds", []))]
        self.earlier_runs = [self._earlier_run(run, i) for i, run in enumerate(data.get("earlier_runs", []))]
        watched = (bool(self.answers) or self.second is not None or self.progress is not None
                   or any(h.press or h.progress_shown for h in self.holds)
                   or any(run["answers"] for run in self.earlier_runs))
        self.display = data.get("display", watched)
        if watched and not self.display:
            raise ScenarioError("answers, second_copy, progress_window and the answers of "
                                "earlier_runs need \"display\": true")
        self.restart = bool(data.get("restart", False))
        self.timeout = float(data.get("timeout", 60))

        expect = data.get("expect")
        if expect is None:
            raise ScenarioError("expect is required (at least \"boxes\")")
        check_keys(expect, self.EXPECT, "expect")
        if "boxes" not in expect:
            raise ScenarioError("expect.boxes is required ([] for no box at all)")
        self.expect = expect
        self.expected_boxes = [self._box(b, f"expect.boxes[{i}]") for i, b in enumerate(expect["boxes"])]
        if self.second is not None:
            self.second_boxes = [self._box(b, f"second_copy.boxes[{i}]")
                                 for i, b in enumerate(self.second_boxes)]
        self._check_state(expect, "expect")
        self.unchanged = expect.get("unchanged", [])
        if not isinstance(self.unchanged, list) or not all(isinstance(p, str) for p in self.unchanged):
            raise ScenarioError("expect.unchanged: a list of paths")
        self.not_called = expect.get("not_called", [])
        if not isinstance(self.not_called, list) or not all(
                isinstance(f, str) and re.fullmatch(r"(\w+\.)?\w+", f) for f in self.not_called):
            raise ScenarioError("expect.not_called: a list of function names (\"MoveFileExA\" or \"kernel32.MoveFileExA\")")
        self.before_restart = data.get("before_restart")
        if self.before_restart is not None:
            if not self.restart:
                raise ScenarioError("before_restart needs \"restart\": true")
            check_keys(self.before_restart, self.STATE, "before_restart")
            self._check_state(self.before_restart, "before_restart")
        self.undo_check = data.get("undo_check")
        if self.undo_check is not None:
            check_keys(self.undo_check, self.UNDO_CHECK, "undo_check")
            if self.undo_check.get("exit_code") not in (0, 1, 2):
                raise ScenarioError("undo_check.exit_code: 0 (would take it back), 1 (nothing kept) "
                                    "or 2 (would stop)")
            if not isinstance(self.undo_check.get("says", ""), str):
                raise ScenarioError("undo_check.says: a line of Vtcheck --undo's text")
        self.detect = data.get("detect", {})
        check_keys(self.detect, self.DETECT, "detect")
        if any(code not in (0, 1) for code in self.detect.values()):
            raise ScenarioError("detect: exit codes 0 (nothing would change) or 1")
        if "before_restart" in self.detect and not self.restart:
            raise ScenarioError("detect.before_restart needs \"restart\": true")
        self.expected_exits = []
        for i, e in enumerate(expect.get("exit_windows", [])):
            check_keys(e, {"flags", "reason", "privilege"}, f"expect.exit_windows[{i}]")
            if e.get("privilege") is not None and not isinstance(e["privilege"], str):
                raise ScenarioError(f"expect.exit_windows[{i}].privilege: a privilege's name, or null for none")
            self.expected_exits.append({k: v if k == "privilege" else parse_int(v, f"expect.exit_windows[{i}].{k}")
                                        for k, v in e.items()})

    def _hold(self, entry, i):
        """A stop of the program right after the nth call of a function (by its
        relay trace), and what the runner does meanwhile: waits seconds, or
        presses keys at the progress window; progress_shown: the progress
        window must be on the display then."""
        what = f"holds[{i}]"
        check_keys(entry, self.HOLD, what)
        call = entry.get("call")
        if not isinstance(call, str) or not re.fullmatch(r"[A-Za-z_]\w*", call):
            raise ScenarioError(f"{what}.call: the bare name of a function the program or the "
                                "library calls, as the relay trace names it (\"CopyFileA\")")
        nth = entry.get("nth", 1)
        if not isinstance(nth, int) or isinstance(nth, bool) or nth < 1:
            raise ScenarioError(f"{what}.nth: which call of it, 1 or more")
        seconds = entry.get("seconds")
        press = entry.get("press")
        opened = entry.get("open")
        if sum(x is not None for x in (seconds, press, opened)) != 1:
            raise ScenarioError(f"{what}: give seconds (how long to hold), press (keys to press "
                                "at the progress window) or open (a file another program opens "
                                "meanwhile), one of them")
        if opened is not None:
            if isinstance(opened, str):
                opened = {"path": opened}
            check_keys(opened, {"path", "share"}, f"{what}.open")
            share = opened.get("share", "")
            if not isinstance(opened.get("path"), str) or not isinstance(share, str) or \
                    set(share) - set("rwd"):
                raise ScenarioError(f"{what}.open: a path, or {{\"path\", \"share\"}} as in hold_open")
            opened = {"path": opened["path"], "share": share}
        if seconds is not None and (not isinstance(seconds, (int, float)) or isinstance(seconds, bool)
                                    or not 0 < seconds <= 30):
            raise ScenarioError(f"{what}.seconds: more than 0, at most 30")
        if press is not None and (not isinstance(press, list) or not press
                                  or not all(isinstance(k, str) and k for k in press)):
            raise ScenarioError(f"{what}.press: a list of keys as xdotool names them (\"Return\")")
        shown = entry.get("progress_shown", False)
        if not isinstance(shown, bool):
            raise ScenarioError(f"{what}.progress_shown: true or false")
        if (press or shown) and self.progress is None:
            raise ScenarioError(f"{what}: keys at the progress window, or its check, need progress_window")
        return Hold(call, nth, seconds=seconds, press=press, progress_shown=shown, opened=opened)

    def _earlier_run(self, run, i):
        """A run of another update before the scenario's own: its own folder
        (the program and the real library are laid out there), its control
        file and command line, its answers and, when given, the boxes it must
        show, its exit code and the functions it must not call; then, in this
        order, the restart when it asks for one, what it (and the restart)
        leaves on the machine, and what someone does by hand before the next
        run: files removed, files written, a drive filled, files opened by
        another program."""
        what = f"earlier_runs[{i}]"
        if not isinstance(run, dict):
            raise ScenarioError(f"{what}: an object with folder and control")
        check_keys(run, self.EARLIER, what)
        folder, control = run.get("folder"), run.get("control")
        if not isinstance(folder, str) or folder.rstrip("\\").lower() == self.folder.rstrip("\\").lower():
            raise ScenarioError(f"{what}.folder: a folder of its own, not the update's")
        if not isinstance(control, (str, list)):
            raise ScenarioError(f"{what}.control: the control file, as text or a list of lines")
        arguments = run.get("arguments", [])
        if not isinstance(arguments, list) or not all(isinstance(a, str) for a in arguments):
            raise ScenarioError(f"{what}.arguments: a list of the program's arguments")
        answers = run.get("answers", [])
        if not isinstance(answers, list) or any(a not in ANSWERS for a in answers):
            raise ScenarioError(f"{what}.answers: a list of {sorted(ANSWERS)}")
        boxes = run.get("boxes")
        if boxes is not None:
            boxes = [self._box(b, f"{what}.boxes[{j}]") for j, b in enumerate(boxes)]
        exit_code = run.get("exit_code")
        if exit_code is not None and (not isinstance(exit_code, int) or isinstance(exit_code, bool)):
            raise ScenarioError(f"{what}.exit_code: the whole exit code the run must end with")
        not_called = run.get("not_called", [])
        if not isinstance(not_called, list) or not all(
                isinstance(f, str) and re.fullmatch(r"(\w+\.)?\w+", f) for f in not_called):
            raise ScenarioError(f"{what}.not_called: a list of function names (\"CreateHardLinkA\")")
        stop_after = run.get("stop_after")
        if stop_after is not None and (not isinstance(stop_after, int) or isinstance(stop_after, bool)
                                       or stop_after < 1):
            raise ScenarioError(f"{what}.stop_after: the number of file operations after which the "
                                "run is ended as a kill ends it")
        restart_after = run.get("restart_after", False)
        if not isinstance(restart_after, bool):
            raise ScenarioError(f"{what}.restart_after: true for the restart once it has ended")
        leaves = run.get("leaves")
        if leaves is not None:
            check_keys(leaves, self.STATE, f"{what}.leaves")
            self._check_state(leaves, f"{what}.leaves")
        then_delete = run.get("then_delete", [])
        if not isinstance(then_delete, list) or any(not isinstance(p, str) for p in then_delete):
            raise ScenarioError(f"{what}.then_delete: a list of paths")
        then_write = run.get("then_write", [])
        if not isinstance(then_write, list):
            raise ScenarioError(f"{what}.then_write: a list of files, each as under files")
        for j, entry in enumerate(then_write):
            check_keys(entry, self.FILE, f"{what}.then_write[{j}]")
            if "path" not in entry:
                raise ScenarioError(f"{what}.then_write[{j}]: path is required")
        then_fill = []
        for j, entry in enumerate(run.get("then_fill", [])):
            check_keys(entry, {"drive", "free_kib"}, f"{what}.then_fill[{j}]")
            letter = str(entry.get("drive", "")).upper()
            free = entry.get("free_kib", 0)
            if letter not in self.drives or not isinstance(free, int) or isinstance(free, bool) or free < 0:
                raise ScenarioError(f"{what}.then_fill[{j}]: a drive of the scenario's (drive, a letter "
                                    "under drives) and the KiB to leave free on it (free_kib, default 0)")
            then_fill.append({"drive": letter, "free_kib": free})
        then_hold = []
        for j, entry in enumerate(run.get("then_hold_open", [])):
            then_hold.append(self._held(entry, f"{what}.then_hold_open[{j}]"))
        return {"folder": folder, "control": control, "arguments": arguments, "answers": answers,
                "boxes": boxes, "exit_code": exit_code, "not_called": not_called,
                "stop_after": stop_after, "restart_after": restart_after, "leaves": leaves, "then_delete": then_delete,
                "then_write": then_write, "then_fill": then_fill, "then_hold_open": then_hold}

    @staticmethod
    def _held(entry, what):
        """A file held open by another program: a path, or {path, share}."""
        if isinstance(entry, str):
            entry = {"path": entry}
        check_keys(entry, {"path", "share"}, what)
        share = entry.get("share", "")
        if not isinstance(entry.get("path"), str) or not isinstance(share, str) or set(share) - set("rwd"):
            raise ScenarioError(f"{what}: a path, or {{\"path\", \"share\"}} with "
                                "share made of r, w and d")
        return {"path": entry["path"], "share": share}

    def under(self, personality):
        """The scenario as it runs under one personality of its table: that
        personality alone, with its row's expectations."""
        if not self.rows:
            return self
        row = self.rows[personality]
        data = {k: v for k, v in self.data.items() if k != "personalities"}
        data["personality"] = personality
        if "expect" in row:
            check_keys(row["expect"], self.EXPECT, f"personalities[{personality}].expect")
            data["expect"] = dict(data.get("expect") or {}, **row["expect"])
        try:
            return Scenario(self.path, data)
        except ScenarioError as e:
            raise ScenarioError(f"under {personality}: {e}")

    @staticmethod
    def _check_state(block, where):
        for i, entry in enumerate(block.get("files", [])):
            check_keys(entry, {"path", "readonly", "encoding", "repeat"} | set(CONTENT_FIELDS), f"{where}.files[{i}]")
            if "path" not in entry:
                raise ScenarioError(f"{where}.files[{i}]: path is required")
        if not all(isinstance(p, str) for p in block.get("absent", [])):
            raise ScenarioError(f"{where}.absent: a list of paths")
        for i, entry in enumerate(block.get("folders", [])):
            check_keys(entry, {"path", "files", "copies_of"}, f"{where}.folders[{i}]")
            # With copies_of, no files means every file laid out in that folder.
            files = entry.get("files", None if "copies_of" in entry else 0)
            if ("path" not in entry or not (files is None or isinstance(files, list))
                    or not all(isinstance(f, str) for f in files or [])):
                raise ScenarioError(f"{where}.folders[{i}]: a path and files, a list of names in it "
                                    "(with copies_of, no files: those laid out there)")
        for i, entry in enumerate(block.get("ini", [])):
            what = f"{where}.ini[{i}]"
            check_keys(entry, {"path", "section", "key", "value", "absent", "encoding"}, what)
            if "path" not in entry or "section" not in entry:
                raise ScenarioError(f"{what}: path and section are required")
            if "key" in entry and not entry.get("absent") and "value" not in entry:
                raise ScenarioError(f"{what}: give a value or \"absent\": true")
        for i, entry in enumerate(block.get("lines", [])):
            what = f"{where}.lines[{i}]"
            check_keys(entry, {"path", "match", "count", "encoding"}, what)
            if "path" not in entry:
                raise ScenarioError(f"{what}: path is required")
            patterns = list(entry.get("match", [])) + list(entry.get("count", {}))
            if not all(isinstance(p, str) for p in patterns):
                raise ScenarioError(f"{what}: match is a list of patterns, count maps a pattern to a number")
            for pattern in patterns:
                try:
                    re.compile(pattern)
                except re.error as e:
                    raise ScenarioError(f"{what}: pattern {pattern!r}: {e}")
        for i, entry in enumerate(block.get("registry", [])):
            check_keys(entry, {"key", "name", "type", "value", "absent"}, f"{where}.registry[{i}]")
            if "key" not in entry:
                raise ScenarioError(f"{where}.registry[{i}]: key is required")

    @staticmethod
    def _box(b, what):
        check_keys(b, {"text", "caption", "style"}, what)
        for field in ("text", "caption", "style"):
            if field not in b:
                raise ScenarioError(f"{what}: {field} is required")
        return {"text": b["text"], "caption": b["caption"], "style": parse_int(b["style"], what + ".style")}


# --------------------------------------------------------------------------
# Many files without a large scenario

class GeneratedFiles:
    """generate: files NAME0001.dat … of a given size in a folder of the
    update, each with bytes of its own, listed by entry sections added to the
    control file (File= holds at most 2047 characters, so a few hundred names
    need several sections); an older copy of each can be laid out where the
    update is to put it."""

    # The longest value the profile functions read back whole.
    FILE_VALUE_LIMIT = 2047

    def __init__(self, data, update_folder):
        check_keys(data, Scenario.GENERATE, "generate")
        self.folder = data.get("folder")
        if not isinstance(self.folder, str) or not re.fullmatch(r"[A-Za-z0-9_]+", self.folder):
            raise ScenarioError("generate.folder: a folder of the update, one name of letters and digits")
        self.count = data.get("files")
        self.size = data.get("size")
        self.section_count = data.get("sections", 1)
        for what, value in (("files", self.count), ("size", self.size), ("sections", self.section_count)):
            if not isinstance(value, int) or isinstance(value, bool) or value < 1:
                raise ScenarioError(f"generate.{what}: a number, 1 or more")
        if self.section_count > self.count:
            raise ScenarioError("generate.sections: no more sections than files")
        self.section = data.get("section")
        if (not isinstance(self.section, list) or not self.section
                or not all(isinstance(line, str) for line in self.section)):
            raise ScenarioError("generate.section: the lines of each entry section (Method, its "
                                "destination, AvailableVer …); File= is added")
        self.installed = data.get("installed")
        if self.installed is not None and not isinstance(self.installed, str):
            raise ScenarioError("generate.installed: the folder the update puts the files in")
        self.update_folder = update_folder.rstrip("\\") + "\\" + self.folder
        names = self.names()
        step = -(-len(names) // self.section_count)
        self.groups = [names[i:i + step] for i in range(0, len(names), step)]
        longest = max(len(self.file_value(group)) for group in self.groups)
        if longest > self.FILE_VALUE_LIMIT:
            raise ScenarioError(f"generate: a File= line of {longest} characters; the control file's "
                                f"values hold at most {self.FILE_VALUE_LIMIT}: give more sections")

    def names(self):
        width = max(4, len(str(self.count)))
        return [f"{self.folder}{n:0{width}d}.dat" for n in range(1, self.count + 1)]

    def file_value(self, group):
        return ", ".join(f"{self.folder}\\{name}" for name in group)

    def sections(self, control_lines):
        """The entry sections listing the files, numbered on from the control
        file's highest numbered section."""
        numbers = [int(m.group(1)) for line in control_lines
                   if (m := re.fullmatch(r"\s*\[(\d+)\]\s*", line))]
        first = max(numbers, default=0) + 1
        lines = []
        for n, group in enumerate(self.groups):
            lines += [f"[{first + n}]"] + self.section + ["File=" + self.file_value(group)]
        return lines

    def contents(self, name):
        """A file's bytes: its name, then a pattern that differs from file to
        file, so that one file put in another's place shows."""
        head = f"{name} as the update brings it\r\n".encode("ascii")
        seed = name.encode("ascii")
        fill = (seed * (4096 // len(seed) + 1))[:4096]
        body = (fill * (self.size // len(fill) + 1))
        return (head + body)[:self.size]

    def files(self):
        """(Windows path, bytes) of each file to lay out: the update's, then the
        installed older copies."""
        for name in self.names():
            yield self.update_folder + "\\" + name, self.contents(name)
        if self.installed is not None:
            for name in self.names():
                yield self.installed.rstrip("\\") + "\\" + name, f"{name} as installed\r\n".encode("ascii")
