#!/usr/bin/python3
"""Checks of the end-to-end runner itself (python3 -m unittest, or run this file).

The parsing checks use lines as Wine 8 (x86-64) writes them. The machinery
checks run tests/e2e/selftest/machinery.json through the runner twice: as it
is (it must pass) and with every expectation made wrong (each must be reported).
They need the binaries: VT_E2E_BIN_DIR and VT_E2E_FAKE_DLL, by default this
tree's build/tests/dist and build/tests/e2e-bin/fakeswap.dll.
"""

import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import run_scenario as rs  # noqa: E402

REPO = HERE.parent.parent.parent
BIN_DIR = Path(os.environ.get("VT_E2E_BIN_DIR", REPO / "build" / "tests" / "dist"))
FAKE_DLL = Path(os.environ.get("VT_E2E_FAKE_DLL", REPO / "build" / "tests" / "e2e-bin" / "fakeswap.dll"))
WORK = Path(os.environ.get("VT_E2E_WORK_DIR", REPO / "build" / "tests" / "e2e-work"))


def relay(*lines):
    with tempfile.NamedTemporaryFile("wb", delete=False) as f:
        f.write("".join(line + "\n" for line in lines).encode("latin-1"))
    log = rs.RelayLog(f.name, "cp1252")
    log.finish()
    os.unlink(f.name)
    return log


