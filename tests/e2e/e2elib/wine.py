"""Processes: Wine's loader and server for one prefix, the private X display,
and the rule for Wine's own tools (regedit, wineboot): a crash of one is a
problem of the machine, tried once more before it is reported as such."""

import os
import select
import shutil
import signal
import subprocess
import time
from pathlib import Path

from .common import WINE_LOADER_SCRIPT, WINE_SERVER_SCRIPT, EnvironmentProblem


# --------------------------------------------------------------------------
# Processes

def run_checked(cmd, timeout, env=None, what=None, **kwargs):
    try:
        return subprocess.run(cmd, env=env, timeout=timeout, stdin=subprocess.DEVNULL, **kwargs)
    except subprocess.TimeoutExpired:
        raise EnvironmentProblem(f"{what or cmd[0]} did not finish within {timeout}s: {cmd}")


def stop_process(proc, grace=5.0):
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.terminate()
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    except ProcessLookupError:
        pass


def wine_loader_for(exe):
    try:
        out = subprocess.run([str(WINE_LOADER_SCRIPT), str(exe)], capture_output=True,
                             text=True, timeout=30, check=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        raise EnvironmentProblem(f"wine-loader could not tell the loader for {exe}: {e}")
    loader = out.stdout.strip()
    if not os.access(loader, os.X_OK):
        raise EnvironmentProblem(f"the Wine loader {loader} for {exe} is not installed")
    return loader


def loader_kind(loader):
    """The kind of prefix a Wine loader makes: win64 for wine64, else win32."""
    return "win64" if Path(loader).name == "wine64" else "win32"


def wineserver_for(prefix_or_kind, kind=None):
    """The Wine server for a prefix (by the kind its registry records, else
    kind) or for a kind ("win32", "win64"): the one rule of scripts/wine-server."""
    cmd = [str(WINE_SERVER_SCRIPT), str(prefix_or_kind)] + ([kind] if kind else [])
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=30, check=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        said = getattr(e, "stderr", "") or ""
        raise EnvironmentProblem(f"wine-server could not tell the server for {prefix_or_kind}: "
                                 f"{said.strip() or e}")
    return out.stdout.strip()


class Xvfb:
    """A private X display, found with -displayfd so parallel runs don't collide."""

    def __init__(self, logdir):
        self.logdir = logdir
        self.proc = None
        self.display = None

    def start(self):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            raise EnvironmentProblem("this scenario answers boxes and needs Xvfb and xdotool")
        rfd, wfd = os.pipe()
        try:
            with open(self.logdir / "xvfb.log", "wb") as logf:
                self.proc = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(wfd,), stdin=subprocess.DEVNULL, stdout=logf, stderr=logf)
            os.close(wfd)
            wfd = None
            data = b""
            deadline = time.monotonic() + 20
            while b"\n" not in data:
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise EnvironmentProblem("Xvfb did not start (see xvfb.log)")
                ready, _, _ = select.select([rfd], [], [], left)
                if ready:
                    chunk = os.read(rfd, 64)
                    if not chunk:
                        raise EnvironmentProblem("Xvfb did not start (see xvfb.log)")
                    data += chunk
            self.display = ":" + data.decode().strip()
        finally:
            if wfd is not None:
                os.close(wfd)
            os.close(rfd)

    def stop(self):
        stop_process(self.proc)


