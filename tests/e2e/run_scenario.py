#!/usr/bin/python3
"""Runs one end-to-end scenario of the updater under Wine.

A scenario (JSON, see tests/e2e/README.md) lays out an update folder in a
throwaway Wine prefix, runs the program, answers its message boxes and then
compares what happened (boxes, restart requests, files, registry, INI lines)
with what the scenario expects.

Exit status: 0 when the scenario passes, 1 when it fails (a report of every
difference is printed), 2 when the scenario or the runner's environment is
unusable.

Boxes are recorded with Wine's relay trace of user32's message box functions
and ExitWindowsEx; a scenario that answers boxes runs under its own Xvfb
display and answers them with xdotool.
"""

import argparse
import difflib
import fcntl
import hashlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
FIXTURES = HERE / "fixtures"
WINE_LOADER_SCRIPT = REPO / "scripts" / "wine-loader"

# Bump when the way the pristine prefix is made changes, so cached ones are rebuilt.
PREFIX_RECIPE = "1"

# Functions whose calls are recorded. Calls made by user32 itself are left out
# by Wine's default RelayFromExclude, so a MessageBoxA that Wine forwards to
# MessageBoxExA is seen once.
RELAY_FUNCTIONS = [
    "user32.MessageBoxA", "user32.MessageBoxW",
    "user32.MessageBoxExA", "user32.MessageBoxExW",
    "user32.ExitWindowsEx",
    "advapi32.LookupPrivilegeValueA", "advapi32.LookupPrivilegeValueW",
    "advapi32.AdjustTokenPrivileges", "kernelbase.AdjustTokenPrivileges",
]
BOX_FUNCTIONS = {"MessageBoxA", "MessageBoxW", "MessageBoxExA", "MessageBoxExW"}
PRIVILEGE_FUNCTIONS = {"LookupPrivilegeValueA", "LookupPrivilegeValueW", "AdjustTokenPrivileges"}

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

# Files of Wine's own that a scenario prefix shares (hard links) with the
# cached pristine prefix instead of copying ~1 GB each time.
SHARED_EXTENSIONS = {".dll", ".exe", ".nls", ".sys", ".drv", ".ocx", ".cpl", ".acm",
                     ".tlb", ".msstyles", ".ds", ".com", ".ax", ".ttf", ".fon"}

ROOT_KEYS = {
    "HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER",
    "HKCR": "HKEY_CLASSES_ROOT", "HKU": "HKEY_USERS", "HKCC": "HKEY_CURRENT_CONFIG",
}


class ScenarioError(Exception):
    """The scenario file is malformed (exit 2)."""


class EnvironmentProblem(Exception):
    """The runner cannot do its work on this machine (exit 2)."""


class GiveUp(Exception):
    """The run cannot go on (the reason is already among the failures)."""


# --------------------------------------------------------------------------
# Small helpers

class Clock:
    def __init__(self):
        self.start = time.monotonic()
        self.phases = []
        self._mark = self.start

    def phase(self, name):
        now = time.monotonic()
        self.phases.append((name, now - self._mark))
        self._mark = now

    def summary(self):
        total = time.monotonic() - self.start
        parts = ", ".join(f"{name} {secs:.1f}s" for name, secs in self.phases)
        return f"{total:.1f}s ({parts})"


def log(msg):
    print(msg, flush=True)


def style_text(style):
    return "None" if style is None else f"0x{style:x}"


def signed32(value):
    if value is None:
        return None
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def parse_int(value, what):
    if isinstance(value, bool):
        raise ScenarioError(f"{what}: expected a number, got {value!r}")
    if isinstance(value, int):
        return value
    if isinstance(value, str):
        try:
            return int(value, 0)
        except ValueError:
            pass
    raise ScenarioError(f"{what}: expected a number or \"0x..\" text, got {value!r}")


def check_keys(obj, allowed, what):
    if not isinstance(obj, dict):
        raise ScenarioError(f"{what}: expected an object, got {type(obj).__name__}")
    unknown = set(obj) - set(allowed)
    if unknown:
        raise ScenarioError(f"{what}: unknown field(s) {sorted(unknown)}; known: {sorted(allowed)}")


# --------------------------------------------------------------------------
# File contents as scenarios write them

CONTENT_FIELDS = ("text", "lines", "hex", "fixture", "copy_of")


def content_bytes(entry, what, codepage, binaries):
    """The bytes an entry's content field names. Exactly one of
    text (written as is), lines (joined with CRLF, CRLF after the last),
    hex, fixture (a file under tests/e2e/fixtures) or copy_of
    ("program", "real", "fake": one of the binaries under test)."""
    present = [f for f in CONTENT_FIELDS if f in entry]
    if len(present) != 1:
        raise ScenarioError(f"{what}: give exactly one of {list(CONTENT_FIELDS)}")
    field = present[0]
    encoding = entry.get("encoding", codepage)
    value = entry[field]
    if field == "text":
        return value.encode(encoding)
    if field == "lines":
        if not isinstance(value, list):
            raise ScenarioError(f"{what}: lines must be a list of strings")
        return "".join(line + "\r\n" for line in value).encode(encoding)
    if field == "hex":
        return bytes.fromhex(value)
    if field == "fixture":
        path = FIXTURES / value
        if not path.is_file():
            raise ScenarioError(f"{what}: no fixture {path}")
        return path.read_bytes()
    if value not in binaries:
        raise ScenarioError(f"{what}: copy_of must be one of {sorted(binaries)}")
    return Path(binaries[value]).read_bytes()


def describe_bytes(data, codepage):
    try:
        text = data.decode(codepage)
    except UnicodeDecodeError:
        text = None
    if text is not None and all(c.isprintable() or c in "\r\n\t" for c in text):
        return text
    return None


def bytes_diff(expected, seen, codepage):
    exp_text, seen_text = describe_bytes(expected, codepage), describe_bytes(seen, codepage)
    if exp_text is not None and seen_text is not None:
        lines = difflib.unified_diff(
            exp_text.splitlines(keepends=True), seen_text.splitlines(keepends=True),
            "expected", "seen", lineterm="")
        return "\n".join("      " + line.rstrip("\n").replace("\r", "\\r") for line in lines)
    return (f"      expected {len(expected)} bytes (sha256 {hashlib.sha256(expected).hexdigest()[:16]}), "
            f"seen {len(seen)} bytes (sha256 {hashlib.sha256(seen).hexdigest()[:16]})")


# --------------------------------------------------------------------------
# Wine's relay trace

