"""What every part of the end-to-end runner shares: where things are, the
three ways a run ends early, a log line, and a few small value helpers."""

import time
from pathlib import Path

E2E_DIR = Path(__file__).resolve().parent.parent
REPO = E2E_DIR.parent.parent
FIXTURES = E2E_DIR / "fixtures"
WINE_LOADER_SCRIPT = REPO / "scripts" / "wine-loader"
WINE_SERVER_SCRIPT = REPO / "scripts" / "wine-server"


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
