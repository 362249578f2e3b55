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

kestrova_xvfb_pids=()
kestrova_wine_used=
kestrova_tmp=
# Every prefix whose server this run started or ended: each is ended at clean-up.
kestrova_prefixes=()

# Every program a run starts, Wine's included, inherits this mark in its environment (Wine passes its
# environment on to the programs it starts), so that clean-up finds them all by it, even those whose
# Wine server is gone and which no `wineserver -k` reaches any more.
# Background jobs of the calling script, ended first at clean-up.
kestrova_background_pids=()

# Notes a prefix whose server the run starts or ends.
kestrova_use_prefix() {
    kestrova_wine_used=1
    local known
    for known in "${kestrova_prefixes[@]}"; do
        [ "$known" != "$1" ] || return 0
    done
    kestrova_prefixes+=("$1")
}

# Only the shell that made the mark ends what carries it: a script that this run starts and that
# sources this file too inherits the mark, not the clean-up of everything that carries it.
kestrova_run_marked=
kestrova_mark_run() {
    KESTROVA_RUN=$$.$(date +%s%N)
    export KESTROVA_RUN
    kestrova_run_marked=1
}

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

# dpkg lists a package once per architecture it is known for (wine32:amd64 and wine32:i386 beside a
# 64-bit one, say); it counts as installed when it is installed for this machine's own architecture,
# or is one for all.
kestrova_installed() {
    local arch
    arch=$(dpkg --print-architecture) || return 1
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null |
        awk -v arch="$arch" '$1 == "installed" && ($2 == arch || $2 == "all") { found = 1 } END { exit !found }'
}

# How long apt-get waits for the package lock that another apt-get or dpkg holds, in seconds.
KESTROVA_APT_LOCK_WAIT=${KESTROVA_APT_LOCK_WAIT:-600}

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
    # Another run (or the system's own updates) may hold a lock: wait for it rather than fail. The
    # install waits by itself; the update does not for the lock of the package lists, so it is tried
    # again while that is its error.
    local wait=(-o "DPkg::Lock::Timeout=$KESTROVA_APT_LOCK_WAIT") status
    local until=$((SECONDS + KESTROVA_APT_LOCK_WAIT))
    kestrova_tmpdir
    while :; do
        status=0
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive LC_MESSAGES=C apt-get "${wait[@]}" update -q \
            2>"$kestrova_tmp/apt-update.err" || status=$?
        cat "$kestrova_tmp/apt-update.err" >&2
        [ "$status" -ne 0 ] || break
        grep -q 'Could not get lock' "$kestrova_tmp/apt-update.err" && [ "$SECONDS" -lt "$until" ] ||
            return "$status"
        kestrova_log "waiting for the lock of the package lists"
        sleep 5
    done
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get "${wait[@]}" install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# Wine is installed without its recommendations (sound, printing, GStreamer, ...), but its X11 driver
# loads these libraries at run time and draws differently without them (no XRender: no alpha-blended
# text or icons), so they are asked for by name.
KESTROVA_WINE_PACKAGES=(wine wine64 fonts-wine xvfb xauth fonts-wqy-microhei
    libxrender1 libxcursor1 libxi6 libxrandr2 libxinerama1 libxcomposite1 libxfixes3)
KESTROVA_MINGW_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    mingw-w64-x86-64-dev googletest)
KESTROVA_HOST_PACKAGES=(cmake ninja-build clang libclang-rt-14-dev googletest)
# The second compiler of the Windows program and the analyser of the program's own code.
KESTROVA_CLANG_PACKAGES=(clang clang-tidy)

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

# Starts an Xvfb of our own on the first free display and sets the variable named by $1 to it (":N").
kestrova_new_xvfb() {
    kestrova_tmpdir
    local fifo log number=
    fifo=$(mktemp -u "$kestrova_tmp/displayfd.XXXXXX")
    log=$fifo.log
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
    kestrova_xvfb_pids+=($!)
    # Xvfb writes the display number once it accepts connections; it closes the pipe if it fails.
    if ! read -r -t 30 number <"$fifo" || [ -z "$number" ]; then
        cat "$log" >&2 || true
        kestrova_die "Xvfb did not start"
    fi
    printf -v "$1" ':%s' "$number"
}

