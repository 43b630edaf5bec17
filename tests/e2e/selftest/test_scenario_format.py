"""The scenario format: what is refused, tables of personalities and their rows, folders of copies."""

import io
import json
import tempfile
import unittest
import unittest.mock
from pathlib import Path

import support  # noqa: F401  (puts the runner on the path)
import run_scenario
from e2elib.common import Clock, EnvironmentProblem, ScenarioError
from e2elib.scenario import Scenario
from e2elib.vtcheck import VtcheckRunner


class ScenarioFormat(unittest.TestCase):
    BASE = {"restart": True, "expect": {"boxes": []}}
    CONTROL = {"control": ["[Control]", "Title=T", "[1]", "Method=path", "File=a.dll", "[2]", "Method=path"]}
    GENERATE = {"folder": "Big", "files": 4, "size": 100, "section": ["Method=path", "path=%APPDIR%"]}
    EARLIER = {"folder": "C:\\A", "control": []}

    # (fields added to BASE, what the error names)
    MALFORMED = [
        ({"personality": "winxp", "personalities": ["win98"]}, "not both"),
        ({"personalities": []}, "personalities"),
        ({"personalities": ["winxp", "winxp"]}, "personalities"),
        ({"personalities": ["win3.1"]}, "personalities"),
        ({"personalities": [{"personality": "win98"}, "win98"]}, "personalities[1]"),
        ({"personalities": [{"name": "win98"}]}, "personalities[0]: unknown field"),
        ({"personalities": ["winxp", {"personality": "win98", "expect": {"folders": [{"path": "C:\\a"}]}}]},
         "under win98: expect.folders[0]"),
        ({"personalities": [{"personality": "win98", "expect": {"boxs": []}}]}, "unknown field"),
        ({"hold_open": [{"path": "C:\\a", "share": "x"}]}, "hold_open[0]"),
        ({"hold_open": [{"share": "r"}]}, "hold_open[0]"),
        ({"restart": False, "before_restart": {}}, "before_restart needs"),
        ({"before_restart": {"boxes": []}}, "before_restart: unknown field"),
        ({"before_restart": {"folders": [{"path": "C:\\a"}]}}, "before_restart.folders[0]"),
        ({"expect": {"boxes": [], "folders": [{"path": "C:\\a", "files": "a.dll"}]}}, "expect.folders[0]"),
        ({"expect": {"boxes": [], "exit_windows": [{"privilege": 1}]}}, "privilege"),
        ({"expect": {"boxes": [], "not_called": ["MoveFileExA("]}}, "not_called"),
        ({"expect": {"boxes": [], "folders": [{"path": "C:\\a"}]}}, "expect.folders[0]"),
        ({"generate": dict(GENERATE)}, "give update.control"),
        ({"update": CONTROL, "generate": dict(GENERATE, folder="Big\\Sub")}, "generate.folder"),
        ({"update": CONTROL, "generate": dict(GENERATE, files=0)}, "generate.files"),
        ({"update": CONTROL, "generate": dict(GENERATE, sections=5)}, "no more sections than files"),
        ({"update": CONTROL, "generate": dict(GENERATE, section="Method=path")}, "generate.section"),
        ({"update": CONTROL, "generate": dict(GENERATE, files=400, sections=2)}, "at most 2047"),
        ({"update": CONTROL, "generate": dict(GENERATE, size=1 << 20, name="x")}, "unknown field"),
        ({"progress_window": {}}, "progress_window.caption"),
        ({"holds": [{"call": "CopyFileA"}]}, "give seconds (how long to hold), press"),
        ({"holds": [{"call": "CopyFileA", "open": {"path": "C:\\a", "share": "x"}}]}, "holds[0].open"),
        ({"holds": [{"call": "CopyFileA", "seconds": 1, "press": ["Return"]}]}, "one of them"),
        ({"holds": [{"call": "kernel32.CopyFileA", "seconds": 1}]}, "holds[0].call: the bare name"),
        ({"holds": [{"call": "CopyFileA", "nth": 0, "seconds": 1}]}, "holds[0].nth"),
        ({"holds": [{"call": "CopyFileA", "seconds": 60}]}, "holds[0].seconds"),
        ({"holds": [{"call": "CopyFileA", "press": []}]}, "holds[0].press"),
        ({"holds": [{"call": "CopyFileA", "press": ["Return"]}]}, "need progress_window"),
        ({"progress_window": {"caption": "T"}, "display": False}, "need \"display\": true"),
        ({"earlier_runs": [{"folder": "C:\\Update\\", "control": []}]}, "earlier_runs[0].folder"),
        ({"earlier_runs": [{"folder": "C:\\A"}]}, "earlier_runs[0].control"),
        ({"earlier_runs": [{"folder": "C:\\A", "control": [], "answers": ["maybe"]}]},
         "earlier_runs[0].answers"),
        ({"earlier_runs": [{"folder": "C:\\A", "control": [], "boxes": [{"text": "x"}]}]},
         "earlier_runs[0].boxes[0]"),
        ({"earlier_runs": [{"folder": "C:\\A", "control": [], "answers": ["no"]}], "display": False},
         "need \"display\": true"),
        ({"earlier_runs": [dict(EARLIER, arguments="/undo")]}, "earlier_runs[0].arguments"),
        ({"earlier_runs": [dict(EARLIER, exit_code="0")]}, "earlier_runs[0].exit_code"),
        ({"earlier_runs": [dict(EARLIER, not_called=["CreateHardLinkA("])]}, "earlier_runs[0].not_called"),
        ({"earlier_runs": [dict(EARLIER, restart_after=1)]}, "earlier_runs[0].restart_after"),
        ({"earlier_runs": [dict(EARLIER, leaves={"boxes": []})]}, "earlier_runs[0].leaves: unknown field"),
        ({"earlier_runs": [dict(EARLIER, leaves={"folders": [{"path": "C:\\a"}]})]},
         "earlier_runs[0].leaves.folders[0]"),
        ({"earlier_runs": [dict(EARLIER, then_write=[{"text": "x"}])]}, "then_write[0]: path is required"),
        ({"earlier_runs": [dict(EARLIER, then_write=[{"path": "C:\\a", "txt": "x"}])]},
         "then_write[0]: unknown field"),
        ({"earlier_runs": [dict(EARLIER, then_fill=[{"drive": "D"}])]}, "then_fill[0]: a drive of the scenario's"),
        ({"drives": [{"letter": "D", "kib": 64}], "earlier_runs": [dict(EARLIER, then_fill=[{"drive": "D", "free_kib": -1}])]},
         "then_fill[0]"),
        ({"earlier_runs": [dict(EARLIER, then_hold_open=[{"path": "C:\\a", "share": "x"}])]},
         "then_hold_open[0]"),
        ({"detect": {"after": 2}}, "detect: exit codes"),
        ({"restart": False, "detect": {"before_restart": 0}}, "detect.before_restart needs"),
        ({"undo_check": {"exit_code": 3}}, "undo_check.exit_code"),
        ({"earlier_runs": [dict(EARLIER, stop_after=0)]}, "stop_after"),
        ({"undo_check": {"exit_code": 0, "says": 1}}, "undo_check.says"),
        ({"undo_check": {"exit_code": 0, "said": "x"}}, "undo_check"),
    ]

    def test_malformed_is_refused(self):
        for extra, said in self.MALFORMED:
            with self.subTest(extra=extra):
                with self.assertRaises(ScenarioError) as caught:
                    Scenario("x.json", dict(self.BASE, **extra))
                self.assertIn(said, str(caught.exception))

    def test_generated_files_and_their_sections(self):
        sc = Scenario("x.json", dict(self.BASE, update=self.CONTROL,
                                     generate=dict(self.GENERATE, files=5, sections=2, installed="C:\\P")))
        # Numbered on from the highest numbered section; the files spread evenly.
        self.assertEqual(sc.control[7:], [
            "[3]", "Method=path", "path=%APPDIR%", "File=Big\\Big0001.dat, Big\\Big0002.dat, Big\\Big0003.dat",
            "[4]", "Method=path", "path=%APPDIR%", "File=Big\\Big0004.dat, Big\\Big0005.dat"])
        files = dict(sc.generated.files())
        self.assertEqual(sorted(files), ["C:\\P\\Big0001.dat", "C:\\P\\Big0002.dat", "C:\\P\\Big0003.dat",
                                         "C:\\P\\Big0004.dat", "C:\\P\\Big0005.dat"]
                         + [f"C:\\Update\\Big\\Big000{n}.dat" for n in range(1, 6)])
        update = [files[f"C:\\Update\\Big\\Big000{n}.dat"] for n in range(1, 6)]
        self.assertEqual({len(data) for data in update}, {100})
        self.assertEqual(len(set(update)), 5, "each file has bytes of its own")
        self.assertNotIn(files["C:\\P\\Big0001.dat"], update)
        # As many names as a File= value holds, no more.
        sc = Scenario("x.json", dict(self.BASE, update=self.CONTROL, generate=dict(self.GENERATE, files=400, sections=8)))
        self.assertLessEqual(max(len(line) for line in sc.control), 2047 + len("File="))
        self.assertEqual(sum(line.count(".dat") for line in sc.control), 400)

    def test_what_is_done_by_hand_after_an_earlier_run(self):
        # A drive by its letter as the scenario's drives give it; files held as hold_open's are.
        sc = Scenario("x.json", dict(self.BASE, drives=[{"letter": "d", "kib": 64}], earlier_runs=[
            dict(self.EARLIER, then_fill=[{"drive": "d"}], then_hold_open=["C:\\b", {"path": "C:\\c", "share": "rw"}])]))
        run = sc.earlier_runs[0]
        self.assertEqual(run["then_fill"], [{"drive": "D", "free_kib": 0}])
        self.assertEqual(run["then_hold_open"], [{"path": "C:\\b", "share": ""}, {"path": "C:\\c", "share": "rw"}])

    def test_table_and_held_files(self):
        sc = Scenario("x.json", dict(self.BASE, personalities=["win98", "winxp"],
                                        hold_open=["C:\\a", {"path": "C:\\b", "share": "rd"}]))
        self.assertEqual(sc.personalities, ["win98", "winxp"])
        self.assertEqual(sc.hold_open, [{"path": "C:\\a", "share": ""}, {"path": "C:\\b", "share": "rd"}])
        self.assertEqual(Scenario("x.json", self.BASE).personalities, ["winxp"])

    def test_a_row_brings_its_own_expectations(self):
        folder = {"path": "C:\\T", "files": ["a.txt"]}
        sc = Scenario("x.json", dict(self.BASE, expect={"boxes": [], "absent": ["C:\\b"]}, personalities=[
            "winxp", {"personality": "win98", "description": "9x", "expect": {"folders": [folder]}}]))
        self.assertEqual(sc.personalities, ["winxp", "win98"])
        xp, w98 = sc.under("winxp"), sc.under("win98")
        self.assertEqual((xp.personality, w98.personality), ("winxp", "win98"))
        self.assertEqual(xp.expect, {"boxes": [], "absent": ["C:\\b"]})
        self.assertEqual(w98.expect, {"boxes": [], "absent": ["C:\\b"], "folders": [folder]})
        self.assertEqual(w98.personalities, ["win98"])


