# Build steps shared by scripts/test, scripts/demo and scripts/bench.
# Sourced with the project's root as the current folder.
VT_ROOT="$PWD"

# Which binaries the tests run, and in which Wine prefixes (VT_TEST_MODE):
#   shipped  the shipped 32-bit binaries: the unit tests and every scenario in a
#            32-bit prefix (Windows 95 ... XP as they shipped), and the wow64_
#            scenarios again in a 64-bit prefix, where the programs run under
#            WOW64 as on 64-bit Windows (Vista ... 11, XP x64, Server 2003);
#   twin     a 64-bit build of the same sources in a 64-bit prefix, for a host
#            whose processor runs no 32-bit code.
# Unset or "auto", the host decides: shipped where it runs 32-bit code. A mode
# the host cannot run is refused, never swapped for the other.
vt_test_mode()
{
    case "${VT_TEST_MODE:-auto}" in
        auto) if [ -z "$(vt_no_32bit_reason)" ]; then echo shipped; else echo twin; fi ;;
        shipped|twin) echo "$VT_TEST_MODE" ;;
        *) echo "VT_TEST_MODE=$VT_TEST_MODE: use shipped, twin or auto" >&2; return 1 ;;
    esac
}

# Stops with a clear message when the mode asked for cannot run here.
vt_check_test_mode()
{
    local mode reason
    mode="$(vt_test_mode)" || exit 2
    if [ "$mode" = shipped ]; then
        reason="$(vt_no_32bit_reason)"
        if [ -n "$reason" ]; then
            echo "VT_TEST_MODE=shipped cannot run here: $reason." >&2
            echo "Use VT_TEST_MODE=twin (or leave it unset) on this host." >&2
            exit 2
        fi
    elif ! timeout 60 /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
        echo "VT_TEST_MODE=twin cannot run here: Wine's 64-bit loader (wine64) does not run." >&2
        exit 2
    fi
}

# The processor of the Windows programs the tests run.
vt_test_arch()
{
    if [ "$(vt_test_mode)" = shipped ]; then echo i686; else echo x86_64; fi
}