RELAY_CALL = re.compile(r"^(?:[0-9a-f]+:)*?([0-9a-f]+):Call ([\w.]+)\.(\w+)\((.*)\) ret=[0-9a-f]+\s*$")
RELAY_RET = re.compile(r"^(?:[0-9a-f]+:)*?([0-9a-f]+):Ret  ([\w.]+)\.(\w+)\(\) retval=([0-9a-f]+) ret=[0-9a-f]+\s*$")


# The relay trace's line for the start of the process's main thread.
RELAY_START = re.compile(r"^(?:[0-9a-f]+:)*Starting (?:thread proc|process)")


def loader_complaints(path):
    """The lines of a trace that Wine's loader wrote when a program did not start."""
    try:
        lines = Path(path).read_text(encoding="latin-1").splitlines()
    except OSError:
        return "(no trace)"
    picked = [line for line in lines if line.startswith("wine:") or ":err:" in line][:5]
    return "; ".join(picked) if picked else f"nothing in {Path(path).name} says why"


class RelayArg:
    def __init__(self, number, string=None, truncated=False):
        self.number = number
        self.string = string        # decoded text, when relay printed one
        self.truncated = truncated  # relay cut a long string ("..." after it)


def unescape_debugstr(body, wide, codepage):
    """Decodes the body of a string as Wine's debugstr_a / debugstr_w print it."""
    out = []          # bytes (ANSI) or code units (wide)
    i = 0
    simple = {"n": 10, "r": 13, "t": 9, '"': 34, "\\": 92, "a": 7, "b": 8,
              "f": 12, "v": 11, "e": 27, "0": 0}
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            if nxt == "x":
                width = 4 if wide else 2
                digits = body[i + 2:i + 2 + width]
                if len(digits) == width and all(ch in "0123456789abcdefABCDEF" for ch in digits):
                    out.append(int(digits, 16))
                    i += 2 + width
                    continue
            if nxt in simple:
                out.append(simple[nxt])
                i += 2
                continue
        out.append(ord(c))
        i += 1
    if wide:
        return "".join(chr(u) for u in out)
    return bytes(b & 0xFF for b in out).decode(codepage, errors="replace")


def parse_relay_args(text, codepage):
    """Splits a relay argument list: 8+ hex digits each, a string after a
    pointer when relay could print one (`0021fcf8 "text"` or `... L"text"`)."""
    args = []
    i = 0
    n = len(text)
    while i < n:
        m = re.compile(r"[0-9a-fA-F]+").match(text, i)
        if not m:
            # Something this parser does not know; keep the rest as one raw arg.
            args.append(RelayArg(None, text[i:]))
            break
        number = int(m.group(0), 16)
        i = m.end()
        string = None
        truncated = False
        if text.startswith(" ", i):
            j = i + 1
            wide = text.startswith("L", j)
            if wide:
                j += 1
            if text.startswith('"', j):
                j += 1
                start = j
                while j < n and text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                string = unescape_debugstr(text[start:j], wide, codepage)
                j += 1
                if text.startswith("...", j):
                    truncated = True
                    j += 3
                i = j
        args.append(RelayArg(number, string, truncated))
        if text.startswith(",", i):
            i += 1
    return args


class Box:
    def __init__(self, func, tid, args):
        self.func = func
        self.tid = tid
        self.text = args[1].string if len(args) > 1 else None
        self.caption = args[2].string if len(args) > 2 else None
        self.style = args[3].number if len(args) > 3 else None
        self.truncated = any(a.truncated for a in args)
        self.retval = None      # None: never returned (still open or killed)
        self.answer = None      # answer the runner gave
        self.screenshot = None  # the display as the box waited for its answer, when asked

    def describe(self):
        text = "None" if self.text is None else json.dumps(self.text, ensure_ascii=False)
        caption = "None" if self.caption is None else json.dumps(self.caption, ensure_ascii=False)
        s = f"text={text} caption={caption} style={style_text(self.style)}"
        if self.truncated:
            s += " (relay cut a string short)"
        if self.answer is not None:
            s += f" answered {self.answer!r}"
        s += " returned " + ("nothing (never returned)" if self.retval is None else str(signed32(self.retval)))
        return s


class ExitCall:
    def __init__(self, tid, args, privilege=None):
        self.tid = tid
        self.flags = args[0].number if args else None
        self.reason = args[1].number if len(args) > 1 else None
        self.privilege = privilege   # the privilege the thread had enabled before the call
        self.retval = None

    def describe(self):
        rv = "never returned" if self.retval is None else f"returned {signed32(self.retval)}"
        return (f"ExitWindowsEx(flags={style_text(self.flags)}, reason={style_text(self.reason)}) {rv}, "
                f"privilege enabled before: {self.privilege or 'none'}")


class PrivilegeCall:
    """LookupPrivilegeValue (the privilege's name) or AdjustTokenPrivileges
    (whether it disables them all)."""

    def __init__(self, func, args):
        self.func = func
        self.name = args[1].string if func.startswith("Lookup") and len(args) > 1 else None
        self.disable_all = args[1].number if func == "AdjustTokenPrivileges" and len(args) > 1 else None
        self.retval = None


class RelayLog:
    """Follows a process's relay trace (its stderr) while it runs."""

    def __init__(self, path, codepage, watched=()):
        self.path = Path(path)
        self.codepage = codepage
        self.watched = {name.rpartition(".")[2] for name in watched}
        self.watched_calls = []   # (function, argument text) of the watched functions, in order
        self.pos = 0
        self.partial = b""
        self.started = False   # the program's main thread ran
        self.boxes = []
        self.exits = []
        self._open = []   # calls waiting for their Ret: (tid, func, record)
        # Per thread: the privilege last looked up, and the one last enabled
        # (looked up, then AdjustTokenPrivileges succeeded without disabling all).
        self._looked_up = {}
        self._enabled = {}

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.pos)
                data = f.read()
        except FileNotFoundError:
            return
        self.pos += len(data)
        data = self.partial + data
        lines = data.split(b"\n")
        self.partial = lines.pop()
        for raw in lines:
            self._line(raw.decode("latin-1").rstrip("\r"))

    def finish(self):
        self.poll()
        if self.partial:
            self._line(self.partial.decode("latin-1"))
            self.partial = b""

    def _line(self, line):
        if not self.started and RELAY_START.match(line):
            self.started = True
            return
        m = RELAY_CALL.match(line)
        if m:
            tid, _module, func, argtext = m.groups()
            if func in BOX_FUNCTIONS:
                record = Box(func, tid, parse_relay_args(argtext, self.codepage))
                self.boxes.append(record)
            elif func == "ExitWindowsEx":
                record = ExitCall(tid, parse_relay_args(argtext, self.codepage), self._enabled.get(tid))
                self.exits.append(record)
            elif func in PRIVILEGE_FUNCTIONS:
                record = PrivilegeCall(func, parse_relay_args(argtext, self.codepage))
            else:
                if func in self.watched:
                    self.watched_calls.append((func, argtext))
                return
            self._open.append((tid, func, record))
            return
        m = RELAY_RET.match(line)
        if m:
            tid, _module, func, retval = m.groups()
            for k in range(len(self._open) - 1, -1, -1):
                if self._open[k][0] == tid and self._open[k][1] == func:
                    record = self._open.pop(k)[2]
                    record.retval = int(retval, 16)
                    if isinstance(record, PrivilegeCall):
                        self._privilege_returned(tid, record)
                    break

    def _privilege_returned(self, tid, call):
        if not call.retval & 0xFFFFFFFF:
            return
        if call.name is not None:
            self._looked_up[tid] = call.name
        elif not call.disable_all and tid in self._looked_up:
            self._enabled[tid] = self._looked_up[tid]

    def open_boxes(self):
        return [rec for (_tid, func, rec) in self._open if func in BOX_FUNCTIONS]


