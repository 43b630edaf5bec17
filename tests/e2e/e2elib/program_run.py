"""The program's run: started under Wine with its relay trace followed, each
box answered on the private display as the scenario says, and a second copy
started while a box waits, when the scenario asks for one."""

import os
import re
import shutil
import subprocess
import time

from .common import GiveUp, ScenarioError, signed32
from .formats import content_bytes
from .progress_watch import ProgressWatch
from .relay import RelayLog, loader_complaints
from .trace_hold import TracePipe
from .scenario import ANSWERS
from .wine import stop_process


class ProgramRun:
    """Part of Runner: what happens while the program runs."""

    def run_program(self):
        self.run_detect("before")
        self.run_undo_check()
        self._run_program_once()
        if not self.main_log.started and not self.failures:
            # Wine that could not even map the program (a clash of address space on
            # a loaded machine) ran nothing of it: the disk is as it was, so the
            # program is started once more, and only then is it the scenario's fault.
            why = loader_complaints(self.logs / "program.relay")
            os.replace(self.logs / "program.relay", self.logs / "program.first.relay")
            self.note("Wine did not start the program (" + why + "); starting it once more")
            self._run_program_once()

    def _run_program_once(self):
        sc = self.sc
        program = self.win_join(sc.folder, sc.program)
        cwd = self.host_path(sc.cwd)
        self.main_log = RelayLog(self.logs / "program.relay", sc.codepage, sc.not_called)
        extra = {"VT_STOP_AFTER": str(sc.stop_after)} if sc.stop_after else None
        pipe = None
        if sc.holds:
            pipe = TracePipe(self.work / "program.trace-fifo", self.logs / "program.relay", sc.holds)
            pipe.start()
            with pipe.writer() as trace:
                proc = self.wine.spawn([program] + sc.arguments, "program", cwd=cwd, extra_env=extra,
                                       trace=trace)
        else:
            proc = self.wine.spawn([program] + sc.arguments, "program", cwd=cwd, extra_env=extra)
        self.progress_watch = ProgressWatch(self, sc.progress, proc.pid) if sc.progress else None
        deadline = time.monotonic() + sc.timeout
        handled = {}          # id(box) -> state of the answer given to it
        used_windows = set()
        answer_index = 0
        second_done = sc.second is None
        try:
            while True:
                exited = proc.poll() is not None
                self.main_log.poll()
                if exited:
                    break
                if self.progress_watch is not None:
                    self.progress_watch.poll()
                if pipe is not None:
                    self.tend_hold(pipe)
                for box in self.main_log.open_boxes() if sc.display else []:
                    state = handled.get(id(box))
                    if state is None:
                        number = self.main_log.boxes.index(box) + 1
                        self.note(f"box #{number} opened: {box.describe()}")
                        if not second_done and number == sc.second_at:
                            self.run_second_copy(program, cwd)
                            second_done = True
                        box.answer = self.answer_for(box, answer_index)
                        if box.answer is None:
                            self.failures.append(
                                f"box #{number} appeared but the scenario gives no answer for it: "
                                f"{box.describe()}")
                            raise GiveUp()
                        answer_index += 1
                        state = handled[id(box)] = {"window": None, "sent": 0, "at": 0.0}
                    self.answer_box(proc, box, state, used_windows)
                if time.monotonic() > deadline:
                    self.failures.append(f"the program did not end within {sc.timeout:.0f}s")
                    raise GiveUp()
                time.sleep(0.05)
        except GiveUp:
            self.screenshot("stuck")
        finally:
            if proc.poll() is None:
                stop_process(proc)
            if pipe is not None:
                pipe.stop()
                self.check_holds(pipe)
            self.main_log.finish()
            self.exit_code = self.whole_exit_code(self.main_log, proc.returncode)
        self.note(f"program ended with exit code {self.exit_code}")
        if self.progress_watch is not None and self.main_log.started:
            self.failures += self.progress_watch.finish()
        if not self.main_log.started:
            if self.logs.joinpath("program.first.relay").exists():
                self.failures.append("the program never started, twice: "
                                     + loader_complaints(self.logs / "program.relay")
                                     + " (a problem of Wine on this machine, not of the scenario)")
            return
        if not second_done:
            self.failures.append(f"the second copy was to start at box #{sc.second_at}, "
                                 f"but the program showed only {len(self.main_log.boxes)} box(es)")
        if answer_index < len(sc.answers):
            self.failures.append(f"answers not used: {sc.answers[answer_index:]}")
        # Wine carries out a restart the program asked for (ExitWindowsEx runs
        # wineboot) after the program has gone on; what it does belongs to the run.
        self.wait_for_wineboot()
        for i, box in enumerate(self.main_log.boxes):
            if sc.display and box.retval is not None and signed32(box.retval) > 0 and not box.pressed:
                # Typed ahead, or left down by an earlier press: either way not
                # an answer the user gave to this box.
                given = f"its answer {box.answer!r}" if box.answer is not None else "any answer"
                self.failures.append(
                    f"box #{i + 1} returned {signed32(box.retval)} before the runner pressed {given}: "
                    "a key pressed before it was shown answered it")
                continue
            if box.answer is not None and box.retval is not None:
                expected_rv = ANSWERS[box.answer][1]
                if box.retval != expected_rv:
                    self.failures.append(
                        f"box #{i + 1} was answered {box.answer!r} but returned "
                        f"{signed32(box.retval)}, not {expected_rv}")
        self.clock.phase("run")

    def whole_exit_code(self, log, host_code):
        """The program's whole exit code, read one way on every run: the code its
        own process passed to ExitProcess, by its trace (Wine gives the host only
        the low byte); the host's code for a program that never called it (one
        ended from outside, as a kill ends it)."""
        traced = log.exit_process
        if traced is None:
            return host_code
        if host_code is not None and (traced & 0xFF) != (host_code & 0xFF):
            self.failures.append(f"the program's trace says it exited with {signed32(traced)}, but the "
                                 f"host saw {host_code}, whose low byte is not that code's")
        return traced

    # ---- holds -------------------------------------------------------------

    # How long a hold waits for the progress window to be found on the display.
    HOLD_WINDOW_WAIT = 10.0
    # After keys pressed at a held program: time for them to reach its queue.
    HOLD_PRESS_SETTLE = 0.3

    def tend_hold(self, pipe):
        """Does what the hold the program waits at asks, then lets it go on."""
        if pipe.error:
            self.failures.append(pipe.error)
            raise GiveUp()
        hold = pipe.held
        if hold is None:
            return
        if not hold.noted:
            hold.noted = True
            late = f"; it wrote {hold.late_lines} trace line(s) past it first" if hold.late_lines else ""
            self.note(f"program held after {hold.describe()}{late}")
        waited = time.monotonic() - hold.held_at
        if hold.opened is not None:
            # Another program opens the file while the run waits: its next
            # step on it finds it in use.
            self.start_holder(hold.opened)
            self.note(f"program let go after {hold.describe()}, held {waited:.2f}s")
            pipe.release()
            return
        if hold.press or hold.progress_shown:
            window = self.progress_watch.window
            if window is None:
                if waited < self.HOLD_WINDOW_WAIT:
                    return
                self.failures.append(f"held after {hold.describe()}: no progress window on the "
                                     f"display within {self.HOLD_WINDOW_WAIT:g}s")
                pipe.release()
                return
            if hold.progress_shown and not hold.shown_checked:
                hold.shown_checked = True
                if not self.progress_watch.visible():
                    self.failures.append(f"held after {hold.describe()}: the progress window was "
                                         "no longer on the display")
                else:
                    self.note(f"held after {hold.describe()}: the progress window is still shown")
            if hold.press and hold.pressed_at is None:
                pressed = self.press_at(window, hold.press)
                self.note(f"held after {hold.describe()}: pressed at the progress window: "
                          + (", ".join(pressed) or "nothing (it never had the focus)"))
                if len(pressed) != len(hold.press):
                    self.failures.append(f"held after {hold.describe()}: could not press "
                                         f"{hold.press} at the progress window (no focus)")
                hold.pressed_at = time.monotonic()
            if hold.press and time.monotonic() - hold.pressed_at < self.HOLD_PRESS_SETTLE:
                return
        if hold.seconds is not None and waited < hold.seconds:
            return
        self.note(f"program let go after {hold.describe()}, held {waited:.2f}s")
        pipe.release()

    def press_at(self, window, keys):
        """Presses keys as a keyboard does, each once the window has the focus;
        the keys pressed."""
        pressed = []
        for key in keys:
            self.xdotool(["windowfocus", window])
            if self.xdotool(["getwindowfocus"]).strip() == window:
                self.xdotool(["key", key])
                pressed.append(key)
        return pressed

    def check_holds(self, pipe):
        if pipe.error:
            self.failures.append(pipe.error)
        for hold in pipe.holds:
            if hold.held_at is None:
                self.failures.append(f"the program never reached the hold after {hold.describe()} "
                                     f"(it made {pipe.counts.get(hold.function, 0)} such call(s))")

    def run_earlier(self, number, run):
        """An earlier run (earlier_runs), from its own folder to its end, its
        boxes answered in turn; no restart follows it."""
        sc = self.sc
        name = f"earlier{number}"
        log = RelayLog(self.logs / f"{name}.relay", sc.codepage, run["not_called"])
        extra = {"VT_STOP_AFTER": str(run["stop_after"])} if run["stop_after"] else None
        proc = self.wine.spawn([self.win_join(run["folder"], sc.program)] + run["arguments"], name,
                               cwd=self.host_path(run["folder"]), extra_env=extra)
        self.note(f"earlier run #{number} started in {run['folder']}"
                  + (f" with {' '.join(run['arguments'])}" if run["arguments"] else "")
                  + (f", to be ended after {run['stop_after']} file operations"
                     if run["stop_after"] else ""))
        deadline = time.monotonic() + sc.timeout
        handled, used_windows, answers = {}, set(), list(run["answers"])
        try:
            while True:
                exited = proc.poll() is not None
                log.poll()
                if exited:
                    break
                for box in log.open_boxes() if sc.display else []:
                    state = handled.get(id(box))
                    if state is None:
                        if not answers:
                            self.failures.append(f"earlier run #{number}: a box appeared with no "
                                                 f"answer left for it: {box.describe()}")
                            raise GiveUp()
                        box.answer = answers.pop(0)
                        state = handled[id(box)] = {"window": None, "sent": 0, "at": 0.0}
                    self.answer_box(proc, box, state, used_windows)
                if time.monotonic() > deadline:
                    self.failures.append(f"earlier run #{number} did not end within {sc.timeout:.0f}s")
                    raise GiveUp()
                time.sleep(0.05)
        except GiveUp:
            self.screenshot(f"{name}-stuck")
        finally:
            if proc.poll() is None:
                stop_process(proc)
            log.finish()
        code = self.whole_exit_code(log, proc.returncode)
        self.note(f"earlier run #{number} ended with exit code {code}")
        if not log.started:
            self.failures.append(f"earlier run #{number} never started: "
                                 + loader_complaints(self.logs / f"{name}.relay"))
        if answers:
            self.failures.append(f"earlier run #{number}: answers not used: {answers}")
        if log.exits:
            # Wine would carry out the restart's moves at once.
            self.failures.append(f"earlier run #{number} asked for the restart (answer no): "
                                 + "; ".join(e.describe() for e in log.exits))
        self.wait_for_wineboot()
        if run["boxes"] is not None:
            self.check_boxes(log.boxes, run["boxes"], f"earlier run #{number}")
        if run["exit_code"] is not None and code != run["exit_code"]:
            self.failures.append(f"earlier run #{number}: exit code {code}, expected {run['exit_code']}")
        self.check_not_called(run["not_called"], log, f"earlier run #{number}: ")
        self.clock.phase(name)
        if run["restart_after"]:
            self.restart(f"after earlier run #{number}", f"wineboot-restart-earlier{number}.log")
        if run["leaves"] is not None:
            self.check_state(run["leaves"], f"after earlier run #{number}: ")
        self.by_hand(number, run)

    def by_hand(self, number, run):
        """What someone does between an earlier run (and its restart) and the
        next: files removed and written, drives filled, files opened by
        another program (held until the restart)."""
        for path in run["then_delete"]:
            host = self.host_path(path)
            if not host.is_file():
                raise ScenarioError(f"earlier run #{number}: then_delete: {path} is not there")
            host.unlink()
        for i, entry in enumerate(run["then_write"]):
            data = content_bytes(entry, f"earlier_runs[{number - 1}].then_write[{i}]",
                                 self.sc.codepage, self.binaries)
            self.write_file(entry["path"], data, readonly=bool(entry.get("readonly")),
                            written=entry.get("written"))
        for fill in run["then_fill"]:
            self.fill_drive(fill["drive"], fill["free_kib"])
        for entry in run["then_hold_open"]:
            self.start_holder(entry)

    def answer_for(self, box, index):
        """The answer to give the box that opens as the index-th to be answered;
        None when the scenario has none left."""
        return self.sc.answers[index] if index < len(self.sc.answers) else None

    def answer_box(self, proc, box, state, used_windows):
        """Finds the box's window and presses the answer's key; presses again
        when the box has not returned after a while."""
        now = time.monotonic()
        state.setdefault("since", now)
        if state["window"] is None:
            search = ["search", "--onlyvisible", "--pid", str(proc.pid)]
            # The program's visible window with the box's caption; any visible
            # window of the program if none matches within a second (a caption
            # X shows differently, e.g. one that is not ASCII).
            if box.caption is not None and now - state["since"] < 1.0:
                search += ["--name", "^" + re.escape(box.caption) + "$"]
            found = self.xdotool(search)
            # Never the progress window, which has the boxes' caption.
            progress = self.progress_watch.window if self.progress_watch is not None else None
            candidates = [w for w in found.split() if w not in used_windows and w != progress]
            if not candidates:
                return
            state["window"] = candidates[-1]
            used_windows.add(state["window"])
            if self.progress_watch is not None:
                self.progress_watch.box_window_found()
        if state["sent"] and now - state["at"] < 0.5:
            return
        if state["sent"] >= 20:
            return
        if state["sent"]:
            # Pressed before and not yet seen to return: press again only while the
            # box is still shown. A key sent after it closed lands with whatever
            # Wine gives the input to next, which may be the next program's box.
            shown = self.xdotool(["search", "--onlyvisible", "--pid", str(proc.pid)]).split()
            if state["window"] not in shown:
                return
        key = ANSWERS[box.answer][0]
        if self.box_screenshots and not state["sent"]:
            # Found by xdotool means mapped; give Wine a moment to paint it.
            time.sleep(0.5)
            boxes = self.main_log.boxes if self.main_log is not None else []
            number = boxes.index(box) + 1 if box in boxes else 0
            box.screenshot = self.screenshot(f"box-{number}")
        # The key is pressed as a keyboard would press it (XTEST), once the box has
        # the focus. A key sent to the window alone (XSendEvent) never reaches the
        # X server's own key state: Wine then sees the key go down but, the box
        # gone with the press, never come up, and hands it to the next box that
        # gets the focus, even another program's (on the 98 personality, every
        # time: the first box after an earlier run answered itself).
        self.xdotool(["windowfocus", state["window"]])
        focus = self.xdotool(["getwindowfocus"]).strip()
        if focus != state["window"]:
            if not state.get("unfocused"):
                self.note(f"box {box.caption!r}: window {state['window']} has not the focus "
                          f"({focus or '?'} has); not pressed yet")
            state["unfocused"] = state.get("unfocused", 0) + 1
            return
        self.note(f"box {box.caption!r}: window {state['window']}, pressing {key} "
                  f"(try {state['sent'] + 1})")
        self.xdotool(["key", key])
        box.pressed += 1
        state["sent"] += 1
        state["at"] = now

    def note(self, msg):
        """A line in logs/answers.log, timed from the start of the run."""
        with open(self.logs / "answers.log", "a") as f:
            f.write(f"{time.monotonic() - self.clock.start:7.2f}s {msg}\n")

    def xdotool(self, args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        try:
            out = subprocess.run(["xdotool"] + args, env=env, capture_output=True, text=True,
                                 timeout=10, stdin=subprocess.DEVNULL)
            return out.stdout
        except subprocess.TimeoutExpired:
            return ""

    def screenshot(self, name):
        """Saves the display as logs/NAME.png; returns its path, or None."""
        out = self.logs / f"{name}.png"
        if self.xvfb and self.xvfb.display and shutil.which("import"):
            try:
                subprocess.run(["import", "-window", "root", str(out)],
                               env=dict(os.environ, DISPLAY=self.xvfb.display), timeout=20,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass
        return out if out.is_file() else None

    def run_second_copy(self, program, cwd):
        sc = self.sc
        self.second_log = RelayLog(self.logs / "second.relay", sc.codepage)
        started = time.monotonic()
        proc = self.wine.spawn([program], "second", cwd=cwd)
        self.note("second copy started")
        while proc.poll() is None and time.monotonic() < started + sc.second_within:
            time.sleep(0.05)
        if proc.poll() is None:
            self.screenshot("second-copy")
            self.failures.append(f"the second copy did not end within {sc.second_within:g}s")
            stop_process(proc)
        else:
            self.note(f"second copy ended after {time.monotonic() - started:.2f}s "
                      f"with exit code {proc.returncode} (its low byte)")
        self.second_log.finish()
        expected = sc.second.get("exit_code")
        code = self.whole_exit_code(self.second_log, proc.returncode)
        if expected is not None and proc.returncode is not None and code != expected:
            self.failures.append(f"the second copy's exit code {code}, expected {expected}")
        if not self.second_log.started:
            self.failures.append("the second copy never started the program: "
                                 + loader_complaints(self.logs / "second.relay"))
