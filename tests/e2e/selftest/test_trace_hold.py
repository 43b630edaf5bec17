"""Holding a program by its trace, against a stand-in program that writes a
trace as Wine does (a line a write): it stops at its next line after the held
call's, and goes on where it stopped once let go."""

import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import support  # noqa: F401  (puts the runner on the path)
from e2elib.trace_hold import Hold, TracePipe

# Writes each argument as a line of its own, a call taking a moment as a copy
# does, then "done" to its stdout.
WRITER = """
import os, sys, time
for line in sys.argv[1:]:
    os.write(2, (line + "\\n").encode())
    if ":Call " in line:
        time.sleep(0.1)
print("done", flush=True)
"""

CALL = '0124:0128:Call KERNEL32.{0}(00ca5f70 "C:\\\\a\\\\x.dll") ret=004014a0'
RET = '0124:0128:Ret  KERNEL32.{0}() retval=00000001 ret=004014a0'


class TraceHold(unittest.TestCase):
    def run_held(self, lines, holds, check_while_held):
        with tempfile.TemporaryDirectory() as tmp:
            trace = Path(tmp) / "program.relay"
            pipe = TracePipe(Path(tmp) / "fifo", trace, holds)
            pipe.start()
            with pipe.writer() as stderr:
                proc = subprocess.Popen([sys.executable, "-c", WRITER] + lines, stderr=stderr,
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
            try:
                for hold in pipe.holds:   # the pipe's own, for this run
                    deadline = time.monotonic() + 10
                    while pipe.held is not hold:
                        self.assertLess(time.monotonic(), deadline, f"never held at {hold.describe()}")
                        time.sleep(0.01)
                    time.sleep(0.2)   # time enough for a program that was not stopped to go on
                    self.assertIsNone(proc.poll(), "the program went on while held")
                    check_while_held(hold, trace.read_text().splitlines())
                    pipe.release()
                self.assertEqual(proc.communicate(timeout=10)[0].strip(), "done")
            finally:
                if proc.poll() is None:
                    proc.kill()
                pipe.stop()
            return trace.read_text().splitlines()

    def test_held_right_after_the_call_then_let_go(self):
        lines = [CALL.format("MoveFileExA"), RET.format("MoveFileExA"),
                 CALL.format("CopyFileA"), RET.format("CopyFileA"),
                 CALL.format("CopyFileA"), RET.format("CopyFileA"),
                 CALL.format("MoveFileExA"), RET.format("MoveFileExA"), "0124:0128:after"]
        holds = [Hold("CopyFileA", 2, seconds=1), Hold("MoveFileExA", 2, seconds=1)]
        seen = {}

        def while_held(hold, trace):
            seen[hold.describe()] = trace

        trace = self.run_held(lines, holds, while_held)
        # Stopped at its next line: the held call's Ret is not written yet.
        self.assertEqual(seen["call #2 of CopyFileA"], lines[:5])
        # Calls of the other held function were counted before its hold came.
        self.assertEqual(seen["call #2 of MoveFileExA"], lines[:7])
        # Everything written reaches the trace, in order, and nothing of the
        # runner's filling does.
        self.assertEqual(trace, lines)


if __name__ == "__main__":
    unittest.main()