class PersonalityTable(unittest.TestCase):
    """A table passes only when every personality passes; each is run in its own work dir."""

    def run_main(self, fails, extra_args=(), broken=None):
        """fails: personalities whose run fails; broken: personality -> what
        its run raises."""
        runs = []
        broken = broken or {}

        class FakeRunner:
            def __init__(self, args, scenario, personality, work_dir):
                runs.append((personality, Path(work_dir).name))
                self.personality = personality
                self.prefix = self.logs = Path(work_dir)
                self.loader = "wine"
                self.clock = Clock()
                self.failures = ["it failed"] if personality in fails else []

            def run(self):
                if self.personality in broken:
                    raise broken[self.personality]
                return not self.failures

        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "table.json"
            path.write_text(json.dumps({"personalities": ["winxp", "win98", "nt40"], "expect": {"boxes": []}}))
            real = run_scenario.Runner
            run_scenario.Runner = FakeRunner
            try:
                with unittest.mock.patch("sys.stdout", new_callable=io.StringIO) as out:
                    code = run_scenario.main(["--bin-dir", tmp, "--fake-dll", tmp, "--work-dir", str(Path(tmp) / "w"),
                                    "--scenario", str(path), *extra_args])
            finally:
                run_scenario.Runner = real
        return code, runs, out.getvalue()

    def test_every_personality_runs_and_one_failure_fails_the_table(self):
        code, runs, out = self.run_main({"win98"})
        self.assertEqual(code, 1)
        self.assertEqual(runs, [("winxp", "winxp"), ("win98", "win98"), ("nt40", "nt40")])
        self.assertIn("PASS table[winxp]", out)
        self.assertIn("FAIL table[win98]", out)
        self.assertIn("PASS table[nt40]", out)

    def test_a_broken_tool_is_the_machine_and_the_next_personality_still_runs(self):
        code, runs, out = self.run_main(set(), broken={"win98": EnvironmentProblem("regedit /S failed twice")})
        self.assertEqual(code, 2)
        self.assertEqual([p for p, _ in runs], ["winxp", "win98", "nt40"])
        self.assertIn("ERROR table[win98]: a problem of this machine, not of the scenario: regedit /S", out)
        self.assertIn("PASS table[nt40]", out)
        self.assertNotIn("malformed", out)
        # A real failure elsewhere in the table still fails it as a failure.
        code, _, out = self.run_main({"nt40"}, broken={"win98": EnvironmentProblem("wineboot -r failed twice")})
        self.assertEqual(code, 1)
        self.assertIn("FAIL table[nt40]", out)

    def test_one_personality_of_the_table(self):
        code, runs, _ = self.run_main(set(), ["--personality", "nt40"])
        self.assertEqual((code, runs), (0, [("nt40", "nt40")]))
        code, runs, out = self.run_main(set(), ["--personality", "win95"])
        self.assertEqual((code, runs), (2, []))
        self.assertIn("--personality win95", out)


