#!/usr/bin/env python3
"""Checks of the documentation check itself (python3 tests/docs/test_check_docs.py): a small
tree whose design page names what is there, what went away, and what is no name of the code."""

import contextlib
import io
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_docs  # noqa: E402

SOURCE = """\
// engine/decide/section_plan.h
class CRunPlanner {
    CSectionPlan Plan(const CEntrySection& entry);
};
constexpr char kStopVariable[] = "VT_STOP_AFTER";
constexpr char kKeyRequireHashes[] = "RequireHashes";
"""


def make_tree(root, design):
    (root / "docs").mkdir()
    (root / "tests" / "e2e").mkdir(parents=True)
    (root / "engine" / "decide").mkdir(parents=True)
    (root / "platform").mkdir()
    (root / "build" / "dist").mkdir(parents=True)
    (root / "README.md").write_text("# Front\n")
    (root / "tests" / "e2e" / "README.md").write_text("# Scenarios\n")
    (root / "engine" / "decide" / "section_plan.h").write_text(SOURCE)
    (root / "platform" / "files.cpp").write_text("bool ReadFileStamp();\n")
    # Built, not a source: a name only the build output holds is not found.
    (root / "build" / "dist" / "gone.h").write_text("int CBuiltOnly;\n")
    (root / "docs" / "design.md").write_text(design)


class NamesOfTheCode(unittest.TestCase):
    # (span, a fault expected)
    CASES = [
        ("CRunPlanner", False),
        ("CRunPlanner::Plan", False),
        ("CRunPlanner::Replan", True),
        ("CMadeUpPlanner", True),
        ("CBuiltOnly", True),
        ("ReadFileStamp()", False),
        ("ReadFileStamp(path)", False),
        ("Plan()", False),
        ("Vanished()", True),
        ("VT_STOP_AFTER", False),
        ("VT_GONE_AWAY", True),
        ("RequireHashes", False),
        ("engine/decide/section_plan.*", False),
        ("engine/decide/", False),
        ("engine/act/carry_out.*", True),
        ("section_plan.h", False),
        ("files.*", False),
        ("carry_out.cpp", True),
        ("decide/section_plan.h", False),
        ("gone.h", True),
        # Not names of the code: never looked for.
        ("Reboot", False),
        ("vtact", False),
        ("NUL", False),
        ("kept:", False),
        ("[Hashes]", False),
        ("Reboot=1", False),
        ("--detect", False),
        ("/quiet", False),
        ("Wininit.ini", False),
        ("Vtswap.dll", False),
        ("build/dist/", False),
        ("a replacement failed", False),
    ]

    def faults_of(self, design):
        with tempfile.TemporaryDirectory() as temp:
            root = Path(temp)
            make_tree(root, design)
            return list(check_docs.naming_faults(design, check_docs.Tree(root)))

    def test_each_span(self):
        for span, fault in self.CASES:
            with self.subTest(span=span):
                faults = self.faults_of(f"# Design\n\nSee `{span}` here.\n")
                self.assertEqual(bool(faults), fault, faults)
                if fault:
                    self.assertEqual(faults[0][0], 3)
                    self.assertIn(span, faults[0][1])

    def test_a_fenced_block_is_not_prose(self):
        self.assertEqual(self.faults_of("# Design\n\n```text\n`CMadeUpPlanner`\n```\n"), [])

    def test_the_command_names_the_page_line_and_name(self):
        with tempfile.TemporaryDirectory() as temp:
            root = Path(temp)
            make_tree(root, "# Design\n\n`CRunPlanner` plans;\n`CarryOutSection` carries out.\n")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = check_docs.main(["check_docs.py", str(root)])
            self.assertEqual(code, 1)
            self.assertIn("docs/design.md:4: `CarryOutSection`", out.getvalue())
            self.assertNotIn("CRunPlanner", out.getvalue())
            (root / "docs" / "design.md").write_text("# Design\n\n`CRunPlanner` plans.\n")
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(check_docs.main(["check_docs.py", str(root)]), 0)


if __name__ == "__main__":
    unittest.main()
