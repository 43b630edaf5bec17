"""The progress window the library shows while a long run copies: found by its
caption on the private display before the program's first box, pictured, and
required to be gone once the first box is up. Keys a user presses at it are
pressed while the program is held (ProgramRun.tend_hold), so that when they
are read does not depend on the machine's speed.

The program's boxes carry the same caption. What tells them apart is the
relay trace: a window found while the trace still shows no MessageBox call
cannot be a box, since a box's window is made inside that call."""

import re
import time

# How often the display is searched until the window is found: it appears a
# second into the run, and a run of a few seconds must not be missed.
SEARCH_EVERY = 0.1
# Time for Wine to paint the window (and the bar to move) before the picture.
PAINT_WAIT = 0.2


class ProgressWatch:
    """One run's watch; the runner calls poll() from its loop while the
    program runs, box_window_found() when the first box's window is up, and
    finish() once the program has ended."""

    def __init__(self, runner, spec, pid):
        self.run = runner
        self.started = time.monotonic()
        self.caption = spec["caption"]
        self.pid = pid
        self.window = None
        self.found_at = None
        self.next_search = 0.0
        self.gone_before_box = None   # None: not checked yet
        self.failures = []

    def search(self):
        found = self.run.xdotool(["search", "--onlyvisible", "--pid", str(self.pid),
                                  "--name", "^" + re.escape(self.caption) + "$"])
        return found.split()

    def visible(self):
        return self.window in self.search()

    def boxes_called(self):
        self.run.main_log.poll()
        return bool(self.run.main_log.boxes)

    def poll(self):
        """Looks for the window until it is found, as long as no box has been called."""
        if self.window is not None or self.boxes_called():
            return
        now = time.monotonic()
        if now < self.next_search:
            return
        self.next_search = now + SEARCH_EVERY
        candidates = self.search()
        if not candidates or self.boxes_called():
            return
        self.window = candidates[0]
        self.found_at = now - self.started
        geometry = " ".join(self.run.xdotool(["getwindowgeometry", self.window]).split())
        self.run.note(f"progress window {self.caption!r} found: window {self.window}; {geometry}")
        time.sleep(PAINT_WAIT)
        if self.run.screenshot("progress") is not None:
            ended = " (the first box was called meanwhile: the picture may show the run's end)" \
                if self.boxes_called() else ""
            self.run.note("progress window pictured in progress.png" + ended)

    def box_window_found(self):
        """The first box is on the display. The progress window's end went to
        the X server before the box (one thread, one connection), so it must
        be gone by now."""
        if self.gone_before_box is not None or self.window is None:
            return
        self.gone_before_box = not self.visible()
        if not self.gone_before_box:
            self.failures.append(f"the progress window {self.caption!r} was still on the display "
                                 "when the program's first box appeared")

    def finish(self):
        """The failures of the watch, once the program has ended: the window
        seen on the display, and its life in the trace."""
        if self.window is None:
            self.failures.append(f"no progress window {self.caption!r} appeared while the program ran")
        else:
            self.run.note(f"progress window found {self.found_at:.2f}s after the program started")
        dialogs = self.run.main_log.dialogs
        if not dialogs:
            self.failures.append("the trace shows no CreateDialogIndirectParamA: no progress window was made")
        for n, dialog in enumerate(dialogs, start=1):
            what = f"progress window #{n} (CreateDialogIndirectParamA returned {dialog.retval or 0:#x})"
            if dialog.boxes_before:
                self.failures.append(f"{what} was made after the program's first box")
            if not dialog.destroyed:
                self.failures.append(f"{what} was never destroyed")
                continue
            by_message, boxes_before = dialog.destroyed[0]
            if by_message:
                self.failures.append(f"{what} was destroyed while handling a message dispatched to "
                                     "it (a user's key), not by the run")
            if boxes_before:
                self.failures.append(f"{what} was destroyed only after the program's first box was called")
        return self.failures
