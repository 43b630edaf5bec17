"""The checks after a run: boxes, ExitWindowsEx calls, functions never to be
called, exit code, files, folders, INI lines and registry values."""

import json
import os
import re
from pathlib import Path

from .common import parse_int, style_text
from .formats import (CONTENT_FIELDS, bytes_diff, content_bytes, describe_bytes, full_key,
                      parse_reg_export, read_ini)


class Checks:
    """Part of Runner: each check adds what differs to self.failures."""

    def check_boxes(self, seen, expected, who):
        rows = []
        ok = len(seen) == len(expected)
        for i in range(max(len(seen), len(expected))):
            exp = expected[i] if i < len(expected) else None
            got = seen[i] if i < len(seen) else None
            if exp is None or got is None:
                differs = ["box"]
            else:
                differs = [f for f in ("text", "caption", "style") if getattr(got, f) != exp[f]]
                if got.truncated:
                    # The trace shows a long text's beginning alone: what it shows
                    # must begin the text expected, whose whole the run record
                    # keeps (its message: line) for the scenario to check.
                    if (got.text is not None and len(got.text) < len(exp["text"])
                            and exp["text"].startswith(got.text)):
                        differs = [f for f in differs if f != "text"]
                    else:
                        differs.append("text cut short by the trace")
            ok = ok and not differs
            exp_s = ("(none)" if exp is None else
                     f"text={json.dumps(exp['text'], ensure_ascii=False)} "
                     f"caption={json.dumps(exp['caption'], ensure_ascii=False)} "
                     f"style={style_text(exp['style'])}")
            rows.append(f"  {'x' if differs else ' '} #{i + 1} expected: {exp_s}")
            rows.append(f"         seen:     {'(none)' if got is None else got.describe()}")
            if differs:
                rows.append(f"         differs:  {', '.join(differs)}")
        if not ok:
            self.failures.append(f"{who} boxes differ (expected {len(expected)}, seen {len(seen)}):\n"
                                 + "\n".join(rows))

    def check_exits(self):
        seen = self.main_log.exits
        exp = self.sc.expected_exits
        same = len(seen) == len(exp) and all(
            s.flags == e.get("flags", s.flags) and s.reason == e.get("reason", s.reason)
            and s.privilege == e.get("privilege", s.privilege)
            for s, e in zip(seen, exp))
        if not same:
            lines = ["ExitWindowsEx calls differ:"]
            lines.append("    expected: " + ("none" if not exp else "; ".join(
                "ExitWindowsEx(" + ", ".join(
                    f"{k}={v}" if k == "privilege" else f"{k}={style_text(v)}" for k, v in e.items()) + ")"
                for e in exp)))
            lines.append("    seen:     " + ("none" if not seen else "; ".join(s.describe() for s in seen)))
            self.failures.append("\n".join(lines))

    def check_files(self, block, when=""):
        sc = self.sc
        for i, entry in enumerate(block.get("files", [])):
            what = f"expect.files[{i}]"
            host = self.host_path(entry["path"])
            if not host.is_file():
                self.failures.append(f"{when}file {entry['path']} does not exist (expected it)")
                continue
            if any(f in entry for f in CONTENT_FIELDS):
                want = content_bytes(entry, what, sc.codepage, self.binaries)
                got = host.read_bytes()
                if got != want:
                    self.failures.append(f"{when}file {entry['path']} differs:\n"
                                         + bytes_diff(want, got, entry.get("encoding", sc.codepage)))
            if "readonly" in entry:
                readonly = not (host.stat().st_mode & 0o222)
                if readonly != bool(entry["readonly"]):
                    self.failures.append(f"{when}file {entry['path']}: read-only is {readonly}, "
                                         f"expected {bool(entry['readonly'])}")
        for path in block.get("absent", []):
            host = self.host_path(path)
            if host.exists() or host.is_symlink():
                self.failures.append(f"{when}{path} exists but must not")

    def check_folders(self, block, when=""):
        """folders entries: the folder holds exactly the files named (relative to
        it, subfolders included, without regard to case); with copies_of, each
        holds the bytes of the file of the same name in that folder; without,
        those of them that the runner laid out and the block's files and ini
        don't name still hold what was laid out."""
        named = {str(self.host_path(e["path"]))
                 for e in block.get("files", []) + block.get("ini", []) + block.get("lines", [])}
        for entry in block.get("folders", []):
            top = self.host_path(entry["path"])
            if not top.is_dir():
                self.failures.append(f"{when}folder {entry['path']} does not exist (expected it)")
                continue
            seen = {}
            for root, _dirs, files in os.walk(top):
                for name in files:
                    host = Path(root) / name
                    rel = str(host.relative_to(top)).replace("/", "\\")
                    seen[rel.lower()] = (rel, host)
            names = entry["files"] if "files" in entry else self.laid_out_in(entry["copies_of"])
            wanted = {name.replace("/", "\\").lower(): name for name in names}
            missing = sorted(wanted[k] for k in wanted if k not in seen)
            extra = sorted(seen[k][0] for k in seen if k not in wanted)
            if missing or extra:
                self.failures.append(
                    f"{when}folder {entry['path']} holds {sorted(v[0] for v in seen.values())}:"
                    + (f" missing {missing}" if missing else "")
                    + (f" not expected {extra}" if extra else ""))
            for key, (rel, host) in sorted(seen.items()):
                if key not in wanted:
                    continue
                if "copies_of" in entry:
                    self.check_copy(host, self.win_join(entry["copies_of"], rel), f"{when}file {rel} in {entry['path']}")
                    continue
                laid = self.laid_out.get(str(host))
                if str(host) not in named and laid is not None and host.read_bytes() != laid:
                    self.failures.append(
                        f"{when}file {rel} in {entry['path']} changed, but only the files named "
                        "under files or ini may change:\n"
                        + bytes_diff(laid, host.read_bytes(), self.sc.codepage))

    def laid_out_in(self, folder):
        """The files the runner laid out in a folder, relative to it."""
        top = self.host_path(folder)
        return sorted(str(Path(path).relative_to(top)).replace("/", "\\")
                      for path in self.laid_out if Path(path).is_relative_to(top))

    def check_copy(self, host, source, what):
        """The file holds the bytes of source, as the runner laid it out (or,
        when the runner did not, as it is now)."""
        source_host = self.host_path(source)
        want = self.laid_out.get(str(source_host))
        if want is None and source_host.is_file():
            want = source_host.read_bytes()
        if want is None:
            self.failures.append(f"{what}: its source {source} is not there to compare with")
        elif host.read_bytes() != want:
            self.failures.append(f"{what} differs from its source {source}:\n"
                                 + bytes_diff(want, host.read_bytes(), self.sc.codepage))

    def check_ini(self, block, when=""):
        """ini entries: {path, section, key, value} for a line, "absent":
        true for a key or (without key) a section that must not be there."""
        sc = self.sc
        for i, entry in enumerate(block.get("ini", [])):
            absent = bool(entry.get("absent"))
            host = self.host_path(entry["path"])
            exists = host.is_file()
            sections = read_ini(host, entry.get("encoding", sc.codepage)) if exists else {}
            section = sections.get(entry["section"].lower())
            where = f"{when}INI {entry['path']}{'' if exists else ' (no such file)'} [{entry['section']}]"
            if "key" not in entry:
                if (section is None) != absent:
                    self.failures.append(f"{where}: the section "
                                         f"{'exists but must not' if absent else 'is missing'}")
                continue
            got = None if section is None else section.get(entry["key"].lower())
            want = None if absent else entry["value"]
            if got != want:
                self.failures.append(f"{where} {entry['key']}: expected "
                                     f"{'(absent)' if want is None else repr(want)}, seen "
                                     f"{'(absent)' if got is None else repr(got)}")

    def check_lines(self, block, when=""):
        """lines entries: {path, match, count}: a text file whose every line ends
        with CR LF, in which each pattern of match (a regular expression for the
        whole line) matches a line, in that order, other lines between them
        allowed; count: {pattern: n} lines that pattern matches."""
        for entry in block.get("lines", []):
            host = self.host_path(entry["path"])
            if not host.is_file():
                self.failures.append(f"{when}file {entry['path']} does not exist (expected its lines)")
                continue
            data = host.read_bytes()
            text = data.decode(entry.get("encoding", self.sc.codepage), errors="replace")
            lines = text.split("\r\n")
            if lines[-1] != "":
                self.failures.append(f"{when}file {entry['path']}: its last line has no CR LF")
            lines = lines[:-1]
            bare = [n + 1 for n, line in enumerate(lines) if "\n" in line or "\r" in line]
            if bare:
                self.failures.append(f"{when}file {entry['path']}: a line end other than CR LF "
                                     f"in line {bare[0]}")
            at = 0
            for pattern in entry.get("match", []):
                rx = re.compile(pattern)
                while at < len(lines) and not rx.fullmatch(lines[at]):
                    at += 1
                if at == len(lines):
                    self.failures.append(
                        f"{when}file {entry['path']}: no line matches {pattern!r} after the lines "
                        f"matched before it; the file:\n" + "\n".join("    " + l for l in lines))
                    break
                at += 1
            for pattern, want in entry.get("count", {}).items():
                got = sum(1 for line in lines if re.fullmatch(pattern, line))
                if got != want:
                    self.failures.append(f"{when}file {entry['path']}: {got} lines match "
                                         f"{pattern!r}, expected {want}")

    def check_registry(self, block, when=""):
        wanted = block.get("registry", [])
        if not wanted:
            return
        exports = {}
        for i, entry in enumerate(wanted):
            key = full_key(entry["key"])
            if key.lower() not in exports:
                exports[key.lower()] = self.export_key(key, len(exports))
            values = exports[key.lower()]
            if "name" not in entry:
                exists = values is not None
                if exists == bool(entry.get("absent")):
                    self.failures.append(f"{when}registry key {key} {'exists but must not' if exists else 'does not exist'}")
                continue
            name = "" if entry["name"] in ("", "@") else entry["name"]
            got = None if values is None else values.get(name.lower())
            label = f"{when}registry {key} value {entry['name'] or '@'!r}"
            if entry.get("absent"):
                if got is not None:
                    self.failures.append(f"{label} exists ({got[0]} {got[1]!r}) but must not")
                continue
            if got is None:
                self.failures.append(f"{label} does not exist; expected {entry.get('value')!r}")
                continue
            gtype, gvalue = got
            if "type" in entry and entry["type"] != gtype:
                self.failures.append(f"{label}: type {gtype}, expected {entry['type']}")
            if "value" in entry:
                want = entry["value"]
                if gtype == "REG_DWORD":
                    want = parse_int(want, label)
                if want != gvalue:
                    self.failures.append(f"{label}: expected {want!r}, seen {gvalue!r}")

    def export_key(self, key, n):
        """The values of one key, read back by regedit of the program's own
        bitness (so a 32-bit program's view of the registry is what is read)."""
        name = f"export{n}.reg"
        out = self.prefix / "drive_c" / name
        # Wine's regedit says so when the key is not there; no export and no
        # such word means it failed.
        self.wine.tool(["regedit", "/E", f"C:\\{name}", key], timeout=60, what="regedit /E",
                       log_name=f"regedit-{name}.log", note=self.note,
                       failed=lambda _code, said: None if out.is_file() or "Unable to open" in said
                       else "it wrote no export and did not say the key is missing")
        if not out.is_file():
            return None
        sections = parse_reg_export(out.read_bytes())
        out.unlink()
        return sections.get(key.lower())

    def check_cache(self):
        changed = self.cache.changed_files()
        if changed:
            self.cache.invalidate()
            self.failures.append(
                "the scenario changed Wine's own files in place, which the cached prefix "
                "shares with it; the cache will be rebuilt. Give the scenario its own copy by "
                "listing them under \"files\": " + ", ".join(changed[:10]))

    def check(self):
        sc = self.sc
        self.check_boxes(self.main_log.boxes, sc.expected_boxes, "program")
        if self.second_log is not None:
            self.check_boxes(self.second_log.boxes, sc.second_boxes, "second copy")
            self.check_exits_of_second()
        self.check_exits()
        self.check_not_called()
        if "exit_code" in sc.expect and self.exit_code != sc.expect["exit_code"]:
            self.failures.append(f"exit code {self.exit_code}, expected {sc.expect['exit_code']}")
        self.check_state(sc.expect)
        self.check_unchanged()
        self.clock.phase("checks")

    def snapshot_unchanged(self):
        """The bytes of each expect.unchanged file as the main run finds them
        (None: absent), to be held against what the run leaves."""
        self.unchanged_before = {}
        for path in self.sc.unchanged:
            host = self.host_path(path)
            self.unchanged_before[path] = host.read_bytes() if host.is_file() else None

    def check_unchanged(self):
        for path, before in getattr(self, "unchanged_before", {}).items():
            host = self.host_path(path)
            after = host.read_bytes() if host.is_file() else None
            if after != before:
                self.failures.append(
                    f"file {path} changed in the run: before "
                    f"{'absent' if before is None else describe_bytes(before, self.sc.codepage)}, after "
                    f"{'absent' if after is None else describe_bytes(after, self.sc.codepage)}")

    def check_not_called(self, names=None, log=None, who=""):
        """Functions never to be called, by the program's trace (or one given:
        who names its run)."""
        names = self.sc.not_called if names is None else names
        log = self.main_log if log is None else log
        for name in names:
            func = name.rpartition(".")[2]
            calls = [args for f, args in log.watched_calls if f == func]
            if calls:
                self.failures.append(f"{who}{func} was called {len(calls)} time(s) but must not be; "
                                     f"the first: {func}({calls[0]})")

    def check_state(self, block, when=""):
        self.check_files(block, when)
        self.check_folders(block, when)
        self.check_ini(block, when)
        self.check_lines(block, when)
        self.check_registry(block, when)

    def check_before_restart(self):
        if self.sc.before_restart is not None:
            self.check_state(self.sc.before_restart, "before the restart: ")
            self.clock.phase("checks before the restart")

    def check_exits_of_second(self):
        if self.second_log.exits:
            self.failures.append("the second copy called " +
                                 "; ".join(e.describe() for e in self.second_log.exits))