# Why this host runs no 32-bit Windows program, or nothing when it can. Some
# virtual machines' processors fault on any 32-bit code whatever the kernel
# says, so the 32-bit loader is tried rather than trusted.
vt_no_32bit_reason()
{
    if [ ! -x /usr/lib/wine/wine ]; then
        echo "Wine's 32-bit loader (wine32) is not installed"
    elif ! timeout 20 /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
        echo "this machine's processor cannot execute 32-bit code (the 32-bit loader /lib/ld-linux.so.2 does not run)"
    elif [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
        echo "32-bit programs here run only under qemu's emulation, far too slowly for a Wine prefix"
    fi
}

# Says, before anything is built, which mode runs and why, what it stands for,
# and what vouches for the shipped binaries when it is not them.
vt_tell_test_binaries()
{
    local who="${1:-The tests run}" mode reason why
    vt_check_test_mode
    mode="$(vt_test_mode)"
    reason="$(vt_no_32bit_reason)"
    if [ -n "${VT_TEST_MODE:-}" ] && [ "$VT_TEST_MODE" != auto ]; then
        why="as VT_TEST_MODE asks"
    elif [ "$mode" = shipped ]; then
        why="this host runs 32-bit code"
    else
        why="$reason"
    fi
    echo "== Test mode: $mode ($why)"
    if [ "$mode" = shipped ]; then
        echo "$who the shipped 32-bit binaries in build/dist: in 32-bit Wine prefixes,"
        echo "as Windows 95 ... XP run them, and the wow64_ scenarios in 64-bit prefixes,"
        echo "under WOW64, as 64-bit Windows runs them."
    else
        echo "$who the 64-bit build of the same sources (build/tests/dist) in 64-bit"
        echo "Wine prefixes, not the shipped 32-bit binaries. VT_TEST_MODE=shipped runs"
        echo "those where the processor runs 32-bit code."
    fi
    echo "The shipped 32-bit binaries in build/dist are always built, with every warning an"
    echo "error (-Werror), and checked by their export and import tables (scripts/check-binaries,"
    echo "the test binaries.tables)."
    echo
}

# The compiler cache, only when VT_CCACHE=1 asks for it. Every file is compiled
# against a precompiled header of 90 to 160 MB, which the cache reads through
# for each file: on an empty cache the shipped tree took 130 s instead of 73 s,
# and a file found in the cache took longer than compiling it. A full build of
# the shipped tree from a filled cache took 41 s, so it pays only for whoever
# deletes the build trees and builds them again; a second run in the same tree
# compiles only what changed without it.
# Sets VT_LAUNCHER, the argument that tells CMake whether to use it.
vt_compiler_launcher()
{
    VT_LAUNCHER="-UCMAKE_CXX_COMPILER_LAUNCHER"
    [ "${VT_CCACHE:-0}" = 1 ] || return 0
    if ! command -v ccache >/dev/null 2>&1; then
        echo "VT_CCACHE=1: ccache is not installed (apt-get install ccache); building without it" >&2
        return 0
    fi
    # Without this sloppiness ccache never takes a file that uses a precompiled
    # header from the cache.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    VT_LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
}

# The shipped binaries: 32-bit, win32 thread model, in build/dist.
vt_build_dist()
{
    vt_compiler_launcher
    vt_step "configuring the shipped tree (build)" build/logs/configure-dist.log \
        cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw.cmake" "$VT_LAUNCHER" \
        -DVT_ARCH=i686 -DVT_THREADS=win32 -DCMAKE_BUILD_TYPE=Release
    vt_step_shown "building the shipped tree (build)" build/logs/build-dist.log \
        cmake --build build -j "$(nproc)"
}

# The tests (posix thread model, for GoogleTest), and the binaries the
# end-to-end tests run: the shipped ones where this host runs 32-bit code,
# else the 64-bit twins built in the test tree.
vt_build_tests()
{
    local arch e2e_bin debug_flags=-O0
    arch="$(vt_test_arch)"
    # Without debug information the test tree builds in a sixth less time (cold,
    # on 2 cores: 254 s against 306 s) and takes 450 MB rather than 760 MB;
    # VT_DEBUG_INFO=1 asks for it, for a debugger.
    if [ "${VT_DEBUG_INFO:-0}" = 1 ]; then
        debug_flags="-O0 -g"
    fi
    if [ "$arch" = i686 ]; then
        e2e_bin="$PWD/build/dist"
    else
        e2e_bin="$PWD/build/tests/dist"
    fi
    vt_compiler_launcher
    vt_step "configuring the test tree (build/tests)" build/logs/configure-tests.log \
        cmake -S . -B build/tests -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw.cmake" "$VT_LAUNCHER" \
        -DVT_ARCH="$arch" -DVT_THREADS=posix -DVT_BUILD_TESTS=ON -DVT_E2E_MODE="$(vt_test_mode)" \
        -DVT_E2E_BIN_DIR="$e2e_bin" -DVT_DIST_CHECK_DIR="$PWD/build/dist" \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" \
        -DCMAKE_C_FLAGS_DEBUG="$debug_flags"
    vt_step_shown "building the test tree (build/tests)" build/logs/build-tests.log \
        cmake --build build/tests -j "$(nproc)"
    VT_WINE="$(scripts/wine-loader "$e2e_bin/Vtrefresh.exe")"
    export VT_WINE
}

# The folder of the binaries the end-to-end tests run, as the test tree was
# configured with it (vt_build_tests): the shipped ones, or their 64-bit twins.
vt_e2e_bin_dir()
{
    sed -n 's/^VT_E2E_BIN_DIR:PATH=//p' "$VT_ROOT/build/tests/CMakeCache.txt"
}

# The kind of prefix a Wine loader makes: win32 for the 32-bit loader (Windows
# 95 ... XP as they shipped), win64 for the 64-bit one.
vt_prefix_kind()
{
    case "$1" in
        */wine64) echo win64 ;;
        *) echo win32 ;;
    esac
}