class FolderCopies(unittest.TestCase):
    """folders with copies_of: exactly the files named, each the bytes of its source."""

    # (what, files in C:\\T after the run, files named, a failure or None)
    CASES = [
        ("copies", {"a.txt": b"A", "Sub/b.txt": b"B"}, ["a.txt", "Sub\\b.txt"], None),
        ("a copy differs", {"a.txt": b"A", "Sub/b.txt": b"X"}, ["a.txt", "Sub\\b.txt"],
         "file Sub\\b.txt in C:\\T differs from its source C:\\U\\Sub\\b.txt"),
        ("a staging copy is left", {"a.txt": b"A", "0_a.txt": b"A"}, ["a.txt"], "not expected ['0_a.txt']"),
        ("one is missing", {"a.txt": b"A"}, ["a.txt", "Sub\\b.txt"], "missing ['Sub\\\\b.txt']"),
        ("no source", {"c.txt": b"C"}, ["c.txt"], "its source C:\\U\\c.txt is not there"),
        # None: every file laid out in the source folder.
        ("all laid out", {"a.txt": b"A", "Sub/b.txt": b"B"}, None, None),
        ("all laid out, one missing", {"a.txt": b"A"}, None, "missing ['Sub\\\\b.txt']"),
        ("all laid out, one more", {"a.txt": b"A", "Sub/b.txt": b"B", "c.txt": b"C"}, None,
         "not expected ['c.txt']"),
    ]

    def test_copies_of_their_sources(self):
        for what, target, named, failure in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                r = object.__new__(VtcheckRunner)
                r.sc = Scenario("x.json", {"expect": {"boxes": []}})
                r.prefix, r.redirect_system32, r.failures = Path(tmp) / "prefix", False, []
                drive = r.prefix / "drive_c"
                r.laid_out = {}
                for rel, data in {"a.txt": b"A", "Sub/b.txt": b"B"}.items():
                    (drive / "U" / rel).parent.mkdir(parents=True, exist_ok=True)
                    (drive / "U" / rel).write_bytes(data)
                    r.laid_out[str(drive / "U" / rel)] = data
                for rel, data in target.items():
                    (drive / "T" / rel).parent.mkdir(parents=True, exist_ok=True)
                    (drive / "T" / rel).write_bytes(data)
                entry = {"path": "C:\\T", "copies_of": "C:\\U"}
                r.check_folders({"folders": [entry if named is None else dict(entry, files=named)]})
                if failure is None:
                    self.assertEqual(r.failures, [])
                else:
                    self.assertTrue(any(failure in f for f in r.failures), r.failures)


if __name__ == "__main__":
    unittest.main()
