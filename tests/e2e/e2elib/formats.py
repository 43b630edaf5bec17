"""The file formats a scenario writes and reads back: file contents as the
scenario gives them, INI files as the profile functions read them, and
regedit's export of the registry."""

import difflib
import hashlib
import re
from pathlib import Path

from .common import FIXTURES, ScenarioError

ROOT_KEYS = {
    "HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER",
    "HKCR": "HKEY_CLASSES_ROOT", "HKU": "HKEY_USERS", "HKCC": "HKEY_CURRENT_CONFIG",
}


# --------------------------------------------------------------------------
# File contents as scenarios write them

CONTENT_FIELDS = ("text", "lines", "hex", "fixture", "copy_of")


def content_bytes(entry, what, codepage, binaries):
    """The bytes an entry's content field names, "repeat" times over (default
    once: a large file without a large scenario). Exactly one of
    text (written as is), lines (joined with CRLF, CRLF after the last),
    hex, fixture (a file under tests/e2e/fixtures) or copy_of
    ("program", "real", "fake": one of the binaries under test)."""
    repeat = entry.get("repeat", 1)
    if not isinstance(repeat, int) or isinstance(repeat, bool) or repeat < 1:
        raise ScenarioError(f"{what}: repeat must be a positive number")
    return _content_once(entry, what, codepage, binaries) * repeat


def _content_once(entry, what, codepage, binaries):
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
            # Each text ends in a zero, and the list in one more. An empty text
            # inside the list counts (a pending delete names no target).
            text = raw.decode("utf-16-le")
            if text.endswith("\0\0"):
                text = text[:-1]
            if text.endswith("\0"):
                text = text[:-1]
            return "REG_MULTI_SZ", text.split("\0") if text else []
        if kind == 4 and len(raw) == 4:
            return "REG_DWORD", int.from_bytes(raw, "little")
        if kind == 1:
            return "REG_SZ", raw.decode("utf-16-le").rstrip("\0")
        return ("REG_BINARY" if kind == 3 else f"REG_TYPE_{kind}"), raw.hex()
    return "REG_UNKNOWN", text
