#!/usr/bin/env bash
# Tests of scripts/common.sh with stand-ins for dpkg, dpkg-query, apt-get and Wine's commands on PATH:
# which packages count as installed, when apt-get is called, and when the Wine prefix is made again.
# Prints one line per failed check; exits non-zero when any failed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-scripts.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"

# `dpkg-query -W -f=FORMAT PACKAGE` fills FORMAT's status and architecture fields once for each line
# of $work/db/PACKAGE ("STATUS ARCH", one line per architecture dpkg knows the package for), with
# nothing between them, as dpkg-query does; it fails as for an unknown name when there is no file.
cat >"$bin/dpkg-query" <<'STAND_IN'
#!/usr/bin/env bash
format=
for arg; do
    case $arg in -f=*) format=${arg#-f=} ;; esac
done
package=${*: -1}
[ -f "$KESTROVA_TEST_DB/$package" ] || { echo "dpkg-query: no packages found matching $package" >&2; exit 1; }
while read -r status arch; do
    out=${format//'${db:Status-Status}'/$status}
    printf '%b' "${out//'${Architecture}'/$arch}"
done <"$KESTROVA_TEST_DB/$package"
STAND_IN
cat >"$bin/dpkg" <<'STAND_IN'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
STAND_IN
cat >"$bin/apt-get" <<'STAND_IN'
#!/bin/sh
echo "apt-get $*" >>"$KESTROVA_TEST_CALLS"
STAND_IN
cat >"$bin/wine" <<'STAND_IN'
#!/bin/sh
[ "$1" = --version ] && cat "$KESTROVA_TEST_WINE_VERSION"
[ "$1" = reg ] && echo "wine $*" >>"$KESTROVA_TEST_CALLS"
exit 0
STAND_IN
cat >"$bin/wineboot" <<'STAND_IN'
#!/bin/sh
echo wineboot >>"$KESTROVA_TEST_CALLS"
mkdir -p "$WINEPREFIX/drive_c" && touch "$WINEPREFIX/system.reg"
STAND_IN
printf '#!/bin/sh\nexit 0\n' >"$bin/wineserver"
chmod +x "$bin"/*

export PATH=$bin:$PATH KESTROVA_TEST_DB=$work/db KESTROVA_TEST_CALLS=$work/calls
export KESTROVA_TEST_WINE_VERSION=$work/wine-version
mkdir -p "$KESTROVA_TEST_DB"
echo 'wine-8.0 (Debian 8.0~repack-4)' >"$KESTROVA_TEST_WINE_VERSION"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
package() { # package NAME "STATUS ARCH"...
    local name=$1
    shift
    printf '%s\n' "$@" >"$KESTROVA_TEST_DB/$name"
}

# Each case runs in a shell of its own, as scripts/test and scripts/run source the file.
in_common() {
    (
        # shellcheck source=scripts/common.sh
        source "$root/scripts/common.sh"
        trap kestrova_cleanup EXIT
        "$@"
    )
}

# --- Which packages count as installed -------------------------------------------------------------

package wine64-both 'installed amd64' 'installed i386'
package wine-all 'installed all'
package only-foreign 'not-installed amd64' 'installed i386'
package only-native 'installed amd64' 'not-installed i386'
package removed 'config-files amd64'
package half 'half-configured amd64'
package none 'not-installed amd64'
for p in wine64-both wine-all only-native; do
    in_common kestrova_installed "$p" || fail "$p counts as not installed"
done
for p in only-foreign removed half none unknown-package; do
    ! in_common kestrova_installed "$p" || fail "$p counts as installed"
done

# --- apt-get runs only for what is missing ---------------------------------------------------------

: >"$KESTROVA_TEST_CALLS"
in_common kestrova_ensure_packages wine64-both wine-all only-native >/dev/null 2>&1 ||
    fail "kestrova_ensure_packages failed with everything installed"
[ ! -s "$KESTROVA_TEST_CALLS" ] || fail "apt-get ran with everything installed: $(cat "$KESTROVA_TEST_CALLS")"

: >"$KESTROVA_TEST_CALLS"
in_common kestrova_ensure_packages wine64-both only-foreign >/dev/null 2>&1 ||
    fail "kestrova_ensure_packages failed with a package missing"
grep -q 'install .* only-foreign$' "$KESTROVA_TEST_CALLS" || fail "the missing package was not installed"
grep -q 'DPkg::Lock::Timeout=' "$KESTROVA_TEST_CALLS" || fail "apt-get does not wait for the lock"
! grep -q 'wine64-both' "$KESTROVA_TEST_CALLS" || fail "an installed package was installed again"

# --- The caption and menu fonts of the prefix scripts/run uses have a face with Chinese ----------

# The face's UTF-16 code units from byte 28 of a LOGFONTW given as hexadecimal digits.
face_of() {
    local hex=$1 face= i unit
    for ((i = 56; i + 4 <= ${#hex}; i += 4)); do
        unit=$((16#${hex:i+2:2}${hex:i:2}))
        [ "$unit" -ne 0 ] || break
        face+=$(printf "\\x$(printf '%02x' "$unit")")
    done
    printf '%s' "$face"
}
hex=$(in_common kestrova_logfont_hex -11 700 'WenQuanYi Micro Hei')
[ "${#hex}" -eq 184 ] || fail "a LOGFONTW is 92 bytes, not $((${#hex} / 2))"
[ "${hex:0:8}" = f5ffffff ] || fail "the height -11 is written as ${hex:0:8}"
[ "${hex:32:8}" = bc020000 ] || fail "the weight 700 is written as ${hex:32:8}"
[ "${hex:46:2}" = 01 ] || fail "the character set is ${hex:46:2}, not DEFAULT_CHARSET"
[ "$(face_of "$hex")" = 'WenQuanYi Micro Hei' ] || fail "the face reads back as '$(face_of "$hex")'"
: >"$KESTROVA_TEST_CALLS"
in_common kestrova_title_fonts || fail "kestrova_title_fonts failed"
for value in CaptionFont SmCaptionFont MenuFont; do
    set_to=$(sed -n "s|.*WindowMetrics /v $value /t REG_BINARY /d \([0-9a-f]\{184\}\) /f\$|\1|p" "$KESTROVA_TEST_CALLS")
    [ -n "$set_to" ] || fail "$value is not set: $(cat "$KESTROVA_TEST_CALLS")"
    [ "$(face_of "$set_to")" = 'WenQuanYi Micro Hei' ] || fail "$value's face is '$(face_of "$set_to")'"
done
! grep -q 'MessageFont' "$KESTROVA_TEST_CALLS" || fail "the message font, which the program answers for, was changed"

# --- The prefix is made again when Wine is not the one that made it --------------------------------

export KESTROVA_WINEPREFIX=$work/prefix
prepare() {
    : >"$KESTROVA_TEST_CALLS"
    in_common kestrova_prepare_prefix >/dev/null 2>&1 || fail "kestrova_prepare_prefix failed ($1)"
}
made() { grep -q wineboot "$KESTROVA_TEST_CALLS"; }

package libwine 'installed amd64' 'not-installed i386'
prepare "first run"
made || fail "no prefix was made on the first run"
prepare "second run"
! made || fail "the prefix was made again with the same Wine"
# Wine would update the prefix's DLLs in place, which the desktops' copies share, when its wine.inf
# changes under the same version: the prefix is made again instead.
export KESTROVA_WINE_INF=$work/wine.inf
echo inf >"$KESTROVA_WINE_INF"
touch -d '2 hours ago' "$KESTROVA_WINE_INF"
prepare "wine.inf named"
prepare "the same wine.inf"
! made || fail "the prefix was made again with the same wine.inf"
touch -d '1 hour ago' "$KESTROVA_WINE_INF"
prepare "a newer wine.inf"
made || fail "the prefix was kept although Wine's wine.inf changed"

package libwine 'installed amd64' 'installed i386'
prepare "32-bit Wine added"
made || fail "the prefix was kept after 32-bit Wine was added"
prepare "after 32-bit Wine"
! made || fail "the prefix was made again with the same two architectures"

echo 'wine-9.0 (Debian 9.0~repack-1)' >"$KESTROVA_TEST_WINE_VERSION"
prepare "Wine upgraded"
made || fail "the prefix was kept after Wine was upgraded"

echo incomplete >"$KESTROVA_WINEPREFIX/.kestrova-prefix"
prepare "half made"
made || fail "a half-made prefix was kept"

rm -rf "$KESTROVA_WINEPREFIX"
mkdir -p "$KESTROVA_WINEPREFIX"
echo mine >"$KESTROVA_WINEPREFIX/notes.txt"
: >"$KESTROVA_TEST_CALLS"
! in_common kestrova_prepare_prefix >/dev/null 2>&1 || fail "a folder that is no Wine prefix was taken"
[ -f "$KESTROVA_WINEPREFIX/notes.txt" ] || fail "a folder that is no Wine prefix was replaced"

# --- Clean-up ends every program of the run, whatever became of its Wine server -------------------

# A run whose server is gone (the stand-in wineserver ends nothing, as after a crash) leaves a program
# running, detached from the run's own processes, and a program of no run beside it: clean-up ends
# the one and leaves the other.
gone() { # gone PID: whether the process ends within 5 s
    local i
    for i in $(seq 50); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
env -u KESTROVA_RUN sleep 300 </dev/null >/dev/null 2>&1 &
stranger=$!
(
    # shellcheck source=scripts/common.sh
    source "$root/scripts/common.sh"
    trap kestrova_cleanup EXIT
    kestrova_mark_run
    kestrova_use_prefix "$work/crashed-prefix"
    (setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $! >"$work/orphan")
)
orphan=$(cat "$work/orphan")
gone "$orphan" || fail "a program of the run outlived its clean-up"
kill -0 "$stranger" 2>/dev/null || fail "clean-up ended a program of no run of its own"
kill "$stranger" 2>/dev/null || true
kill "$orphan" 2>/dev/null || true
# A script that the run starts and that sources the same file inherits the mark, not the clean-up.
(
    source "$root/scripts/common.sh"
    kestrova_mark_run
    sleep 300 </dev/null >/dev/null 2>&1 &
    echo $! >"$work/sibling"
    (source "$root/scripts/common.sh" && kestrova_cleanup)
    kill -0 "$(cat "$work/sibling")" 2>/dev/null || fail "a script of the run ended the run's programs"
    kill "$(cat "$work/sibling")"
)

# --- A desktop's prefix is a copy of the first, made again only when the first was ----------------

from=$work/first-prefix to=$work/desktops/1/wineprefix
mkdir -p "$from/drive_c/windows"
echo 'set-up 1' >"$from/.kestrova-prefix"
echo system >"$from/system.reg"
echo user >"$from/user.reg"
echo fake >"$from/drive_c/windows/kernel32.dll"
in_common kestrova_copy_prefix "$from" "$to" || fail "kestrova_copy_prefix failed (first copy)"
[ "$(cat "$to/drive_c/windows/kernel32.dll" 2>/dev/null)" = fake ] || fail "the copy lacks the prefix's files"
[ "$(cat "$to/.kestrova-prefix" 2>/dev/null)" = 'set-up 1' ] || fail "the copy lacks the prefix's marker"
# The copy is the copy's own where Wine writes as it runs: its registry, written in place, leaves the
# first prefix's as it was; so do the users' folders. Wine's DLLs are the first prefix's own files.
mkdir -p "$from/drive_c/users/tester"
echo profile >"$from/drive_c/users/tester/settings.ini"
echo timestamp >"$from/.update-timestamp"
rm -rf "$to" && in_common kestrova_copy_prefix "$from" "$to" || fail "kestrova_copy_prefix failed (copy with a profile)"
for written in system.reg user.reg .update-timestamp drive_c/users/tester/settings.ini; do
    before=$(cat "$from/$written")
    echo 'written by the desktop' >>"$to/$written"
    [ "$(cat "$from/$written")" = "$before" ] ||
        fail "writing the copy's $written in place changed the first prefix's"
done
[ "$(stat -c %i "$to/drive_c/windows/kernel32.dll")" = "$(stat -c %i "$from/drive_c/windows/kernel32.dll")" ] ||
    fail "the copy's DLL is a file of its own, not the first prefix's shared"
# A test that puts a program of its own in place of a system one (renamed aside, then copied in)
# leaves the first prefix's as it was.
mv "$to/drive_c/windows/kernel32.dll" "$to/drive_c/windows/kernel32.dll.saved"
echo recorder >"$to/drive_c/windows/kernel32.dll"
[ "$(cat "$from/drive_c/windows/kernel32.dll")" = fake ] || fail "a program put in the copy's place changed the first prefix's"
mv "$to/drive_c/windows/kernel32.dll.saved" "$to/drive_c/windows/kernel32.dll"
rm -f "$to/.kestrova-copy"
in_common kestrova_copy_prefix "$from" "$to" || fail "kestrova_copy_prefix failed (copy made again)"
echo planted >"$to/drive_c/windows/planted.txt"
echo 'user, later' >"$from/user.reg"
in_common kestrova_copy_prefix "$from" "$to" || fail "kestrova_copy_prefix failed (second copy)"
[ -f "$to/drive_c/windows/planted.txt" ] || fail "the copy was made again although the prefix was not"
[ "$(cat "$to/user.reg")" = 'user, later' ] || fail "the copy kept a registry older than the prefix's"
rm -rf "$from"
mkdir -p "$from/drive_c/windows"
echo 'set-up 2' >"$from/.kestrova-prefix"
echo system >"$from/system.reg"
echo new >"$from/drive_c/windows/kernel32.dll"
touch -d '1 hour ago' "$from/.kestrova-prefix"
in_common kestrova_copy_prefix "$from" "$to" || fail "kestrova_copy_prefix failed (prefix made again)"
[ ! -e "$to/drive_c/windows/planted.txt" ] && [ "$(cat "$to/drive_c/windows/kernel32.dll")" = new ] ||
    fail "the copy was kept although the prefix was made again"

# --- The desktops' resource file --------------------------------------------------------------------

# CTest, given the file, runs at most one desktop test at a time on each desktop, and each on one of
# them: six tests that each hold their desktop for a while, as many at once as CTest will.
held=$work/held
mkdir -p "$held" "$work/desktop-tests"
cat >"$work/desktop-tests/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.16)
project(desktop_slots NONE)
enable_testing()
# The file CTest reads for the desktops, as the program's own build names it.
set(CTEST_RESOURCE_SPEC_FILE ${DESKTOPS_JSON})
foreach(n RANGE 1 6)
  add_test(NAME hold-${n} COMMAND sh -c [=[
    d=${CTEST_RESOURCE_GROUP_0_DESKTOP#id:}
    d=${d%%,*}
    echo "$d" >>"$HELD/ran"
    mkdir "$HELD/busy-$d" 2>/dev/null || echo "$d" >>"$HELD/overlaps"
    sleep 0.5
    rmdir "$HELD/busy-$d" 2>/dev/null || true
  ]=])
  set_tests_properties(hold-${n} PROPERTIES RESOURCE_GROUPS desktop:1 ENVIRONMENT HELD=${HELD})
endforeach()
PROJECT
in_common kestrova_desktops_json 1 2 >"$work/desktops.json"
if cmake -S "$work/desktop-tests" -B "$work/desktop-tests/build" -DHELD="$held" \
    -DDESKTOPS_JSON="$work/desktops.json" >/dev/null &&
    ctest --test-dir "$work/desktop-tests/build" -j 6 >"$work/ctest.out" 2>&1; then
    [ ! -s "$held/overlaps" ] ||
        fail "two desktop tests ran at once on desktop $(sort -u "$held/overlaps" | tr '\n' ' ')($(cat "$work/desktops.json"))"
    [ "$(wc -l <"$held/ran")" = 6 ] && ! grep -qvx '[12]' "$held/ran" || fail "the desktop tests ran on '$(tr '\n' ' ' <"$held/ran")', not on desktops 1 and 2"
else
    fail "the desktop tests did not run with the resource file: $(tail -n 5 "$work/ctest.out")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks of scripts/common.sh passed"
