"""The pristine prefix, booted once per Wine version and shared by every
scenario through hard links to Wine's own program files."""

import fcntl
import hashlib
import json
import os
import shutil
import subprocess
import time
from pathlib import Path

from .common import EnvironmentProblem, log
from .wine import wine_env, wineserver_for

# Bump when the way the pristine prefix is made changes, so cached ones are rebuilt.
PREFIX_RECIPE = "2"

# Files of Wine's own that a scenario prefix shares (hard links) with the
# cached pristine prefix instead of copying ~1 GB each time.
SHARED_EXTENSIONS = {".dll", ".exe", ".nls", ".sys", ".drv", ".ocx", ".cpl", ".acm",
                     ".tlb", ".msstyles", ".ds", ".com", ".ax", ".ttf", ".fon"}


# --------------------------------------------------------------------------
# The pristine prefix, made once and shared by every scenario

class PrefixCache:
    """A freshly booted prefix kept under the work dir's parent. Scenarios get a
    copy in which Wine's own program files are hard links to the cached ones
    (they are never written in place by Wine); a check before and after each
    scenario makes sure none of them changed."""

    def __init__(self, root, boot_loader, arch="win64"):
        self.root = Path(root)
        self.boot_loader = boot_loader
        self.arch = arch
        # What the prefix is made of: the Wine that boots it, and which loaders
        # work (a prefix booted without a working 32-bit Wine lacks its half).
        loaders = []
        for loader in sorted({boot_loader, "/usr/lib/wine/wine", "/usr/lib/wine/wine64"}):
            try:
                out = subprocess.run([loader, "--version"], capture_output=True, text=True,
                                     timeout=60)
                loaders.append(f"{loader}={out.stdout.strip() if out.returncode == 0 else 'unusable'}")
            except OSError:
                loaders.append(f"{loader}=missing")
        ident = f"{PREFIX_RECIPE}|{arch}|{boot_loader}|{'|'.join(loaders)}|{os.getuid()}"
        self.key = "prefix-" + hashlib.sha256(ident.encode()).hexdigest()[:12]
        self.dir = self.root / self.key
        self.manifest_path = self.root / (self.key + ".shared.json")

    def _lock(self):
        self.root.mkdir(parents=True, exist_ok=True)
        fd = os.open(self.root / "lock", os.O_CREAT | os.O_RDWR, 0o644)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd

    def ensure(self):
        """Makes sure a sound pristine prefix exists; returns seconds spent making one."""
        fd = self._lock()
        try:
            if self.dir.is_dir() and self.manifest_path.is_file() and not self.changed_files():
                return 0.0
            started = time.monotonic()
            self._remove(self.dir)
            self.manifest_path.unlink(missing_ok=True)
            for stale in self.root.glob("prefix-*"):
                if stale.name.startswith(self.key + ".tmp") or not stale.name.startswith(self.key):
                    self._remove(stale)
            tmp = self.root / f"{self.key}.tmp-{os.getpid()}"
            self._boot(tmp)
            shared = {}
            for path in sorted(tmp.rglob("*")):
                if self._is_shared(tmp, path):
                    st = path.stat()
                    shared[str(path.relative_to(tmp))] = [st.st_size, st.st_mtime_ns, st.st_mode]
            tmp.rename(self.dir)
            self.manifest_path.write_text(json.dumps(shared))
            return time.monotonic() - started
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
            os.close(fd)

    def _boot(self, tmp):
        """Boots a new prefix in tmp; a boot that hangs or crashes is tried once
        more in a clean folder, as Wine's tools now and then crash under load."""
        log(f"making a pristine Wine prefix in {tmp} (once per Wine version)")
        server = wineserver_for(self.arch)
        env = wine_env(tmp, server)
        env["WINEARCH"] = self.arch
        why = None
        (self.root / "wineboot.log").write_bytes(b"")
        for attempt in range(2):
            self._remove(tmp)
            with open(self.root / "wineboot.log", "ab") as logf:
                try:
                    subprocess.run([self.boot_loader, "wineboot", "-i"], env=env, timeout=600,
                                   stdin=subprocess.DEVNULL, stdout=logf, stderr=logf)
                    subprocess.run([server, "-w"], env=env, timeout=120, stdin=subprocess.DEVNULL,
                                   stdout=logf, stderr=logf)
                except subprocess.TimeoutExpired:
                    subprocess.run([server, "-k"], env=env, timeout=30, stdin=subprocess.DEVNULL,
                                   stdout=logf, stderr=logf)
                    why = "wineboot -i did not finish"
                    continue
            if (tmp / "system.reg").is_file() and (tmp / "drive_c" / "windows").is_dir():
                return
            why = "wineboot -i made no usable prefix"
            if attempt == 0:
                log(f"{why}; booting once more")
        raise EnvironmentProblem(f"{why}, twice: a problem of Wine on this machine; "
                                 f"see {self.root}/wineboot.log")

    @staticmethod
    def _is_shared(top, path):
        if path.is_symlink() or not path.is_file():
            return False
        rel = path.relative_to(top).parts
        return (len(rel) > 2 and rel[0] == "drive_c" and rel[1].lower() == "windows"
                and path.suffix.lower() in SHARED_EXTENSIONS)

    @staticmethod
    def _remove(path):
        if path.is_symlink() or path.is_file():
            path.unlink()
        elif path.is_dir():
            shutil.rmtree(path)

    def changed_files(self):
        try:
            shared = json.loads(self.manifest_path.read_text())
        except (OSError, ValueError):
            return ["(manifest unreadable)"]
        changed = []
        for rel, (size, mtime, mode) in shared.items():
            try:
                st = (self.dir / rel).stat()
            except OSError:
                changed.append(rel)
                continue
            if st.st_size != size or st.st_mtime_ns != mtime or st.st_mode != mode:
                changed.append(rel)
        return changed

    def copy_to(self, dest):
        shared = set(json.loads(self.manifest_path.read_text()))
        src_top = self.dir
        for root, dirs, files in os.walk(src_top):
            rel_root = Path(root).relative_to(src_top)
            out_root = dest / rel_root
            out_root.mkdir(parents=True, exist_ok=True)
            shutil.copystat(root, out_root, follow_symlinks=False)
            for name in dirs + files:
                src = Path(root) / name
                out = out_root / name
                if src.is_symlink():
                    os.symlink(os.readlink(src), out)
                elif name in files:
                    rel = str(rel_root / name)
                    if rel in shared:
                        os.link(src, out)
                    else:
                        shutil.copy2(src, out)
            dirs[:] = [d for d in dirs if not (Path(root) / d).is_symlink()]

    def invalidate(self):
        fd = self._lock()
        try:
            self.manifest_path.unlink(missing_ok=True)
        finally:
            fcntl.flock(fd, fcntl.LOCK_UN)
            os.close(fd)
