"""The one rule for a prefix's Wine server (scripts/wine-server), held against
a folder of stand-ins for Wine's programs: it needs no 32-bit code to run."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import support  # noqa: F401  (puts the runner on the path)
from e2elib.common import WINE_SERVER_SCRIPT


def hive(kind):
    """The head of a system.reg as Wine writes it, recording kind."""
    return ("WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
            f"#arch={kind}\n\n[Software] 1700000000\n")


class WineServerRule(unittest.TestCase):
    """A 32-bit prefix gets wineserver32, a 64-bit one wineserver64, whatever the
    plain `wineserver` (a script that prefers the 64-bit server) would pick."""

    # (what, servers installed, argument: a kind or a prefix's hive, the kind
    # given for a prefix not booted, the server printed or None for a refusal)
    CASES = [
        ("a 32-bit prefix to make", ["wineserver", "wineserver32", "wineserver64"], "win32", None, "wineserver32"),
        ("a 64-bit prefix to make", ["wineserver", "wineserver32", "wineserver64"], "win64", None, "wineserver64"),
        ("a booted 32-bit prefix, whatever kind is given", ["wineserver32", "wineserver64"],
         hive("win32"), "win64", "wineserver32"),
        ("a booted 64-bit prefix", ["wineserver32", "wineserver64"], hive("win64"), "win32", "wineserver64"),
        ("a hive written with CR LF", ["wineserver32", "wineserver64"],
         hive("win32").replace("\n", "\r\n"), None, "wineserver32"),
        ("a prefix not booted yet takes the kind given", ["wineserver32", "wineserver64"], "", "win32",
         "wineserver32"),
        ("a prefix not booted, no kind given", ["wineserver32", "wineserver64"], "", None, None),
        ("a Wine with one server under the plain name", ["wineserver"], "win32", None, "wineserver"),
        ("no server at all", [], "win64", None, None),
    ]

    def test_each_kind_of_prefix_gets_its_own_server(self):
        for what, installed, arg, kind, expected in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                wine_dir = Path(tmp) / "wine"
                wine_dir.mkdir()
                for name in installed:
                    (wine_dir / name).write_text("#!/bin/sh\n")
                    (wine_dir / name).chmod(0o755)
                if arg in ("win32", "win64"):
                    target = arg
                else:
                    prefix = Path(tmp) / "prefix"
                    prefix.mkdir()
                    if arg:
                        (prefix / "system.reg").write_text(arg, newline="")
                    target = str(prefix)
                done = subprocess.run([str(WINE_SERVER_SCRIPT), target] + ([kind] if kind else []),
                                      env=dict(os.environ, VT_WINE_DIR=str(wine_dir)),
                                      capture_output=True, text=True, timeout=30)
                if expected is None:
                    self.assertNotEqual(done.returncode, 0, done.stdout)
                    self.assertTrue(done.stderr.strip(), "a refusal says why")
                else:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stdout.strip(), str(wine_dir / expected))


if __name__ == "__main__":
    unittest.main()