class Wine:
    """One scenario prefix, its own persistent wineserver, and the processes in it."""

    def __init__(self, loader, prefix, logdir, display=None, kind=None):
        """kind: the prefix's kind ("win32", "win64") when its registry does
        not record it yet; by default the kind the loader makes."""
        self.loader = loader
        self.prefix = Path(prefix)
        self.server = wineserver_for(self.prefix, kind or loader_kind(loader))
        self.logdir = logdir
        self.display = display
        self.server_proc = None
        self.env = wine_env(prefix, self.server)
        if display:
            self.env["DISPLAY"] = display

    def start_server(self):
        with open(self.logdir / "wineserver.log", "wb") as logf:
            self.server_proc = subprocess.Popen(
                [self.server, "-f", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                stdout=logf, stderr=logf)
        # The server works in its own folder (where it has made its socket) once
        # it is ready; wine processes started before then would start a second one.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.server_proc.poll() is not None:
                raise EnvironmentProblem("wineserver ended at once (see wineserver.log)")
            try:
                if (Path(os.readlink(f"/proc/{self.server_proc.pid}/cwd")) / "socket").exists():
                    return
            except OSError:
                pass
            time.sleep(0.02)
        raise EnvironmentProblem("wineserver did not get ready within 20s")

    def stop_server(self):
        try:
            subprocess.run([self.server, "-k"], env=self.env, timeout=20,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        if self.server_proc is not None:
            try:
                self.server_proc.wait(10)
            except subprocess.TimeoutExpired:
                stop_process(self.server_proc)

    def run(self, args, timeout, what, log_name, cwd=None, debug="-all"):
        env = dict(self.env, WINEDEBUG=debug)
        with open(self.logdir / log_name, "wb") as logf:
            result = run_checked([self.loader] + list(args), timeout, env=env, what=what,
                                 cwd=cwd, stdout=logf, stderr=subprocess.STDOUT)
        return result.returncode

    def tool(self, args, timeout, what, log_name, failed=None, note=None):
        """Runs one of Wine's own tools (regedit, reg, wineboot). They have
        crashed inside Wine now and then under load, which says nothing about
        the scenario: one that crashes, ends with a non-zero code or ends in a
        way failed(code, output) calls a failure (its reason; None when all is
        well) is run once more, and a second failure is the machine's problem.
        Returns the output of the run that worked."""
        tries = []
        for attempt, name in enumerate((log_name, retry_log_name(log_name))):
            try:
                code = self.run(args, timeout, what, name)
            except EnvironmentProblem as e:   # it hung
                reason = str(e)
            else:
                output = (self.logdir / name).read_text(errors="replace")
                reason = tool_failure(code, output, failed)
                if reason is None:
                    return output
            tries.append(f"{reason} (logs/{name})")
            if attempt == 0 and note is not None:
                note(f"{what} failed: {reason}; running it once more")
        raise EnvironmentProblem(
            f"{what} failed twice, a problem of Wine on this machine, not of the scenario: "
            + "; then ".join(tries))

    def spawn(self, args, log_name, cwd=None, debug="+pid,+relay", extra_env=None, trace=None):
        """Starts a program with its relay trace (stderr) in LOG_NAME.relay, or
        into trace, a file object opened for it (a TracePipe's writer). Each
        line names its process: what the program starts (the wineboot a
        restart runs) inherits the trace and writes into it too."""
        env = dict(self.env, WINEDEBUG=debug, **(extra_env or {}))
        stdout = open(self.logdir / (log_name + ".out"), "wb")
        stderr = trace if trace is not None else open(self.logdir / (log_name + ".relay"), "wb")
        try:
            return subprocess.Popen([self.loader] + list(args), env=env, cwd=cwd,
                                    stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        finally:
            stdout.close()
            stderr.close()


# What Wine's loader says (its err class, on by default) when a new process
# finds its fixed addresses taken, as happens now and then on a loaded
# machine: the process never starts. A program's request that needed one (the
# wineboot a restart request starts, a Vtcheck the runner starts) then fails
# for the machine's reason, not the scenario's.
WINE_START_CLASH = "failed to map the shared user data"
# The WINEDEBUG of a program whose output the runner reads: nothing but that.
QUIET_BUT_START_CLASH = "-all,err+virtual"


def wine_start_clashes(logdir):
    """The logs of a run in which Wine could not start a process."""
    found = []
    for path in sorted(Path(logdir).glob("*")):
        if path.is_file() and path.suffix in (".relay", ".err", ".log", ".out"):
            try:
                if WINE_START_CLASH.encode() in path.read_bytes():
                    found.append(path.name)
            except OSError:
                pass
    return found


def retry_log_name(log_name):
    stem, dot, ext = log_name.rpartition(".")
    return f"{stem}.retry.{ext}" if dot else log_name + ".retry"


def tool_failure(code, output, failed=None):
    """Why a run of a Wine tool failed, or None. Wine reports a crash in its
    output ("wine: Unhandled page fault ...") and in the exit code."""
    crash = [line.strip() for line in output.splitlines() if "Unhandled" in line]
    if crash:
        return "it crashed: " + "; ".join(crash[:3])
    if code != 0:
        return f"it ended with exit code {code}" + (f": {output.strip()[:300]}" if output.strip() else "")
    return failed(code, output) if failed is not None else None


def wine_env(prefix, server=None):
    """The environment of Wine's programs in the prefix; a loader that finds no
    server running starts server (the prefix's own, see wineserver_for)."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    for name in ("WAYLAND_DISPLAY", "WINEARCH", "WINESERVER", "WINELOADER"):
        env.pop(name, None)
    if server:
        env["WINESERVER"] = server
    env["WINEPREFIX"] = str(prefix)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return env




def clear_work_dir(work):
    """Removes a work dir (or a table's, with one per personality in it), ending
    first what a run that was killed outright left running there."""
    if not work.exists():
        return
    for run in [work] + [d for d in work.iterdir() if d.is_dir() and not d.is_symlink()]:
        try:
            pid = int((run / "xvfb.pid").read_text())
            if "Xvfb" in Path(f"/proc/{pid}/cmdline").read_text(errors="replace"):
                os.kill(pid, signal.SIGKILL)
        except (OSError, ValueError):
            pass
        if (run / "prefix" / "system.reg").exists():
            # Stopped, and gone (-w), before its files are: a server whose
            # prefix is removed under it goes on running. Any server of either
            # kind answers for a prefix it serves.
            servers = {wineserver_for(kind) for kind in ("win32", "win64")
                       if os.access(WINE_SERVER_SCRIPT, os.X_OK)}
            for server in sorted(servers):
                for flag in ("-k", "-w"):
                    try:
                        subprocess.run([server, flag], env=wine_env(run / "prefix", server), timeout=30,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
                    except subprocess.TimeoutExpired:
                        pass
    shutil.rmtree(work)