# The server of a prefix, by the one rule of scripts/wine-server: the kind its
# registry records, or for one not booted yet the kind VT_WINE's loader makes.
vt_wineserver()
{
    "$VT_ROOT/scripts/wine-server" "$1" "$(vt_prefix_kind "${VT_WINE:-}")"
}

# Runs one step of the set-up with its output in a log, and when it fails says
# which step, the command and the end of its log before returning its status:
# a script under `set -e` would otherwise end without a word.
#   vt_step WHAT LOG COMMAND...
vt_step()
{
    local what="$1" logfile="$2" status=0
    shift 2
    mkdir -p "$(dirname "$logfile")"
    "$@" </dev/null >"$logfile" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        vt_step_failed "$what" "$logfile" "$status" "$@"
    fi
    return "$status"
}

# The same for a step whose output is worth seeing as it goes (a build): it is
# shown and kept in the log.
vt_step_shown()
{
    local what="$1" logfile="$2" status=0
    shift 2
    mkdir -p "$(dirname "$logfile")"
    "$@" </dev/null 2>&1 | tee "$logfile" || true
    status="${PIPESTATUS[0]}"
    if [ "$status" -ne 0 ]; then
        vt_step_failed "$what" "$logfile" "$status" "$@"
    fi
    return "$status"
}

vt_step_failed()
{
    local what="$1" logfile="$2" status="$3"
    shift 3
    {
        echo
        echo "== FAILED: $what (exit status $status)"
        echo "   command: $*"
        if [ -s "$logfile" ]; then
            echo "   the last lines of its output ($logfile):"
            tail -n 20 "$logfile" | sed 's/^/   | /'
        else
            echo "   it printed nothing ($logfile is empty)"
        fi
    } >&2
}

# A new, empty Wine prefix whose server stays up while the tests run, so that
# each test program starts quickly. A server left over in the prefix is
# stopped first: removing the prefix under it would leave it running on files
# that are gone. The server gets a time limit (it ends on its own once no
# program has used it for that long, should vt_stop_prefix never run) and none
# of the caller's output: a server that forks into the background while it
# holds the caller's stdout or stderr keeps the caller's pipe open, and
# whoever reads that pipe waits for the server instead of the caller.
VT_SERVER_IDLE_SECONDS=300

vt_fresh_prefix()
{
    local prefix="$1" kind server logs
    kind="$(vt_prefix_kind "$VT_WINE")"
    server="$("$VT_ROOT/scripts/wine-server" "$kind")"
    logs="$(dirname "$prefix")/$(basename "$prefix")-logs"
    if [ -e "$prefix" ]; then
        vt_stop_prefix "$prefix"
    fi
    rm -rf "$prefix" "$logs"
    mkdir -p "$prefix" "$logs"
    # Every Wine program of the run starts this server if none is running.
    export WINESERVER="$server"
    WINEPREFIX="$prefix" vt_step "starting the $kind prefix's server" "$logs/server.log" \
        timeout 60 "$server" -p"$VT_SERVER_IDLE_SECONDS"
    WINEPREFIX="$prefix" WINEARCH="$kind" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        vt_step "booting the $kind prefix $prefix" "$logs/wineboot.log" \
        timeout 300 "$VT_WINE" wineboot -i
}

# Stops the prefix's server and waits until it has gone (-w returns at once
# when none is running).
vt_stop_prefix()
{
    local server
    server="$(vt_wineserver "$1")" || return 0
    WINEPREFIX="$1" timeout 30 "$server" -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX="$1" timeout 60 "$server" -w </dev/null >/dev/null 2>&1 || true
}