# --------------------------------------------------------------------------
# Processes

def run_checked(cmd, timeout, env=None, what=None, **kwargs):
    try:
        return subprocess.run(cmd, env=env, timeout=timeout, stdin=subprocess.DEVNULL, **kwargs)
    except subprocess.TimeoutExpired:
        raise EnvironmentProblem(f"{what or cmd[0]} did not finish within {timeout}s: {cmd}")


def stop_process(proc, grace=5.0):
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.terminate()
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    except ProcessLookupError:
        pass


def wine_loader_for(exe):
    try:
        out = subprocess.run([str(WINE_LOADER_SCRIPT), str(exe)], capture_output=True,
                             text=True, timeout=30, check=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        raise EnvironmentProblem(f"wine-loader could not tell the loader for {exe}: {e}")
    loader = out.stdout.strip()
    if not os.access(loader, os.X_OK):
        raise EnvironmentProblem(f"the Wine loader {loader} for {exe} is not installed")
    return loader


class Xvfb:
    """A private X display, found with -displayfd so parallel runs don't collide."""

    def __init__(self, logdir):
        self.logdir = logdir
        self.proc = None
        self.display = None

    def start(self):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            raise EnvironmentProblem("this scenario answers boxes and needs Xvfb and xdotool")
        rfd, wfd = os.pipe()
        try:
            with open(self.logdir / "xvfb.log", "wb") as logf:
                self.proc = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(wfd,), stdin=subprocess.DEVNULL, stdout=logf, stderr=logf)
            os.close(wfd)
            wfd = None
            data = b""
            deadline = time.monotonic() + 20
            while b"\n" not in data:
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise EnvironmentProblem("Xvfb did not start (see xvfb.log)")
                ready, _, _ = select.select([rfd], [], [], left)
                if ready:
                    chunk = os.read(rfd, 64)
                    if not chunk:
                        raise EnvironmentProblem("Xvfb did not start (see xvfb.log)")
                    data += chunk
            self.display = ":" + data.decode().strip()
        finally:
            if wfd is not None:
                os.close(wfd)
            os.close(rfd)

    def stop(self):
        stop_process(self.proc)


