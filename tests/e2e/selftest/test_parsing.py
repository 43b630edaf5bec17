"""The runner's parsers on recorded lines: Wine's relay trace, regedit's export, INI files."""

import os
import tempfile
import unittest
import unittest.mock
from pathlib import Path

from support import relay
from e2elib.common import signed32
from e2elib.formats import parse_reg_export, read_ini
from e2elib.progress_watch import ProgressWatch
from e2elib.relay import RelayLog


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
        self.assertEqual(signed32(log.boxes[2].retval), -1)
        self.assertEqual([(e.flags, e.reason, e.retval) for e in log.exits], [(2, 0, 0)])
        self.assertEqual([b.text for b in log.open_boxes()], ["other thread"])

    # The shutdown privilege as the program enables it before ExitWindowsEx, and
    # ways it may fail to: (lines between the lookup and the restart request, privilege seen).
    PRIVILEGE_CASES = [
        (['011c:Call advapi32.AdjustTokenPrivileges(0000008c,00000000,0021ee80,00000000,00000000,00000000) ret=1400025a0',
          '011c:Ret  advapi32.AdjustTokenPrivileges() retval=00000001 ret=1400025a0'], "SeShutdownPrivilege"),
        (['011c:Call kernelbase.AdjustTokenPrivileges(0000008c,00000000,0021ee80,00000000,00000000,00000000) ret=1',
          '011c:Ret  kernelbase.AdjustTokenPrivileges() retval=00000001 ret=1'], "SeShutdownPrivilege"),
        (['011c:Call advapi32.AdjustTokenPrivileges(0000008c,00000000,0021ee80,00000000,00000000,00000000) ret=1400025a0',
          '011c:Ret  advapi32.AdjustTokenPrivileges() retval=00000000 ret=1400025a0'], None),
        (['011c:Call advapi32.AdjustTokenPrivileges(0000008c,00000001,00000000,00000000,00000000,00000000) ret=1400025a0',
          '011c:Ret  advapi32.AdjustTokenPrivileges() retval=00000001 ret=1400025a0'], None),
        (['0120:Call advapi32.AdjustTokenPrivileges(0000008c,00000000,0021ee80,00000000,00000000,00000000) ret=1400025a0',
          '0120:Ret  advapi32.AdjustTokenPrivileges() retval=00000001 ret=1400025a0'], None),
        ([], None),
    ]

    def test_privilege_enabled_before_the_restart_request(self):
        for adjust, privilege in self.PRIVILEGE_CASES:
            with self.subTest(adjust=adjust):
                log = relay(
                    '011c:Call advapi32.LookupPrivilegeValueA(00000000,1400276b3 "SeShutdownPrivilege",0021ee84) ret=140002554',
                    '011c:Ret  advapi32.LookupPrivilegeValueA() retval=00000001 ret=140002554',
                    *adjust,
                    '011c:Call user32.ExitWindowsEx(00000002,00000000) ret=140002613',
                    '011c:Ret  user32.ExitWindowsEx() retval=00000001 ret=140002613')
                self.assertEqual([(e.flags, e.privilege) for e in log.exits], [(2, privilege)])

    def test_watched_functions_are_recorded(self):
        with tempfile.NamedTemporaryFile("wb", delete=False) as f:
            f.write(b'011c:Call kernel32.MoveFileExA(00ca5f70 "C:\\a\\0_x.dll",00ca5f40 "C:\\a\\x.dll",00000005) ret=1\n'
                    b'011c:Ret  kernel32.MoveFileExA() retval=00000001 ret=1\n'
                    b'011c:Call kernel32.MoveFileA(00ca5f70 "C:\\a\\x.dll",00ca5f40 "C:\\a\\1_x.dll") ret=1\n')
        log = RelayLog(f.name, "cp1252", ["kernel32.MoveFileExA"])
        log.finish()
        os.unlink(f.name)
        self.assertEqual(log.watched_calls,
                         [("MoveFileExA", '00ca5f70 "C:\\a\\0_x.dll",00ca5f40 "C:\\a\\x.dll",00000005')])

    def test_only_the_programs_own_process_counts(self):
        # A restart request starts wineboot, which inherits the trace: its own
        # ExitProcess(0), after the program's, is not the program's exit code.
        log = relay(
            '0124:0128:trace:relay:load_list L"RelayInclude" = L"user32.MessageBoxA"',
            '0124:0128:Starting thread proc 004014A0 (arg=3FFF1000)',
            '0124:0128:Call user32.ExitWindowsEx(00000002,00000000) ret=004077a8',
            '0124:0128:Ret  user32.ExitWindowsEx() retval=00000001 ret=004077a8',
            '012c:0130:Starting thread proc 00404640 (arg=003F1000)',
            '012c:0130:Call user32.MessageBoxA(00000000,00c93960 "not ours",0021fcf8 "T",00000000) ret=1',
            '0124:0128:Call KERNEL32.ExitProcess(00000669) ret=65698bec',
            '012c:0130:Call KERNEL32.ExitProcess(00000000) ret=6aae51dc')
        self.assertEqual(log.exit_process, 1641)
        self.assertEqual(log.boxes, [])
        self.assertEqual(len(log.exits), 1)

    def test_cut_string_is_flagged(self):
        log = relay('0104:Call user32.MessageBoxA(00000000,00c93960 "abc"...,0021fcf8 "T",00000000) ret=1')
        self.assertTrue(log.boxes[0].truncated)
        self.assertEqual(log.boxes[0].caption, "T")

    def test_lines_split_across_reads(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "t.relay"
            log = RelayLog(path, "cp1252")
            line = '0104:Call user32.MessageBoxA(00000000,00c93960 "x",0021fcf8 "T",00000000) ret=1\n'
            path.write_text(line[:30])
            log.poll()
            self.assertEqual(log.boxes, [])
            with open(path, "a") as f:
                f.write(line[30:])
            log.poll()
            self.assertEqual([b.text for b in log.boxes], ["x"])


class ProgressWindowTrace(unittest.TestCase):
    """The progress window's life as the trace tells it, judged as the watch judges it."""

    MADE = ['0120:Call user32.CreateDialogIndirectParamA(140000000,00cb5910,00000000,34ba36945,00000000) ret=34ba36b02',
            '0120:Ret  user32.CreateDialogIndirectParamA() retval=0001004e ret=34ba36b02']
    BY_RUN = ['0120:Call user32.DestroyWindow(0001004e) ret=34ba4edcc',
              '0120:Ret  user32.DestroyWindow() retval=00000001 ret=34ba4edcc']
    BY_KEY = ['0120:Call user32.DispatchMessageA(0021f8c0) ret=34ba36ce1',
              '0120:Call user32.DestroyWindow(0001004e) ret=34ba36994',
              '0120:Ret  user32.DestroyWindow() retval=00000001 ret=34ba36994',
              '0120:Ret  user32.DispatchMessageA() retval=00000000 ret=34ba36ce1']
    # Another window's end, inside a dispatch: not the progress window's.
    OTHER = ['0120:Call user32.DispatchMessageA(0021f8c0) ret=34ba36ce1',
             '0120:Call user32.DestroyWindow(0002005c) ret=31c5d538b',
             '0120:Ret  user32.DestroyWindow() retval=00000001 ret=31c5d538b',
             '0120:Ret  user32.DispatchMessageA() retval=00000000 ret=34ba36ce1']
    BOX = ['0120:Call user32.MessageBoxA(00000000,00c93960 "Update complete successfully !!",0021fcf8 "T",00001000) ret=1']

    # (trace, what a failure says, or None)
    CASES = [
        ("ended by the run", MADE + OTHER + BY_RUN + BOX, None),
        ("closed by a key", MADE + BY_KEY + BY_RUN + BOX, "a user's key"),
        ("never destroyed", MADE + OTHER + BOX, "never destroyed"),
        ("destroyed after the box", MADE + BOX + BY_RUN, "only after the program's first box"),
        ("made after the box", BOX + MADE + BY_RUN, "made after the program's first box"),
        ("never made", BOX, "no CreateDialogIndirectParamA"),
    ]

    def test_how_the_window_ended(self):
        for what, lines, failure in self.CASES:
            with self.subTest(what):
                runner = unittest.mock.Mock(main_log=relay(*lines))
                watch = ProgressWatch(runner, {"caption": "T"}, 1)
                watch.window, watch.found_at = "42", 1.5
                failures = watch.finish()
                if failure is None:
                    self.assertEqual(failures, [])
                else:
                    self.assertTrue(any(failure in f for f in failures), failures)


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
        sections = parse_reg_export(b"\xff\xfe" + text.encode("utf-16-le"))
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
            self.assertEqual(read_ini(path, "cp1252"),
                             {"main": {"key": "v 1"}, "other": {"a": ""}})


if __name__ == "__main__":
    unittest.main()
