# shellcheck shell=bash disable=SC2034
# Shared by scripts/test and scripts/run: packages, the X display, the Wine prefix and its server.
# Sourced, not run. Callers set `set -euo pipefail` and call kestrova_cleanup from an EXIT trap.

KESTROVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# A prefix given by a relative path is taken from where the script was started.
case ${KESTROVA_WINEPREFIX:-/} in
/*) ;;
*) KESTROVA_WINEPREFIX=$PWD/$KESTROVA_WINEPREFIX ;;
esac
KESTROVA_PREFIX_VERSION=3 # raise when the prefix set-up below changes, so old prefixes are redone

kestrova_xvfb_pid=
kestrova_wine_used=
kestrova_tmp=

kestrova_log() { printf '\n== %s\n' "$*" >&2; }
kestrova_die() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Phase timing: `kestrova_phase NAME` starts a phase, `kestrova_phase_end` prints how long it took.
kestrova_phase_name=
kestrova_phase_start=
kestrova_phase_report=
kestrova_now() { date +%s.%N; }
kestrova_phase() {
    kestrova_phase_name=$1
    kestrova_phase_start=$(kestrova_now)
    kestrova_log "$1"
}
kestrova_phase_end() {
    local status=${1:-ok} seconds
    seconds=$(awk -v a="$kestrova_phase_start" -v b="$(kestrova_now)" 'BEGIN { printf "%.1f", b - a }')
    printf '== %s: %s s (%s)\n' "$kestrova_phase_name" "$seconds" "$status" >&2
    kestrova_phase_report+=$(printf '%-28s %8s s  %s' "$kestrova_phase_name" "$seconds" "$status")$'\n'
}

kestrova_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# Installs with apt-get only what is missing; the package index is refreshed only when something is.
kestrova_ensure_packages() {
    local missing=() p
    for p in "$@"; do
        kestrova_installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || kestrova_die "missing packages (${missing[*]}) and neither root nor sudo"
        sudo=(sudo)
    fi
    kestrova_log "installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# Wine is installed without its recommendations (sound, printing, GStreamer, ...), but its X11 driver
# loads these libraries at run time and draws differently without them (no XRender: no alpha-blended
# text or icons), so they are asked for by name.
KESTROVA_WINE_PACKAGES=(wine wine64 fonts-wine xvfb xauth fonts-wqy-microhei
    libxrender1 libxcursor1 libxi6 libxrandr2 libxinerama1 libxcomposite1 libxfixes3)
KESTROVA_MINGW_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    mingw-w64-x86-64-dev googletest)
KESTROVA_HOST_PACKAGES=(cmake ninja-build clang libclang-rt-14-dev googletest)

# The host tests link libFuzzer and the sanitizers; say so plainly if clang's runtimes are missing.
kestrova_check_clang_runtimes() {
    local dir lib
    dir=$(clang++ -print-runtime-dir)
    for lib in fuzzer asan ubsan_standalone; do
        [ -f "$dir/libclang_rt.$lib-x86_64.a" ] ||
            kestrova_die "clang's $lib runtime is missing in $dir (package libclang-rt-14-dev)"
    done
}

# Runs a command as a child and waits for it. Bash runs a trap only after a foreground child ends, so
# a signal sent to the script alone would wait for a whole test run; `wait` is cut short at once, and
# the cleanup then ends the child.
kestrova_child_pid=
kestrova_run() {
    "$@" &
    kestrova_child_pid=$!
    local status=0
    wait "$kestrova_child_pid" || status=$?
    kestrova_child_pid=
    return "$status"
}

kestrova_tmpdir() {
    [ -n "$kestrova_tmp" ] || kestrova_tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrova.XXXXXX")
}

# Starts an Xvfb of our own on the first free display and exports DISPLAY.
kestrova_start_xvfb() {
    kestrova_tmpdir
    local fifo=$kestrova_tmp/displayfd number=
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$kestrova_tmp/xvfb.log" 2>&1 &
    kestrova_xvfb_pid=$!
    # Xvfb writes the display number once it accepts connections; it closes the pipe if it fails.
    if ! read -r -t 30 number <"$fifo" || [ -z "$number" ]; then
        cat "$kestrova_tmp/xvfb.log" >&2 || true
        kestrova_die "Xvfb did not start"
    fi
    export DISPLAY=:$number
}

# The Wine prefix lives in the build folder and is made once. Its marker says "incomplete" until the
# last step is done, so a prefix left half-made by an interrupted run is made again.
kestrova_wine_env() {
    # A WINEPREFIX already in the environment is not used: this prefix may be deleted and made again.
    export WINEPREFIX=${KESTROVA_WINEPREFIX:-$KESTROVA_ROOT/build/mingw/wineprefix}
    export WINEDEBUG=${WINEDEBUG:--all}
    kestrova_prefix_marker=$WINEPREFIX/.kestrova-prefix
}

kestrova_prepare_prefix() {
    kestrova_wine_env
    local ready=
    [ "$(cat "$kestrova_prefix_marker" 2>/dev/null)" != "$KESTROVA_PREFIX_VERSION" ] || ready=1
    # Replace only a prefix of ours, or any Wine prefix: never a folder that is something else.
    if [ -z "$ready" ] && [ -d "$WINEPREFIX" ] && [ ! -e "$kestrova_prefix_marker" ] &&
        [ ! -e "$WINEPREFIX/drive_c" ] && [ ! -e "$WINEPREFIX/system.reg" ] && [ -n "$(ls -A "$WINEPREFIX")" ]; then
        kestrova_die "$WINEPREFIX exists and is not a Wine prefix; not replacing it"
    fi
    kestrova_wine_used=1
    # A server left running for this prefix would keep the display it was started with.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    [ -z "$ready" ] || return 0
    kestrova_log "creating the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    echo incomplete >"$kestrova_prefix_marker"
    # Without Mono and Gecko overridden, wineboot would wait on a dialog offering to download them.
    # The prefix gets no font settings (no replacements, no font links): the program has to show its
    # Chinese texts in a prefix as Wine makes it.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
    # The registry reaches the disk when the server ends; only then is the prefix complete.
    wineserver -w
    echo "$KESTROVA_PREFIX_VERSION" >"$kestrova_prefix_marker"
}

# One persistent server for the whole run, warmed once: otherwise every Wine start pays for a new one.
kestrova_start_wineserver() {
    kestrova_wine_used=1
    wineserver -p
    wine cmd /c exit
}

kestrova_cleanup() {
    [ -z "$kestrova_child_pid" ] || kill "$kestrova_child_pid" 2>/dev/null || true
    # Ends every Wine process of the prefix, also those of a prefix interrupted while being made.
    if [ -n "$kestrova_wine_used" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [ -n "$kestrova_xvfb_pid" ]; then
        kill "$kestrova_xvfb_pid" 2>/dev/null || true
        wait "$kestrova_xvfb_pid" 2>/dev/null || true
    fi
    [ -z "$kestrova_tmp" ] || rm -rf "$kestrova_tmp"
}