class Wine:
    """One scenario prefix, its own persistent wineserver, and the processes in it."""

    def __init__(self, loader, prefix, logdir, display=None):
        self.loader = loader
        self.server = str(Path(loader).parent / "wineserver")
        self.prefix = Path(prefix)
        self.logdir = logdir
        self.display = display
        self.server_proc = None
        self.env = wine_env(prefix)
        if display:
            self.env["DISPLAY"] = display

    def start_server(self):
        with open(self.logdir / "wineserver.log", "wb") as logf:
            self.server_proc = subprocess.Popen(
                [self.server, "-f", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                stdout=logf, stderr=logf)
        # The server works in its own folder (where it has made its socket) once
        # it is ready; wine processes started before then would start a second one.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.server_proc.poll() is not None:
                raise EnvironmentProblem("wineserver ended at once (see wineserver.log)")
            try:
                if (Path(os.readlink(f"/proc/{self.server_proc.pid}/cwd")) / "socket").exists():
                    return
            except OSError:
                pass
            time.sleep(0.02)
        raise EnvironmentProblem("wineserver did not get ready within 20s")

    def stop_server(self):
        try:
            subprocess.run([self.server, "-k"], env=self.env, timeout=20,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        if self.server_proc is not None:
            try:
                self.server_proc.wait(10)
            except subprocess.TimeoutExpired:
                stop_process(self.server_proc)

    def run(self, args, timeout, what, log_name, cwd=None, debug="-all"):
        env = dict(self.env, WINEDEBUG=debug)
        with open(self.logdir / log_name, "wb") as logf:
            result = run_checked([self.loader] + list(args), timeout, env=env, what=what,
                                 cwd=cwd, stdout=logf, stderr=subprocess.STDOUT)
        return result.returncode

    def spawn(self, args, log_name, cwd=None, debug="+relay"):
        env = dict(self.env, WINEDEBUG=debug)
        stdout = open(self.logdir / (log_name + ".out"), "wb")
        stderr = open(self.logdir / (log_name + ".relay"), "wb")
        try:
            return subprocess.Popen([self.loader] + list(args), env=env, cwd=cwd,
                                    stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        finally:
            stdout.close()
            stderr.close()


def wine_env(prefix):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    for name in ("WAYLAND_DISPLAY", "WINEARCH", "WINESERVER", "WINELOADER"):
        env.pop(name, None)
    env["WINEPREFIX"] = str(prefix)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return env


# --------------------------------------------------------------------------
# The pristine prefix, made once and shared by every scenario

class PrefixCache:
    """A freshly booted prefix kept under the work dir's parent. Scenarios get a
    copy in which Wine's own program files are hard links to the cached ones
    (they are never written in place by Wine); a check before and after each
    scenario makes sure none of them changed."""

    def __init__(self, root, boot_loader):
        self.root = Path(root)
        self.boot_loader = boot_loader
        # What the prefix is made of: the Wine that boots it, and which loaders
        # work (a prefix booted without a working 32-bit Wine lacks its half).
        loaders = []
        for loader in sorted({boot_loader, "/usr/lib/wine/wine", "/usr/lib/wine/wine64"}):
            try:
                out = subprocess.run([loader, "--version"], capture_output=True, text=True,
                                     timeout=60)
                loaders.append(f"{loader}={out.stdout.strip() if out.returncode == 0 else 'unusable'}")
            except OSError:
                loaders.append(f"{loader}=missing")
        ident = f"{PREFIX_RECIPE}|{boot_loader}|{'|'.join(loaders)}|{os.getuid()}"
        self.key = "prefix-" + hashlib.sha256(ident.encode()).hexdigest()[:12]
        self.dir = self.root / self.key
        self.manifest_path = self.root / (self.key + ".shared.json")

    def _lock(self):
        self.root.mkdir(parents=True, exist_ok=True)
        fd = os.open(self.root / "lock", os.O_CREAT | os.O_RDWR, 0o644)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd

    def ensure(self):
        """Makes sure a sound pristine prefix exists; returns seconds spent making one."""
        fd = self._lock()
        try:
            if self.dir.is_dir() and self.manifest_path.is_file() and not self.changed_files():
                return 0.0
            started = time.monotonic()
            self._remove(self.dir)
            self.manifest_path.unlink(missing_ok=True)
            for stale in self.root.glob("prefix-*"):
                if stale.name.startswith(self.key + ".tmp") or not stale.name.startswith(self.key):
                    self._remove(stale)
            tmp = self.root / f"{self.key}.tmp-{os.getpid()}"
            self._boot(tmp)
            shared = {}
            for path in sorted(tmp.rglob("*")):
                if self._is_shared(tmp, path):
                    st = path.stat()
                    shared[str(path.relative_to(tmp))] = [st.st_size, st.st_mtime_ns, st.st_mode]
            tmp.rename(self.dir)
            self.manifest_path.write_text(json.dumps(shared))
            return time.monotonic() - started
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
            os.close(fd)

    def _boot(self, tmp):
        env = wine_env(tmp)
        log(f"making a pristine Wine prefix in {tmp} (once per Wine version)")
        with open(self.root / "wineboot.log", "wb") as logf:
            try:
                subprocess.run([self.boot_loader, "wineboot", "-i"], env=env, timeout=600,
                               stdin=subprocess.DEVNULL, stdout=logf, stderr=logf)
                subprocess.run([str(Path(self.boot_loader).parent / "wineserver"), "-w"],
                               env=env, timeout=120, stdin=subprocess.DEVNULL,
                               stdout=logf, stderr=logf)
            except subprocess.TimeoutExpired:
                subprocess.run([str(Path(self.boot_loader).parent / "wineserver"), "-k"],
                               env=env, timeout=30, stdout=logf, stderr=logf)
                raise EnvironmentProblem(f"wineboot -i did not finish; see {self.root}/wineboot.log")
        if not (tmp / "system.reg").is_file() or not (tmp / "drive_c" / "windows").is_dir():
            raise EnvironmentProblem(f"wineboot -i made no usable prefix; see {self.root}/wineboot.log")

    @staticmethod
    def _is_shared(top, path):
        if path.is_symlink() or not path.is_file():
            return False
        rel = path.relative_to(top).parts
        return (len(rel) > 2 and rel[0] == "drive_c" and rel[1].lower() == "windows"
                and path.suffix.lower() in SHARED_EXTENSIONS)

    @staticmethod
    def _remove(path):
        if path.is_symlink() or path.is_file():
            path.unlink()
        elif path.is_dir():
            shutil.rmtree(path)

    def changed_files(self):
        try:
            shared = json.loads(self.manifest_path.read_text())
        except (OSError, ValueError):
            return ["(manifest unreadable)"]
        changed = []
        for rel, (size, mtime, mode) in shared.items():
            try:
                st = (self.dir / rel).stat()
            except OSError:
                changed.append(rel)
                continue
            if st.st_size != size or st.st_mtime_ns != mtime or st.st_mode != mode:
                changed.append(rel)
        return changed

    def copy_to(self, dest):
        shared = set(json.loads(self.manifest_path.read_text()))
        src_top = self.dir
        for root, dirs, files in os.walk(src_top):
            rel_root = Path(root).relative_to(src_top)
            out_root = dest / rel_root
            out_root.mkdir(parents=True, exist_ok=True)
            shutil.copystat(root, out_root, follow_symlinks=False)
            for name in dirs + files:
                src = Path(root) / name
                out = out_root / name
                if src.is_symlink():
                    os.symlink(os.readlink(src), out)
                elif name in files:
                    rel = str(rel_root / name)
                    if rel in shared:
                        os.link(src, out)
                    else:
                        shutil.copy2(src, out)
            dirs[:] = [d for d in dirs if not (Path(root) / d).is_symlink()]

    def invalidate(self):
        fd = self._lock()
        try:
            self.manifest_path.unlink(missing_ok=True)
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
            os.close(fd)


# --------------------------------------------------------------------------
# The scenario

class Scenario:
    TOP = {"description", "personality", "personalities", "codepage", "update", "cwd", "files",
           "registry", "delete", "hold_open", "answers", "display", "second_copy", "restart",
           "timeout", "before_restart", "expect"}
    UPDATE = {"folder", "program", "libraries", "control", "control_name"}
    FILE = {"path", "readonly", "encoding"} | set(CONTENT_FIELDS)
    SECOND = {"at_box", "exit_within", "boxes"}
    # What the disk and the registry hold: checked after the run (and the
    # restart), and in before_restart between the two.
    STATE = {"files", "absent", "folders", "registry", "ini"}
    EXPECT = {"boxes", "exit_windows", "exit_code", "not_called"} | STATE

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
        if "personalities" in data:
            # A table: the same scenario, expectations included, under each of them.
            if "personality" in data:
                raise ScenarioError("give personality or personalities, not both")
            table = data["personalities"]
            if (not isinstance(table, list) or not table or len(set(table)) != len(table)
                    or not all(p in PERSONALITIES for p in table)):
                raise ScenarioError(f"personalities: a list of distinct names from {sorted(PERSONALITIES)}")
            self.personalities = list(table)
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
        self.libraries = update.get("libraries", {"Vtswap.dll": "real"})
        if not isinstance(self.libraries, dict):
            raise ScenarioError("update.libraries: an object {file name: \"real\" or \"fake\"}")
        for name, source in self.libraries.items():
            if source not in ("real", "fake"):
                raise ScenarioError(f"update.libraries.{name}: \"real\" or \"fake\", not {source!r}")
        self.control = update.get("control")
        if self.control is not None and not isinstance(self.control, (str, list)):
            raise ScenarioError("update.control: text, a list of lines, or null for no control file")
        self.control_name = update.get("control_name", "Vtrefresh.ini")
        self.cwd = data.get("cwd", self.folder)

        self.files = data.get("files", [])
        self.delete = data.get("delete", [])
        for i, entry in enumerate(self.files):
            check_keys(entry, self.FILE, f"files[{i}]")
            if "path" not in entry:
                raise ScenarioError(f"files[{i}]: path is required")

        self.registry = data.get("registry", [])
        for i, entry in enumerate(self.registry):
            check_keys(entry, {"text", "lines", "fixture"}, f"registry[{i}]")

        self.hold_open = []
        for i, entry in enumerate(data.get("hold_open", [])):
            if isinstance(entry, str):
                entry = {"path": entry}
            check_keys(entry, {"path", "share"}, f"hold_open[{i}]")
            share = entry.get("share", "")
            if "path" not in entry or not isinstance(share, str) or set(share) - set("rwd"):
                raise ScenarioError(f"hold_open[{i}]: a path, or {{\"path\", \"share\"}} with "
                                    "share made of r, w and d")
            self.hold_open.append({"path": entry["path"], "share": share})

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
        self.display = data.get("display", bool(self.answers) or self.second is not None)
        if (self.answers or self.second is not None) and not self.display:
            raise ScenarioError("answers and second_copy need \"display\": true")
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
        self.expected_exits = []
        for i, e in enumerate(expect.get("exit_windows", [])):
            check_keys(e, {"flags", "reason", "privilege"}, f"expect.exit_windows[{i}]")
            if e.get("privilege") is not None and not isinstance(e["privilege"], str):
                raise ScenarioError(f"expect.exit_windows[{i}].privilege: a privilege's name, or null for none")
            self.expected_exits.append({k: v if k == "privilege" else parse_int(v, f"expect.exit_windows[{i}].{k}")
                                        for k, v in e.items()})

    @staticmethod
    def _check_state(block, where):
        for i, entry in enumerate(block.get("files", [])):
            check_keys(entry, {"path", "readonly", "encoding"} | set(CONTENT_FIELDS), f"{where}.files[{i}]")
            if "path" not in entry:
                raise ScenarioError(f"{where}.files[{i}]: path is required")
        if not all(isinstance(p, str) for p in block.get("absent", [])):
            raise ScenarioError(f"{where}.absent: a list of paths")
        for i, entry in enumerate(block.get("folders", [])):
            check_keys(entry, {"path", "files"}, f"{where}.folders[{i}]")
            if ("path" not in entry or not isinstance(entry.get("files"), list)
                    or not all(isinstance(f, str) for f in entry["files"])):
                raise ScenarioError(f"{where}.folders[{i}]: a path and files, a list of names in it")
        for i, entry in enumerate(block.get("ini", [])):
            what = f"{where}.ini[{i}]"
            check_keys(entry, {"path", "section", "key", "value", "absent", "encoding"}, what)
            if "path" not in entry or "section" not in entry:
                raise ScenarioError(f"{what}: path and section are required")
            if "key" in entry and not entry.get("absent") and "value" not in entry:
                raise ScenarioError(f"{what}: give a value or \"absent\": true")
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


class Runner:
    def __init__(self, args, scenario, personality=None, work_dir=None):
        """One run of the scenario under one personality (by default its
        first), in work_dir (by default args.work_dir)."""
        self.args = args
        self.sc = scenario
        self.personality = scenario.personality if personality is None else personality
        self.work = Path(work_dir or args.work_dir).resolve()
        # Shared by every scenario, and by every personality of a table.
        self.cache_root = Path(args.work_dir).resolve().parent / "wine-prefix-cache"
        self.prefix = self.work / "prefix"
        self.logs = self.work / "logs"
        self.clock = Clock()
        self.failures = []
        self.bin_dir = Path(args.bin_dir)
        self.binaries = {
            "program": self.bin_dir / "Vtrefresh.exe",
            "real": self.bin_dir / "Vtswap.dll",
            "fake": Path(args.fake_dll),
        }
        for what, path in self.binaries.items():
            if not path.is_file():
                raise EnvironmentProblem(f"missing {what} binary {path}")
        self.loader = wine_loader_for(self.binaries["program"])
        self.redirect_system32 = False
        self.xvfb = None
        self.wine = None
        self.main_log = None
        self.second_log = None
        self.exit_code = None
        self.laid_out = {}          # host path -> the bytes the runner wrote there
        self.holders = []           # processes holding the scenario's hold_open files
        self.box_screenshots = bool(getattr(args, "box_screenshots", False))

    # ---- paths -----------------------------------------------------------

    def host_path(self, winpath):
        """Where a C: path lives in the prefix. Existing folders are matched
        without regard to case, as Windows does; a 32-bit program's System32
        is the prefix's SysWOW64."""
        m = re.match(r"^([A-Za-z]):(.*)$", winpath)
        if not m or m.group(1).upper() != "C":
            raise ScenarioError(f"{winpath!r}: paths must be on drive C:")
        parts = [p for p in re.split(r"[\\/]+", m.group(2)) if p]
        if (self.redirect_system32 and len(parts) >= 2 and parts[0].lower() == "windows"
                and parts[1].lower() == "system32"):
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

    def write_file(self, winpath, data, readonly=False):
        host = self.host_path(winpath)
        host.parent.mkdir(parents=True, exist_ok=True)
        if host.exists() or host.is_symlink():
            host.unlink()        # never write through a link into the cached prefix
        host.write_bytes(data)
        self.laid_out[str(host)] = data
        if readonly:
            host.chmod(host.stat().st_mode & ~0o222)

    # ---- phases ----------------------------------------------------------

    def prepare_work_dir(self):
        clear_work_dir(self.work)
        self.logs.mkdir(parents=True)

    def make_prefix(self):
        boot_loader = "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else self.loader
        self.cache = PrefixCache(self.cache_root, boot_loader)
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
        settings += ["[HKEY_CURRENT_USER\\Software\\Wine\\Debug]",
                     f'"RelayInclude"="{";".join(RELAY_FUNCTIONS + sc.not_called)}"', ""]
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
                         self.xvfb.display if self.xvfb else None)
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
        for i, entry in enumerate(sc.files):
            data = content_bytes(entry, f"files[{i}]", sc.codepage, self.binaries)
            self.write_file(entry["path"], data, readonly=bool(entry.get("readonly")))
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
        self.wine.run(["regedit", "/S"] + [f"C:\\e2e-registry\\{name}" for name, _ in reg_files],
                      timeout=60, what="regedit /S", log_name=log_name)
        complaints = (self.logs / log_name).read_text(errors="replace").strip()
        if complaints:
            raise ScenarioError(f"importing the registry fixtures: {complaints}")

    def run_program(self):
        sc = self.sc
        program = self.win_join(sc.folder, sc.program)
        cwd = self.host_path(sc.cwd)
        self.main_log = RelayLog(self.logs / "program.relay", sc.codepage, sc.not_called)
        proc = self.wine.spawn([program], "program", cwd=cwd)
        deadline = time.monotonic() + sc.timeout
        handled = {}          # id(box) -> state of the answer given to it
        used_windows = set()
        answer_index = 0
        second_done = sc.second is None
        try:
            while True:
                exited = proc.poll() is not None
                self.main_log.poll()
                if exited:
                    break
                for box in self.main_log.open_boxes() if sc.display else []:
                    state = handled.get(id(box))
                    if state is None:
                        number = self.main_log.boxes.index(box) + 1
                        self.note(f"box #{number} opened: {box.describe()}")
                        if not second_done and number == sc.second_at:
                            self.run_second_copy(program, cwd)
                            second_done = True
                        box.answer = self.answer_for(box, answer_index)
                        if box.answer is None:
                            self.failures.append(
                                f"box #{number} appeared but the scenario gives no answer for it: "
                                f"{box.describe()}")
                            raise GiveUp()
                        answer_index += 1
                        state = handled[id(box)] = {"window": None, "sent": 0, "at": 0.0}
                    self.answer_box(proc, box, state, used_windows)
                if time.monotonic() > deadline:
                    self.failures.append(f"the program did not end within {sc.timeout:.0f}s")
                    raise GiveUp()
                time.sleep(0.05)
        except GiveUp:
            self.screenshot("stuck")
        finally:
            if proc.poll() is None:
                stop_process(proc)
            self.exit_code = proc.returncode
            self.main_log.finish()
        self.note(f"program ended with exit code {self.exit_code}")
        if not self.main_log.started:
            self.failures.append("the program never started: "
                                 + loader_complaints(self.logs / "program.relay"))
        if not second_done:
            self.failures.append(f"the second copy was to start at box #{sc.second_at}, "
                                 f"but the program showed only {len(self.main_log.boxes)} box(es)")
        if answer_index < len(sc.answers):
            self.failures.append(f"answers not used: {sc.answers[answer_index:]}")
        # Wine carries out a restart the program asked for (ExitWindowsEx runs
        # wineboot) after the program has gone on; what it does belongs to the run.
        self.wait_for_wineboot()
        for i, box in enumerate(self.main_log.boxes):
            if box.answer is not None and box.retval is not None:
                expected_rv = ANSWERS[box.answer][1]
                if box.retval != expected_rv:
                    self.failures.append(
                        f"box #{i + 1} was answered {box.answer!r} but returned "
                        f"{signed32(box.retval)}, not {expected_rv}")
        self.clock.phase("run")

    def answer_for(self, box, index):
        """The answer to give the box that opens as the index-th to be answered;
        None when the scenario has none left."""
        return self.sc.answers[index] if index < len(self.sc.answers) else None

    def answer_box(self, proc, box, state, used_windows):
        """Finds the box's window and presses the answer's key; presses again
        when the box has not returned after a while."""
        now = time.monotonic()
        state.setdefault("since", now)
        if state["window"] is None:
            search = ["search", "--onlyvisible", "--pid", str(proc.pid)]
            # The program's visible window with the box's caption; any visible
            # window of the program if none matches within a second (a caption
            # X shows differently, e.g. one that is not ASCII).
            if box.caption is not None and now - state["since"] < 1.0:
                search += ["--name", "^" + re.escape(box.caption) + "$"]
            found = self.xdotool(search)
            candidates = [w for w in found.split() if w not in used_windows]
            if not candidates:
                return
            state["window"] = candidates[-1]
            used_windows.add(state["window"])
        if state["sent"] and now - state["at"] < 0.5:
            return
        if state["sent"] >= 20:
            return
        key = ANSWERS[box.answer][0]
        if self.box_screenshots and not state["sent"]:
            # Found by xdotool means mapped; give Wine a moment to paint it.
            time.sleep(0.5)
            number = self.main_log.boxes.index(box) + 1 if box in self.main_log.boxes else 0
            box.screenshot = self.screenshot(f"box-{number}")
        self.note(f"box {box.caption!r}: window {state['window']}, pressing {key} "
                  f"(try {state['sent'] + 1})")
        # The key goes to this box's window only, never to whatever has the
        # focus, so a press repeated after the box closed can't answer the next one.
        self.xdotool(["windowfocus", state["window"]])
        self.xdotool(["key", "--window", state["window"], key])
        state["sent"] += 1
        state["at"] = now

    def note(self, msg):
        """A line in logs/answers.log, timed from the start of the run."""
        with open(self.logs / "answers.log", "a") as f:
            f.write(f"{time.monotonic() - self.clock.start:7.2f}s {msg}\n")

    def xdotool(self, args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        try:
            out = subprocess.run(["xdotool"] + args, env=env, capture_output=True, text=True,
                                 timeout=10, stdin=subprocess.DEVNULL)
            return out.stdout
        except subprocess.TimeoutExpired:
            return ""

    def screenshot(self, name):
        """Saves the display as logs/NAME.png; returns its path, or None."""
        out = self.logs / f"{name}.png"
        if self.xvfb and self.xvfb.display and shutil.which("import"):
            try:
                subprocess.run(["import", "-window", "root", str(out)],
                               env=dict(os.environ, DISPLAY=self.xvfb.display), timeout=20,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass
        return out if out.is_file() else None

    def run_second_copy(self, program, cwd):
        sc = self.sc
        self.second_log = RelayLog(self.logs / "second.relay", sc.codepage)
        started = time.monotonic()
        proc = self.wine.spawn([program], "second", cwd=cwd)
        self.note("second copy started")
        while proc.poll() is None and time.monotonic() < started + sc.second_within:
            time.sleep(0.05)
        if proc.poll() is None:
            self.screenshot("second-copy")
            self.failures.append(f"the second copy did not end within {sc.second_within:g}s")
            stop_process(proc)
        else:
            self.note(f"second copy ended after {time.monotonic() - started:.2f}s "
                      f"with exit code {proc.returncode}")
        self.second_log.finish()
        if not self.second_log.started:
            self.failures.append("the second copy never started the program: "
                                 + loader_complaints(self.logs / "second.relay"))

    # ---- files held open -------------------------------------------------

    def hold_exe(self):
        exe = Path(getattr(self.args, "hold_exe", None) or Path(self.args.fake_dll).parent / "holdopen.exe")
        if not exe.is_file():
            raise EnvironmentProblem(f"this scenario holds files open and needs {exe} "
                                     "(built with the tests, next to fakeswap.dll)")
        return exe

    def start_holders(self):
        """Starts one holdopen.exe per file and waits until it has the file open
        (the program must never find it free)."""
        if not self.sc.hold_open:
            return
        exe = self.hold_exe()
        loader = wine_loader_for(exe)
        for i, entry in enumerate(self.sc.hold_open):
            args = [str(exe)] + (["-share", entry["share"]] if entry["share"] else []) + [entry["path"]]
            out_path = self.logs / f"holdopen{i}.out"
            with open(out_path, "wb") as out:
                proc = subprocess.Popen([loader] + args, env=self.wine.env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=subprocess.STDOUT)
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
        self.clock.phase("hold")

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
        if not self.sc.restart:
            return
        # A restart ends every program first, and with them their open files.
        self.stop_holders()
        code = self.wine.run(["wineboot", "-r"], timeout=120, what="wineboot -r",
                             log_name="wineboot-restart.log")
        if code != 0:
            self.failures.append(f"wineboot -r (the restart) ended with {code}")
        self.clock.phase("restart")

    # ---- checks ----------------------------------------------------------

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
        it, subfolders included, without regard to case); those of them that the
        runner laid out and the block's files and ini don't name still hold what
        was laid out."""
        named = {str(self.host_path(e["path"])) for e in block.get("files", []) + block.get("ini", [])}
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
            wanted = {name.replace("/", "\\").lower(): name for name in entry["files"]}
            missing = sorted(wanted[k] for k in wanted if k not in seen)
            extra = sorted(seen[k][0] for k in seen if k not in wanted)
            if missing or extra:
                self.failures.append(
                    f"{when}folder {entry['path']} holds {sorted(v[0] for v in seen.values())}:"
                    + (f" missing {missing}" if missing else "")
                    + (f" not expected {extra}" if extra else ""))
            for key, (rel, host) in sorted(seen.items()):
                laid = self.laid_out.get(str(host))
                if key in wanted and str(host) not in named and laid is not None \
                        and host.read_bytes() != laid:
                    self.failures.append(
                        f"{when}file {rel} in {entry['path']} changed, but only the files named "
                        "under files or ini may change:\n"
                        + bytes_diff(laid, host.read_bytes(), self.sc.codepage))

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
        self.wine.run(["regedit", "/E", f"C:\\{name}", key], timeout=60, what="regedit /E",
                      log_name=f"regedit-{name}.log")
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
        self.clock.phase("checks")

    def check_not_called(self):
        for name in self.sc.not_called:
            func = name.rpartition(".")[2]
            calls = [args for f, args in self.main_log.watched_calls if f == func]
            if calls:
                self.failures.append(f"{func} was called {len(calls)} time(s) but must not be; "
                                     f"the first: {func}({calls[0]})")

    def check_state(self, block, when=""):
        self.check_files(block, when)
        self.check_folders(block, when)
        self.check_ini(block, when)
        self.check_registry(block, when)

    def check_before_restart(self):
        if self.sc.before_restart is not None:
            self.check_state(self.sc.before_restart, "before the restart: ")
            self.clock.phase("checks before the restart")

    def check_exits_of_second(self):
        if self.second_log.exits:
            self.failures.append("the second copy called " +
                                 "; ".join(e.describe() for e in self.second_log.exits))

    # ---- the whole run ---------------------------------------------------

    def run(self):
        self.prepare_work_dir()
        try:
            self.make_prefix()
            self.lay_out()
            self.start_holders()
            self.run_program()
            self.check_before_restart()
            self.do_restart()
            self.check()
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
            self.clock.phase("cleanup")
        return not self.failures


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
        """The whole registry as regedit exports it, through the running server
        (the .reg files of the prefix are only written when the server saves)."""
        name = f"vtcheck-registry{n}.reg"
        out = self.prefix / "drive_c" / name
        self.wine.run(["regedit", "/E", f"C:\\{name}"], timeout=120, what="regedit /E",
                      log_name=f"regedit-{name}.log")
        if not out.is_file():
            raise EnvironmentProblem(f"regedit /E wrote no export of the registry (see logs/regedit-{name}.log)")
        data = out.read_bytes()
        out.unlink()
        text = data[2:].decode("utf-16-le") if data.startswith(b"\xff\xfe") else data.decode("latin-1")
        return re.sub(r"\\\r?\n\s*", "", text).splitlines()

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
        env = dict(self.wine.env, WINEDEBUG="-all")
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
        files0, reg0 = self.drive_c_state(), self.registry_state(0)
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
                named |= {self.canonical(f[k]) for k in ("target", "staging") if f.get(k)}
                if f.get("mechanism") == "wininit-rename":
                    # The restart carries Wininit.ini out and keeps it as Wininit.bak.
                    named |= {self.canonical("C:\\windows\\wininit." + ext) for ext in ("ini", "bak")}
                if result == 1 and v["result"] == 1 and f.get("target"):
                    self.check_landed(section, f)
        if v["control"].get("letter") and v["machine"]["product"].get("aboutFile"):
            named.add(self.canonical(v["machine"]["product"]["aboutFile"]))   # the build version's mark
        after = self.drive_c_state()
        for key in sorted(set(self.files_before) | set(after)):
            a, b = self.files_before.get(key), after.get(key)
            if a != b and key not in named:
                what = "added" if a is None else "removed" if b is None else "changed"
                self.failures.append(f"the run {what} {(a or b)[0]}, which no file of a section that "
                                     "Vtcheck says applies names (as target or staging)")

    def canonical(self, winpath):
        """A Windows path as drive_c_state keys it (folders matched without case)."""
        try:
            host = self.host_path(winpath)
        except ScenarioError:
            return winpath.lower()   # not on drive C: names nothing there
        rel = str(host.relative_to(self.prefix / "drive_c")).replace("/", "\\")
        return "c:\\" + rel.lower()

    def check_landed(self, section, f):
        where = f"[{section['section']}] {f['item']!r}"
        source = self.host_path(f["source"])
        if not source.is_file():
            self.failures.append(f"{where}: Vtcheck's source {f['source']} is not there")
            return
        if f["mechanism"] in AT_RESTART and not self.sc.restart:
            path, when = f["staging"], "until the restart, staged"
        else:
            path, when = f["target"], "after the run" + (" and the restart" if self.sc.restart else "")
        host = self.host_path(path)
        if not host.is_file():
            self.failures.append(f"{where}: Vtcheck said it goes to {path} ({f['mechanism']}), "
                                 f"but {when} there is no such file")
        elif host.read_bytes() != source.read_bytes():
            self.failures.append(f"{where}: Vtcheck said {path} gets {f['source']} ({f['mechanism']}), "
                                 f"but {when} it differs:\n"
                                 + bytes_diff(source.read_bytes(), host.read_bytes(), self.sc.codepage))


def sample_scenario():
    """The demo's scenario (examples/), under a table of personalities."""
    import demo
    data = demo.sample_scenario(None)
    del data["personality"]
    data["personalities"] = ["winxp", "win98"]
    return Scenario(HERE / "sample.json", data)


def clear_work_dir(work):
    """Removes a work dir (or a table's, with one per personality in it), ending
    first what a run that was killed outright left running there."""
    if not work.exists():
        return
    for run in [work] + [d for d in work.iterdir() if d.is_dir() and not d.is_symlink()]:
        try:
            pid = int((run / "xvfb.pid").read_text())
            if "Xvfb" in Path(f"/proc/{pid}/cmdline").read_text(errors="replace"):
                os.kill(pid, signal.SIGKILL)
        except (OSError, ValueError):
            pass
        if (run / "prefix" / "system.reg").exists():
            for server in ("/usr/lib/wine/wineserver", "/usr/lib/wine/wineserver64"):
                if os.access(server, os.X_OK):
                    subprocess.run([server, "-k"], env=wine_env(run / "prefix"), timeout=30,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(work)


def full_key(key):
    root, _, rest = key.partition("\\")
    root = ROOT_KEYS.get(root.upper(), root.upper())
    return root + ("\\" + rest if rest else "")


def read_ini(path, encoding):
    """Sections -> keys -> values, matched without case and trimmed the way
    GetPrivateProfileString reads them; the first of duplicate keys wins."""
    sections = {}
    current = None
    for raw in path.read_bytes().decode(encoding, errors="replace").splitlines():
        line = raw.strip()
        if line.startswith("["):
            end = line.find("]")
            name = line[1:end if end >= 0 else len(line)].strip().lower()
            current = sections.setdefault(name, {})
        elif current is not None and "=" in line and not line.startswith(";"):
            k, _, v = line.partition("=")
            v = v.strip()
            if len(v) >= 2 and v[0] == v[-1] and v[0] in "\"'":
                v = v[1:-1]
            current.setdefault(k.strip().lower(), v)
    return sections


def parse_reg_export(data):
    """Parses regedit's export: {key (lower case): {value name (lower): (type, value)}}."""
    if data.startswith(b"\xff\xfe"):
        text = data[2:].decode("utf-16-le")
    else:
        text = data.decode("latin-1")
    # Join continuation lines ("hex:01,02,\" + newline + "  03").
    text = re.sub(r"\\\r?\n\s*", "", text)
    sections = {}
    current = None
    for line in text.splitlines():
        if line.startswith("[") and line.rstrip().endswith("]"):
            current = sections.setdefault(line.strip()[1:-1].lower(), {})
            continue
        if current is None or not line or line[0] not in '"@':
            continue
        if line[0] == "@":
            name, rest = "", line[1:]
        else:
            m = re.match(r'"((?:[^"\\]|\\.)*)"(.*)$', line)
            if not m:
                continue
            name, rest = re.sub(r"\\(.)", r"\1", m.group(1)), m.group(2)
        if not rest.startswith("="):
            continue
        current[name.lower()] = reg_value(rest[1:])
    return sections


def reg_value(text):
    if text.startswith('"'):
        return "REG_SZ", re.sub(r"\\(.)", r"\1", text[1:-1] if text.endswith('"') else text[1:])
    if text.startswith("dword:"):
        return "REG_DWORD", int(text[6:], 16)
    m = re.match(r"hex(?:\(([0-9a-fA-F]+)\))?:(.*)$", text)
    if m:
        kind = int(m.group(1), 16) if m.group(1) else 3
        raw = bytes(int(b, 16) for b in m.group(2).split(",") if b.strip())
        if kind == 2:
            return "REG_EXPAND_SZ", raw.decode("utf-16-le").rstrip("\0")
        if kind == 7:
            return "REG_MULTI_SZ", [s for s in raw.decode("utf-16-le").split("\0") if s]
        if kind == 4 and len(raw) == 4:
            return "REG_DWORD", int.from_bytes(raw, "little")
        if kind == 1:
            return "REG_SZ", raw.decode("utf-16-le").rstrip("\0")
        return ("REG_BINARY" if kind == 3 else f"REG_TYPE_{kind}"), raw.hex()
    return "REG_UNKNOWN", text


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder holding Vtrefresh.exe and Vtswap.dll")
    parser.add_argument("--fake-dll", required=True, help="the test library fakeswap.dll")
    parser.add_argument("--work-dir", required=True, help="scratch folder for this scenario (emptied first)")
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--scenario", help="the scenario's JSON file")
    which.add_argument("--sample", action="store_true",
                       help="the sample update on the sample product (examples/), under Windows XP "
                            "and 98, every box answered; with --vtcheck")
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

    # ctest ends a test that runs too long with SIGTERM on some systems: clean up then too.
    def on_term(_signum, _frame):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, on_term)

    try:
        if args.sample:
            scenario = sample_scenario()
        else:
            scenario = Scenario(args.scenario)
        chosen = scenario.personalities
        if args.personality is not None:
            if args.personality not in chosen:
                raise ScenarioError(f"--personality {args.personality}: the scenario runs under {chosen}")
            chosen = [args.personality]
        table = len(scenario.personalities) > 1
        if table:
            clear_work_dir(Path(args.work_dir).resolve())
        if scenario.data.get("description"):
            log(f"{scenario.name}: {scenario.data['description']}")
        failed = False
        for personality in chosen:
            label = f"{scenario.name}[{personality}]" if table else scenario.name
            work = Path(args.work_dir) / personality if table else None
            if args.vtcheck:
                runner = VtcheckRunner(args, scenario, personality, work, auto_answer=args.sample)
            else:
                runner = Runner(args, scenario, personality, work)
            passed = runner.run()
            if args.keep:
                log(f"prefix kept: WINEPREFIX={runner.prefix} {runner.loader} ...  (logs in {runner.logs})")
            if passed:
                log(f"PASS {label} in {runner.clock.summary()}")
                continue
            failed = True
            log(f"FAIL {label} in {runner.clock.summary()}")
            for failure in runner.failures:
                log("- " + failure)
            log(f"logs (relay traces, screenshots): {runner.logs}")
    except ScenarioError as e:
        log(f"ERROR in scenario {args.scenario or 'sample'}: {e}")
        return 2
    except EnvironmentProblem as e:
        log(f"ERROR: {e}")
        return 2
    except KeyboardInterrupt:
        log("interrupted")
        return 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