# Starts an Xvfb of our own on the first free display and exports DISPLAY.
kestrova_start_xvfb() {
    kestrova_new_xvfb DISPLAY
    export DISPLAY
}

# The Wine prefix lives in the build folder and is made once. Its marker says "incomplete" until the
# last step is done, so a prefix left half-made by an interrupted run is made again. A complete one
# names what made it: the set-up below, Wine's version and the architectures Wine is installed for. A
# prefix made by a 64-bit Wine alone does not start programs once 32-bit Wine is added ("could not
# load kernel32.dll"), so a prefix made by another Wine is made again too.
kestrova_wine_env() {
    # A WINEPREFIX already in the environment is not used: this prefix may be deleted and made again.
    export WINEPREFIX=${KESTROVA_WINEPREFIX:-$KESTROVA_ROOT/build/mingw/wineprefix}
    export WINEDEBUG=${WINEDEBUG:--all}
    kestrova_prefix_marker=$WINEPREFIX/.kestrova-prefix
}

# What the marker of a complete prefix says: the set-up's version, `wine --version` and the
# architectures Wine's libraries are installed for.
kestrova_prefix_stamp() {
    local version architectures inf
    version=$(wine --version 2>/dev/null) || version=unknown
    architectures=$(dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' libwine 2>/dev/null |
        awk '$1 == "installed" { print $2 }' | sort | tr '\n' ' ')
    # Wine updates a prefix, writing its DLLs again, when its wine.inf is newer than the prefix: then
    # the prefix is made again instead, also when Wine's version reads the same.
    inf=$(stat -c '%Y' "${KESTROVA_WINE_INF:-/usr/share/wine/wine.inf}" 2>/dev/null) || inf=unknown
    printf 'set-up %s\n%s\narchitectures %s\nwine.inf %s\n' "$KESTROVA_PREFIX_VERSION" "$version" \
        "${architectures% }" "$inf"
}

kestrova_prepare_prefix() {
    kestrova_wine_env
    local ready= stamp
    stamp=$(kestrova_prefix_stamp)
    [ "$(cat "$kestrova_prefix_marker" 2>/dev/null)" != "$stamp" ] || ready=1
    # Replace only a prefix of ours, or any Wine prefix: never a folder that is something else.
    if [ -z "$ready" ] && [ -d "$WINEPREFIX" ] && [ ! -e "$kestrova_prefix_marker" ] &&
        [ ! -e "$WINEPREFIX/drive_c" ] && [ ! -e "$WINEPREFIX/system.reg" ] && [ -n "$(ls -A "$WINEPREFIX")" ]; then
        kestrova_die "$WINEPREFIX exists and is not a Wine prefix; not replacing it"
    fi
    kestrova_use_prefix "$WINEPREFIX"
    # A server left running for this prefix would keep the display it was started with.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    [ -z "$ready" ] || return 0
    if [ -e "$kestrova_prefix_marker" ]; then
        kestrova_log "creating the Wine prefix $WINEPREFIX again: it was made by"
        sed 's/^/    /' "$kestrova_prefix_marker" >&2
        printf '  and this is\n' >&2
        printf '%s\n' "$stamp" | sed 's/^/    /' >&2
    else
        kestrova_log "creating the Wine prefix $WINEPREFIX"
    fi
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    echo incomplete >"$kestrova_prefix_marker"
    # Without Mono and Gecko overridden, wineboot would wait on a dialog offering to download them.
    # The prefix gets no font settings (no replacements, no font links): the program has to show its
    # Chinese texts in a prefix as Wine makes it.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
    # The registry reaches the disk when the server ends; only then is the prefix complete.
    wineserver -w
    printf '%s\n' "$stamp" >"$kestrova_prefix_marker"
}

