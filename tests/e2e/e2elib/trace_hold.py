"""Holding the program right after a chosen call, by its relay trace: the trace
goes through a FIFO of one page instead of into a file. When the call's line
arrives, the runner stops reading and fills the FIFO, so the program stops at
its next write to the trace, the Ret line of that call: the call has been made,
and nothing after it. What the runner reads is written on to the trace file
that RelayLog follows, so everything else reads the trace as before.

A hold says what the runner does while the program waits: keep it for a time
(a run that lasts past the progress window's first second however fast the
machine copies), or press keys at the progress window (keys typed ahead of the
program's next box)."""

import array
import copy
import errno
import fcntl
import os
import select
import termios
import threading
import time

from .relay import RELAY_CALL

F_SETPIPE_SZ = 1031
# The least a pipe holds; a fuller one stops the program at its next line.
PIPE_SIZE = 4096


class Hold:
    """The nth call of a function, and what the runner does while the program
    waits after it: seconds to wait, or keys to press at the progress window."""

    def __init__(self, call, nth, seconds=None, press=None, progress_shown=False, opened=None):
        self.call = call              # as RelayInclude names it: "kernel32.CopyFileA"
        self.function = call.rpartition(".")[2]
        self.nth = nth
        self.seconds = seconds
        self.press = press or []
        self.progress_shown = progress_shown
        self.opened = opened          # {"path", "share"}: a file another program opens meanwhile
        self.held_at = None           # when the program was stopped
        self.late_lines = None        # trace lines the program wrote after the call's, before it stopped
        # What the runner has done at the hold so far.
        self.noted = False
        self.shown_checked = False
        self.pressed_at = None

    def describe(self):
        return f"call #{self.nth} of {self.function}"


class TracePipe:
    """The FIFO the program writes its trace into, and the thread that reads it
    into trace_path, stopping the program at each hold in turn."""

    def __init__(self, fifo_path, trace_path, holds):
        self.fifo_path = str(fifo_path)
        # A run's own: a scenario run again (another personality) starts afresh.
        self.holds = [copy.copy(h) for h in holds]
        self.next = 0                 # the hold watched for
        self.functions = {h.function for h in self.holds}
        self.counts = {}
        self.held = None              # the hold the program waits at now
        self.error = None
        self._release = threading.Event()
        self._stop = threading.Event()
        if os.path.exists(self.fifo_path):
            os.unlink(self.fifo_path)
        os.mkfifo(self.fifo_path)
        # Opened for reading first, without waiting, so that the program's
        # opening of it for writing does not wait either.
        self._read_fd = os.open(self.fifo_path, os.O_RDONLY | os.O_NONBLOCK)
        # The runner's own way in, of its own (never blocking) file description:
        # the program's stays a blocking one.
        self._fill_fd = os.open(self.fifo_path, os.O_WRONLY | os.O_NONBLOCK)
        fcntl.fcntl(self._read_fd, F_SETPIPE_SZ, PIPE_SIZE)
        self._out = open(trace_path, "wb")
        self._partial = b""
        self._thread = threading.Thread(target=self._read_loop, daemon=True)

    def writer(self):
        """A file the program's stderr goes to (opened for blocking writes)."""
        return open(self.fifo_path, "wb", buffering=0)

    def start(self):
        self._thread.start()

    def release(self):
        if self.held is not None:
            self.held = None
            self._release.set()

    def stop(self):
        """Ends the reading once the program is gone: what is left is read first."""
        self.release()
        self._stop.set()
        self._thread.join(10)
        for fd in (self._fill_fd, self._read_fd):
            try:
                os.close(fd)
            except OSError:
                pass
        self._out.close()
        try:
            os.unlink(self.fifo_path)
        except OSError:
            pass

    # ---- the reading thread ---------------------------------------------

    def _read_loop(self):
        try:
            while True:
                ready, _, _ = select.select([self._read_fd], [], [], 0.05)
                if ready:
                    data = self._read_some()
                    if data:
                        self._take(data)
                        continue
                if self._stop.is_set():
                    return
        except Exception as e:   # reported by the runner, never lost in the thread
            self.error = f"reading the program's trace failed: {e!r}"

    def _read_some(self):
        try:
            return os.read(self._read_fd, 65536)
        except OSError as e:
            if e.errno in (errno.EAGAIN, errno.EWOULDBLOCK):
                return b""
            raise

    def _take(self, data):
        lines = (self._partial + data).split(b"\n")
        self._partial = lines.pop()
        for k, raw in enumerate(lines):
            if not raw.strip():
                continue   # the runner's own filling
            self._out.write(raw + b"\n")
            if self.next < len(self.holds) and self._is_hold(raw):
                self._out.flush()
                self._stop_program(self.holds[self.next], lines[k + 1:])
                self.next += 1
        self._out.flush()

    def _is_hold(self, raw):
        """Counts the calls of every held function; true at the next hold's."""
        m = RELAY_CALL.match(raw.decode("latin-1").rstrip("\r"))
        if not m or m.group(3) not in self.functions:
            return False
        function = m.group(3)
        self.counts[function] = self.counts.get(function, 0) + 1
        hold = self.holds[self.next]
        return function == hold.function and self.counts[function] == hold.nth

    def _stop_program(self, hold, read_past):
        """Fills the FIFO, so that the program's next trace line waits; then
        waits for the runner's release. The lines read past the hold's own
        are what the program did before it stopped."""
        waiting = self._waiting_bytes()
        self._fill()
        hold.late_lines = sum(1 for line in read_past if line.strip()) + (1 if waiting else 0)
        hold.held_at = time.monotonic()
        self._release.clear()
        self.held = hold
        while not self._release.wait(0.05):
            if self._stop.is_set():
                break

    def _waiting_bytes(self):
        buf = array.array("i", [0])
        try:
            fcntl.ioctl(self._read_fd, termios.FIONREAD, buf, True)
        except OSError:
            return 0
        return buf[0]

    def _fill(self):
        """Writes blank lines until the FIFO takes no byte more: a write of a
        line then waits until the runner reads again."""
        for size in (PIPE_SIZE, 512, 64, 8, 1):
            chunk = b"\n" * size
            while True:
                try:
                    os.write(self._fill_fd, chunk)
                except BlockingIOError:
                    break
