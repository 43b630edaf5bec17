"""Wine's relay trace, read while the program runs: the message boxes it
shows, its ExitWindowsEx calls and the privilege it enabled before them, and
the calls of functions a scenario says it must never make."""

import json
import re
from pathlib import Path

from .common import signed32, style_text

# Functions whose calls are recorded. Calls made by user32 itself are left out
# by Wine's default RelayFromExclude, so a MessageBoxA that Wine forwards to
# MessageBoxExA is seen once.
RELAY_FUNCTIONS = [
    "user32.MessageBoxA", "user32.MessageBoxW",
    "user32.MessageBoxExA", "user32.MessageBoxExW",
    "user32.ExitWindowsEx",
    # The whole exit code: Wine hands only its low byte to the host's waiting parent.
    "kernel32.ExitProcess",
    "advapi32.LookupPrivilegeValueA", "advapi32.LookupPrivilegeValueW",
    "advapi32.AdjustTokenPrivileges", "kernelbase.AdjustTokenPrivileges",
]
# Followed when a scenario watches the progress window: its making, its end,
# and whether that end came from a message dispatched to it (a user's key)
# rather than from the run.
WINDOW_FUNCTIONS = ["user32.CreateDialogIndirectParamA", "user32.DestroyWindow", "user32.DispatchMessageA"]
BOX_FUNCTIONS = {"MessageBoxA", "MessageBoxW", "MessageBoxExA", "MessageBoxExW"}
PRIVILEGE_FUNCTIONS = {"LookupPrivilegeValueA", "LookupPrivilegeValueW", "AdjustTokenPrivileges"}


# --------------------------------------------------------------------------
# Wine's relay trace

RELAY_CALL = re.compile(r"^(?:[0-9a-f]+:)*?([0-9a-f]+):Call ([\w.]+)\.(\w+)\((.*)\) ret=[0-9a-f]+\s*$")
RELAY_RET = re.compile(r"^(?:[0-9a-f]+:)*?([0-9a-f]+):Ret  ([\w.]+)\.(\w+)\(\) retval=([0-9a-f]+) ret=[0-9a-f]+\s*$")


# A line's process, where the trace names it (WINEDEBUG=+pid): "0124:0128:Call ...".
RELAY_PID = re.compile(r"^([0-9a-f]{4,8}):[0-9a-f]{4,8}:")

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
        self.pressed = 0        # how often the runner pressed its key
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


class Dialog:
    """A window made by CreateDialogIndirectParamA, and each DestroyWindow of it."""

    def __init__(self, tid, boxes_before):
        self.tid = tid
        self.boxes_before = boxes_before
        self.retval = None     # the window's handle
        self.destroyed = []    # per DestroyWindow: (inside a dispatched message, boxes called before it)


class RelayLog:
    """Follows a process's relay trace (its stderr) while it runs."""

    def __init__(self, path, codepage, watched=()):
        self.path = Path(path)
        self.codepage = codepage
        self.watched = {name.rpartition(".")[2] for name in watched}
        self.watched_calls = []   # (function, argument text) of the watched functions, in order
        self.pos = 0
        self.partial = b""
        self.pid = None        # the program's process, as the trace names it
        self.started = False   # the program's main thread ran
        self.boxes = []
        self.exits = []
        self.exit_process = None   # the code the program passed to ExitProcess
        self._open = []   # calls waiting for their Ret: (tid, func, record)
        # Per thread: the privilege last looked up, and the one last enabled
        # (looked up, then AdjustTokenPrivileges succeeded without disabling all).
        self._looked_up = {}
        self._enabled = {}
        self.dialogs = []
        self._dispatching = {}   # per thread: DispatchMessageA calls not yet returned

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
        # Only the program's own process, the first to write: a process it
        # starts inherits the trace, and its calls (an ExitProcess of its own)
        # are not the program's.
        m = RELAY_PID.match(line)
        if m:
            if self.pid is None:
                self.pid = m.group(1)
            elif m.group(1) != self.pid:
                return
        if not self.started and RELAY_START.match(line):
            self.started = True
            return
        m = RELAY_CALL.match(line)
        if m:
            tid, _module, func, argtext = m.groups()
            if func in BOX_FUNCTIONS:
                record = Box(func, tid, parse_relay_args(argtext, self.codepage))
                self.boxes.append(record)
            elif func == "ExitProcess":
                args = parse_relay_args(argtext, self.codepage)
                if args and args[0].number is not None:
                    self.exit_process = args[0].number
                return  # it never returns
            elif func == "ExitWindowsEx":
                record = ExitCall(tid, parse_relay_args(argtext, self.codepage), self._enabled.get(tid))
                self.exits.append(record)
            elif func in PRIVILEGE_FUNCTIONS:
                record = PrivilegeCall(func, parse_relay_args(argtext, self.codepage))
            elif func == "CreateDialogIndirectParamA":
                record = Dialog(tid, len(self.boxes))
                self.dialogs.append(record)
            elif func == "DispatchMessageA":
                self._dispatching[tid] = self._dispatching.get(tid, 0) + 1
                record = None
            elif func == "DestroyWindow":
                args = parse_relay_args(argtext, self.codepage)
                window = args[0].number if args else None
                for dialog in self.dialogs:
                    if dialog.retval is not None and window is not None and \
                            dialog.retval & 0xFFFFFFFF == window & 0xFFFFFFFF:
                        dialog.destroyed.append((self._dispatching.get(tid, 0) > 0, len(self.boxes)))
                return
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
                    if func == "DispatchMessageA":
                        self._dispatching[tid] -= 1
                        break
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