# One persistent server for the whole run, warmed once: otherwise every Wine start pays for a new one.
# The warming call also says whether a window manager manages Wine's windows: `managed` (Wine's own
# default) or `unmanaged`. On a display without a manager, such as our Xvfb, Wine waits for one to
# take each managed window it hides away, 2 s every time (measured: hiding or destroying a shown
# window took 2.0 s; unmanaged, 4 ms). Unmanaged windows get the X focus from Wine itself: a window
# asked once to come to the front may stay behind under load, and one that appears under the pointer
# is sent no move; the tests ask again in both cases, as a user clicks again or nudges the mouse.
kestrova_start_wineserver() {
    local windows=${1:-managed} key='HKCU\Software\Wine\X11 Driver'
    kestrova_use_prefix "$WINEPREFIX"
    wineserver -p
    if [ "$windows" = unmanaged ]; then
        wine reg add "$key" /v Managed /t REG_SZ /d N /f >/dev/null
    else
        # Fails when the value is not there, which is Wine's default as well.
        wine reg delete "$key" /v Managed /f >/dev/null 2>&1 || true
    fi
}

# A 32-bit number, negative ones too, as the hexadecimal digits of its four bytes, least first.
kestrova_le32_hex() {
    local n=$(($1 & 0xFFFFFFFF))
    printf '%02x%02x%02x%02x' $((n & 255)) $(((n >> 8) & 255)) $(((n >> 16) & 255)) $(((n >> 24) & 255))
}

# A LOGFONTW as the hexadecimal digits of its 92 bytes: height $1, weight $2, face $3 (ASCII, at most 31
# characters), the default character set and Wine's own pitch and family; everything else zero.
kestrova_logfont_hex() {
    local height=$1 weight=$2 face=$3 hex= i c
    hex+=$(kestrova_le32_hex "$height")$(kestrova_le32_hex 0)$(kestrova_le32_hex 0)$(kestrova_le32_hex 0)
    hex+=$(kestrova_le32_hex "$weight")
    # italic, underline, strike-out, DEFAULT_CHARSET, precisions, quality, pitch and family
    hex+=00000001000000''22
    for ((i = 0; i < 32; i++)); do
        c=0
        [ "$i" -lt "${#face}" ] && printf -v c '%d' "'${face:i:1}"
        hex+=$(printf '%02x00' "$c")
    done
    printf '%s\n' "$hex"
}

# Wine draws window titles and menus in the prefix's caption and menu fonts, "MS Shell Dlg" (Tahoma),
# which has no Chinese: a title such as "提示" shows as boxes. Windows' own fonts show it. So the
# prefix a user runs the tool in gets a face with Chinese for them; the message font, which the
# program itself looks at and answers for, stays Wine's.
kestrova_title_fonts() {
    local key='HKCU\Control Panel\Desktop\WindowMetrics' face='WenQuanYi Micro Hei'
    wine reg add "$key" /v CaptionFont /t REG_BINARY /d "$(kestrova_logfont_hex -11 700 "$face")" /f >/dev/null
    wine reg add "$key" /v SmCaptionFont /t REG_BINARY /d "$(kestrova_logfont_hex -11 400 "$face")" /f >/dev/null
    wine reg add "$key" /v MenuFont /t REG_BINARY /d "$(kestrova_logfont_hex -11 400 "$face")" /f >/dev/null
}

