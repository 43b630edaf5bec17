# Build steps shared by scripts/test, scripts/demo and scripts/bench.
# Sourced with the project's root as the current folder.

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
    cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw.cmake" "$VT_LAUNCHER" \
        -DVT_ARCH=i686 -DVT_THREADS=win32 -DCMAKE_BUILD_TYPE=Release >/dev/null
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
    cmake -S . -B build/tests -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw.cmake" "$VT_LAUNCHER" \
        -DVT_ARCH="$arch" -DVT_THREADS=posix -DVT_BUILD_TESTS=ON -DVT_E2E_MODE="$(vt_test_mode)" \
        -DVT_E2E_BIN_DIR="$e2e_bin" -DVT_DIST_CHECK_DIR="$PWD/build/dist" \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" \
        -DCMAKE_C_FLAGS_DEBUG="$debug_flags" >/dev/null
    cmake --build build/tests -j "$(nproc)"
    VT_WINE="$(scripts/wine-loader "$e2e_bin/Vtrefresh.exe")"
    export VT_WINE
}

vt_wineserver()
{
    if [ "${VT_WINE:-}" = /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wineserver64 ]; then
        echo /usr/lib/wine/wineserver64
    else
        echo /usr/lib/wine/wineserver
    fi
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
    local prefix="$1"
    if [ -e "$prefix" ]; then
        vt_stop_prefix "$prefix"
    fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
    WINEPREFIX="$prefix" timeout 60 "$(vt_wineserver)" -p"$VT_SERVER_IDLE_SECONDS" \
        </dev/null >/dev/null 2>&1
    local arch=win64
    [ "$(vt_test_mode)" = shipped ] && arch=win32
    WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        timeout 300 "$VT_WINE" wineboot -i </dev/null >/dev/null 2>&1
}

# Stops the prefix's server and waits until it has gone (-w returns at once
# when none is running).
vt_stop_prefix()
{
    local server
    server="$(vt_wineserver)"
    WINEPREFIX="$1" timeout 30 "$server" -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX="$1" timeout 60 "$server" -w </dev/null >/dev/null 2>&1 || true
}
