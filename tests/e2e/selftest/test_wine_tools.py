"""Wine's own tools: one more try, then the machine is blamed."""

import tempfile
import unittest
from pathlib import Path

import support  # noqa: F401  (puts the runner on the path)
from e2elib.common import EnvironmentProblem
from e2elib.wine import WINE_START_CLASH, Wine, wine_start_clashes


class WineTools(unittest.TestCase):
    """Wine's own tools get one more try; what fails twice is the machine's problem."""

    # A stand-in for Wine's loader: it fails (as told, per call, from a list in
    # a file) and counts its calls.
    LOADER = """#!/bin/sh
n=$(cat "$0.calls" 2>/dev/null || echo 0); echo $((n + 1)) > "$0.calls"
eval "$(sed -n "$((n + 1))p" "$0.plan")"
"""

    # (what, how each call ends, calls made, None or what the error says)
    CASES = [
        ("works at once", ["exit 0"], 1, None),
        ("crashes once", ["echo 'wine: Unhandled page fault on read access to 00000000'; exit 0", "exit 0"], 2, None),
        ("fails once", ["exit 5", "exit 0"], 2, None),
        ("says something once", ["echo 'regedit: cannot open'", "exit 0"], 2, None),
        ("crashes twice", ["echo 'wine: Unhandled page fault'; exit 5"] * 2, 2,
         "regedit /S failed twice, a problem of Wine on this machine, not of the scenario: it crashed"),
        ("fails, then says something", ["exit 3", "echo 'regedit: cannot open'"], 2,
         "exit code 3 (logs/t.log); then it said: regedit: cannot open (logs/t.retry.log)"),
    ]

    def test_one_retry_then_the_machine_is_blamed(self):
        for what, plan, calls, error in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                loader = Path(tmp) / "loader"
                loader.write_text(self.LOADER)
                loader.chmod(0o755)
                Path(str(loader) + ".plan").write_text("\n".join(plan) + "\n")
                wine = Wine(str(loader), Path(tmp) / "prefix", Path(tmp))
                notes = []
                said = lambda _code, out: f"it said: {out.strip()}" if out.strip() else None  # noqa: E731
                if error is None:
                    wine.tool(["regedit", "/S"], 10, "regedit /S", "t.log", failed=said, note=notes.append)
                else:
                    with self.assertRaises(EnvironmentProblem) as caught:
                        wine.tool(["regedit", "/S"], 10, "regedit /S", "t.log", failed=said, note=notes.append)
                    self.assertIn(error, str(caught.exception))
                self.assertEqual(int(Path(str(loader) + ".calls").read_text()), calls)
                self.assertEqual(len(notes), calls - 1)


class StartClashes(unittest.TestCase):
    """A run's logs that show Wine could not start a process: the run is the
    machine's failure, not the scenario's."""

    def test_found_in_traces_and_error_logs_only(self):
        with tempfile.TemporaryDirectory() as tmp:
            logs = Path(tmp)
            (logs / "program.relay").write_text(
                "0134:0138:Call user32.ExitWindowsEx(00000002,00000000) ret=140004b81\n"
                f"err:virtual:virtual_alloc_first_teb wine: {WINE_START_CLASH}: c0000018\n")
            (logs / "detect-before.err").write_text("")
            (logs / "answers.log").write_text("   1.67s box #2 opened\n")
            (logs / "stuck.png").write_bytes(WINE_START_CLASH.encode())
            self.assertEqual(wine_start_clashes(logs), ["program.relay"])
            (logs / "program.relay").write_text("0134:0138:Ret  user32.ExitWindowsEx() retval=1\n")
            self.assertEqual(wine_start_clashes(logs), [])


if __name__ == "__main__":
    unittest.main()