# A copy of the prefix $1 at $2 for a desktop of its own, made again whenever $1 was made again and
# otherwise kept; its registry is the one of $1 each time, so that the copy starts where $1 does.
# Needs the servers of both ended, so that their registries are on disk.
# The copy shares with $1, through hard links, the files of drive_c that Wine writes only when it
# makes or updates a prefix: its DLLs and programs, most of a prefix's size. Wine updates a prefix
# only when its own files change, and then $1 is made again (the stamp names Wine's version and its
# wine.inf) and the copy with it, so a shared file is never written. A test may put a file of its own
# in place of one of them, which makes a new file under the old name and leaves the shared one as it
# is. What Wine and the programs write as they run is the copy's own: the registry, the update stamp
# and the other files at the top, and the users' folders. Where hard links cannot be made (the copy
# on another file system), drive_c is copied whole.
kestrova_copy_prefix() {
    local from=$1 to=$2 stamp
    stamp=$(
        printf 'copy of %s, made ' "$from"
        stat -c '%Y %i' "$from/.kestrova-prefix"
        cat "$from/.kestrova-prefix"
    ) || return 1
    if [ "$(cat "$to/.kestrova-copy" 2>/dev/null)" = "$stamp" ]; then
        cp -p "$from"/*.reg "$to/"
    else
        rm -rf "$to" "$to.part"
        mkdir -p "$to.part"
        find "$from" -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a -t "$to.part/" {} + || return 1
        if [ -d "$from/drive_c" ]; then
            if ! cp -al "$from/drive_c" "$to.part/drive_c" 2>/dev/null; then
                rm -rf "$to.part/drive_c"
                cp -a "$from/drive_c" "$to.part/drive_c"
            fi
            if [ -d "$from/drive_c/users" ]; then
                rm -rf "$to.part/drive_c/users"
                cp -a "$from/drive_c/users" "$to.part/drive_c/users"
            fi
        fi
        mv "$to.part" "$to"
        printf '%s\n' "$stamp" >"$to/.kestrova-copy"
    fi
}

# Under Wine the desktop's process (explorer.exe /desktop) is started by the first program that needs
# the desktop, inherits its standard error and ends only a moment after the last program has left the
# desktop. Started by a test, it would hold that test's output open, and CTest waits for that. So a
# program that holds the desktop for the whole run (tests/win/fixtures/hold_desktop.cpp) is started
# first, and the desktop's process is its; it says "ready" once the desktop exists.
kestrova_hold_desktop() {
    local program=$1 ready= fifo
    kestrova_use_prefix "$WINEPREFIX"
    kestrova_tmpdir
    fifo=$(mktemp -u "$kestrova_tmp/desktop-ready.XXXXXX")
    mkfifo "$fifo"
    wine "$program" </dev/null >"$fifo" 2>/dev/null &
    if ! read -r -t 30 ready <"$fifo" || [ "$ready" != ready ]; then
        kestrova_die "the Wine desktop did not start for $program"
    fi
}

# The resource file that tells CTest of the desktops numbered NUMBER...: one slot each, since a desktop
# holds one desktop test at a time (two on one display would catch each other's input).
kestrova_desktops_json() {
    local separator= number
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktop": ['
    for number; do
        printf '%s{"id": "%s", "slots": 1}' "$separator" "$number"
        separator=', '
    done
    printf ']}]}\n'
}

# The processes that carry this run's mark (see kestrova_mark_run), but not this shell.
kestrova_marked_processes() {
    [ -n "$kestrova_run_marked" ] && [ -n "${KESTROVA_RUN:-}" ] || return 0
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
        # A process may end while it is read; what cannot be read is not ours to end.
        { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "KESTROVA_RUN=$KESTROVA_RUN" && echo "$pid"
    done
    return 0
}

# Ends what is still running of this run: the child, the Wine servers and their programs, the
# displays, and then whatever else carries the run's mark, such as the programs of a Wine server that
# crashed, which no server ends any more.
kestrova_cleanup() {
    local pid pids left prefix
    for pid in "$kestrova_child_pid" "${kestrova_background_pids[@]}"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    # Ends every Wine process of each prefix, also those of a prefix interrupted while being made.
    if [ -n "$kestrova_wine_used" ]; then
        pids=
        for prefix in "${kestrova_prefixes[@]}"; do
            (
                WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
                WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
            ) &
            pids+=" $!"
        done
        # shellcheck disable=SC2086
        [ -z "$pids" ] || wait $pids 2>/dev/null || true
    fi
    for pid in "${kestrova_xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=$(kestrova_marked_processes)
    if [ -n "$pids" ]; then
        # shellcheck disable=SC2086
        kill $pids 2>/dev/null || true
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            left=
            for pid in $pids; do
                ! kill -0 "$pid" 2>/dev/null || left+=" $pid"
            done
            [ -n "$left" ] || break
            sleep 0.2
        done
        # shellcheck disable=SC2086
        [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
    fi
    [ -z "$kestrova_tmp" ] || rm -rf "$kestrova_tmp"
}