class RelayTrace(unittest.TestCase):
    CASES = [
        # (line, text, caption, style)
        ('0104:Call user32.MessageBoxA(00000000,00c93960 "Update complete successfully !!\\nYou MUST '
         'Restart Windows now.",0021fcf8 "Acme Refresh",00001024) ret=1400024ba',
         "Update complete successfully !!\nYou MUST Restart Windows now.", "Acme Refresh", 0x1024),
        ('0024:0104:Call user32.MessageBoxA(00000000,00c93960 "say \\"hi\\", C:\\\\x",0021fcf8 "T",00000000) ret=1',
         'say "hi", C:\\x', "T", 0),
        ('0104:Call user32.MessageBoxA(00000000,00c93960 "caf\\xe9",00000000,00010030) ret=1400024ba',
         "café", None, 0x10030),
        ('0104:Call user32.MessageBoxW(0000000000010040,00c93960 L"\\x65e5\\x672c \\t",0021fcf8 L"W",00001000) ret=1',
         "日本 \t", "W", 0x1000),
        ('0104:Call user32.MessageBoxExA(00000000,00c93960 "a,b",0021fcf8 "c",00000030,00000409) ret=140001f2a',
         "a,b", "c", 0x30),
    ]

    def test_box_calls(self):
        for line, text, caption, style in self.CASES:
            with self.subTest(line=line):
                log = relay(line)
                self.assertEqual(len(log.boxes), 1)
                box = log.boxes[0]
                self.assertEqual((box.text, box.caption, box.style), (text, caption, style))
                self.assertIsNone(box.retval)

    def test_returns_match_their_calls(self):
        log = relay(
            '0104:Starting thread proc 00000001400014B0 (arg=0000000067FF0000)',
            '0104:Call user32.MessageBoxA(00000000,00c93960 "one",0021fcf8 "T",00001024) ret=1400024ba',
            '0108:Call user32.MessageBoxA(00000000,00c93960 "other thread",0021fcf8 "T",00000000) ret=1400024ba',
            '0104:Ret  user32.MessageBoxA() retval=00000007 ret=1400024ba',
            '0104:Call user32.ExitWindowsEx(00000002,00000000) ret=140002613',
            '0104:Ret  user32.ExitWindowsEx() retval=00000000 ret=140002613',
            '0104:Call user32.MessageBoxA(00000000,00c93960 "two",0021fcf8 "T",00000000) ret=1400024ba',
            '0104:Ret  user32.MessageBoxA() retval=ffffffff ret=1400024ba')
        self.assertTrue(log.started)
        self.assertEqual([(b.text, b.retval) for b in log.boxes],
                         [("one", 7), ("other thread", None), ("two", 0xFFFFFFFF)])
        self.assertEqual(rs.signed32(log.boxes[2].retval), -1)
        self.assertEqual([(e.flags, e.reason, e.retval) for e in log.exits], [(2, 0, 0)])
        self.assertEqual([b.text for b in log.open_boxes()], ["other thread"])

    def test_cut_string_is_flagged(self):
        log = relay('0104:Call user32.MessageBoxA(00000000,00c93960 "abc"...,0021fcf8 "T",00000000) ret=1')
        self.assertTrue(log.boxes[0].truncated)
        self.assertEqual(log.boxes[0].caption, "T")

    def test_lines_split_across_reads(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "t.relay"
            log = rs.RelayLog(path, "cp1252")
            line = '0104:Call user32.MessageBoxA(00000000,00c93960 "x",0021fcf8 "T",00000000) ret=1\n'
            path.write_text(line[:30])
            log.poll()
            self.assertEqual(log.boxes, [])
            with open(path, "a") as f:
                f.write(line[30:])
            log.poll()
            self.assertEqual([b.text for b in log.boxes], ["x"])


class RegistryExport(unittest.TestCase):
    def test_values_of_each_type(self):
        text = ("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
                "@=\"default\"\r\n"
                "\"S\"=\"q\\\"uote\\\\d\"\r\n"
                "\"D\"=dword:0000002a\r\n"
                "\"E\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                "\"M\"=hex(7):61,00,00,00,62,00,\\\r\n  00,00,00,00\r\n"
                "\"B\"=hex:01,ff\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\A\\Sub]\r\n\"X\"=\"y\"\r\n")
        sections = rs.parse_reg_export(b"\xff\xfe" + text.encode("utf-16-le"))
        self.assertEqual(sections["hkey_local_machine\\software\\a"], {
            "": ("REG_SZ", "default"), "s": ("REG_SZ", 'q"uote\\d'), "d": ("REG_DWORD", 42),
            "e": ("REG_EXPAND_SZ", "%A%"), "m": ("REG_MULTI_SZ", ["a", "b"]),
            "b": ("REG_BINARY", "01ff")})
        self.assertEqual(sections["hkey_local_machine\\software\\a\\sub"], {"x": ("REG_SZ", "y")})


class IniReading(unittest.TestCase):
    def test_as_the_profile_functions_read(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "a.ini"
            path.write_bytes(b"; note\r\n[ Main ]\r\n Key = \"v 1\" \r\nkey=second\r\n;Off=1\r\n[other]\r\nA=\r\n")
            self.assertEqual(rs.read_ini(path, "cp1252"),
                             {"main": {"key": "v 1"}, "other": {"a": ""}})


@unittest.skipUnless((BIN_DIR / "Vtrefresh.exe").is_file() and FAKE_DLL.is_file(),
                     "the binaries under test are not built")
class Machinery(unittest.TestCase):
    SCENARIO = HERE / "machinery.json"

    # (where in "expect", the wrong value, what the report must say)
    WRONG = [
        (("boxes", 0, "style"), "0x1030", "differs:  style"),
        (("exit_windows",), [{"flags": 2}], "ExitWindowsEx calls differ"),
        (("files", 0, "text"), "old\r\n", "file C:\\acme\\APP.DAT differs"),
        (("files", 1, "readonly"), False, "read-only is True, expected False"),
        (("absent", 0), "C:\\Acme\\locked.dat", "C:\\Acme\\locked.dat exists but must not"),
        (("registry", 0, "value"), "2.00", "expected '2.00', seen '1.00'"),
        (("registry", 1, "type"), "REG_SZ", "type REG_DWORD, expected REG_SZ"),
        (("registry", 3, "value"), ["a"], "expected ['a'], seen ['a', 'b']"),
        (("registry", 5, "absent"), False, "value 'Gone' does not exist"),
        (("registry", 6, "absent"), False, "Product\\Old does not exist"),
        (("ini", 0, "value"), "Other", "NAME: expected 'Other', seen 'Acme'"),
        (("ini", 2, "absent"), False, "give a value"),
        (("ini", 3, "absent"), False, "[Other]: the section is missing"),
    ]

    def run_scenario(self, data, name):
        path = WORK / f"{name}.json"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps(data))
        out = subprocess.run(
            [sys.executable, str(HERE.parent / "run_scenario.py"), "--bin-dir", str(BIN_DIR),
             "--fake-dll", str(FAKE_DLL), "--work-dir", str(WORK / name), "--scenario", str(path)],
            capture_output=True, text=True, timeout=300)
        return out.returncode, out.stdout + out.stderr

    def test_passes_as_written(self):
        code, output = self.run_scenario(json.loads(self.SCENARIO.read_text()), "selftest-right")
        self.assertEqual(code, 0, output)

    def test_reports_every_wrong_expectation(self):
        data = json.loads(self.SCENARIO.read_text())
        # All but the one that makes the scenario malformed, which is checked alone.
        malformed = [w for w in self.WRONG if w[2] == "give a value"]
        for where, value, _ in (w for w in self.WRONG if w not in malformed):
            put(data["expect"], where, value)
        code, output = self.run_scenario(data, "selftest-wrong")
        self.assertEqual(code, 1, output)
        for where, _, said in self.WRONG:
            if (where, _, said) in malformed:
                continue
            with self.subTest(where=where):
                self.assertIn(said, output)

        data = json.loads(self.SCENARIO.read_text())
        for where, value, _ in malformed:
            put(data["expect"], where, value)
        code, output = self.run_scenario(data, "selftest-malformed")
        self.assertEqual(code, 2, output)
        self.assertIn("give a value", output)


def put(obj, where, value):
    for step in where[:-1]:
        obj = obj[step]
    obj[where[-1]] = copy.deepcopy(value)


if __name__ == "__main__":
    unittest.main()
