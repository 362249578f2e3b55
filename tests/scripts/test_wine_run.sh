#!/usr/bin/env bash
# Tests of scripts/wine-run with a stand-in for wine on PATH: the program's output and status are
# passed on, and a program that lingers after its result or runs past its bound is ended with a line
# that says so. Prints one line per failed check; exits non-zero when any failed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# `wine MODE`: ends writes to both streams and ends with 3; silent ends with 5 writing nothing;
# lingers prints a passed result and goes on; hangs prints the start of a test and goes on;
# not-started fails as Wine does when it cannot start a program, every time; starts-second-time
# does so the first time only; where prints the display and the prefix it was given.
cat >"$work/bin/wine" <<'STAND_IN'
#!/bin/sh
# As Wine's start.exe says it: on standard output, the second line ending in a carriage return.
refuse() {
    echo 'Application could not be started, or no application associated with the specified file.'
    printf 'ShellExecuteEx failed: Internal error.\r\n\n'
    exit 1
}
case $1 in
ends) echo out; echo err >&2; exit 3 ;;
silent) echo x >>"$KESTROVA_TEST_STARTS"; exit 5 ;;
lingers) echo '[  PASSED  ] 1 test.'; exec sleep 60 ;;
hangs) echo '[ RUN      ] Suite.Test'; exec sleep 60 ;;
not-started) echo x >>"$KESTROVA_TEST_STARTS"; refuse ;;
starts-second-time)
    echo x >>"$KESTROVA_TEST_STARTS"
    [ "$(wc -l <"$KESTROVA_TEST_STARTS")" -ge 2 ] || refuse
    echo '[  PASSED  ] 1 test.' ;;
where) echo "$DISPLAY $WINEPREFIX" ;;
server-crash-ends | server-crash-waits)
    # The first start ends the prefix's server under it, as a crash does, and then ends at once with no
    # result or waits for good; the next one passes.
    echo x >>"$KESTROVA_TEST_STARTS"
    if [ "$(wc -l <"$KESTROVA_TEST_STARTS")" -lt 2 ]; then
        # The end comes between two of wine-run's looks at the server (a second apart, the first at
        # the start), so that an end at once is seen by the look after the program, not by a look
        # while it runs.
        [ "$1" = server-crash-waits ] || sleep 0.3
        # Gone before the program ends, as a crashed server is: a signal only begins its end.
        kill "$KESTROVA_TEST_SERVER"
        for _ in $(seq 500); do
            case $(sed -n 's/.*) \(.\).*/\1/p' "/proc/$KESTROVA_TEST_SERVER/stat" 2>/dev/null) in
            '' | Z) break ;;
            esac
            sleep 0.01
        done
        [ "$1" = server-crash-ends ] || exec sleep 60
        exit 0
    fi
    echo '[  PASSED  ] 1 test.' ;;
esac
STAND_IN
chmod +x "$work/bin/wine"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
# run MODE [VARIABLE=VALUE...]: wine-run's status, output and errors in $status, $out, $err.
run() {
    local mode=$1
    shift
    status=0
    env PATH="$work/bin:$PATH" "$@" "$root/scripts/wine-run" "$mode" >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

run ends
[ "$status" = 3 ] || fail "ends: status $status, not 3"
[ "$out" = out ] || fail "ends: output '$out'"
[ "$err" = err ] || fail "ends: errors '$err'"

# A program that fails before it writes anything was not started by Wine: it is started once more.
export KESTROVA_TEST_STARTS=$work/starts
: >"$KESTROVA_TEST_STARTS"
run silent
[ "$status" = 5 ] || fail "silent: status $status, not 5"
[ "$(wc -l <"$KESTROVA_TEST_STARTS")" = 2 ] || fail "silent: started $(wc -l <"$KESTROVA_TEST_STARTS") times, not twice"
[ "$err" = "wine-run: Wine failed twice to start silent (status 5): it wrote nothing" ] || fail "silent: errors '$err'"

run lingers KESTROVA_END_GRACE=1
[ "$status" = 143 ] || fail "lingers: status $status, not 143"
[ "$out" = '[  PASSED  ] 1 test.' ] || fail "lingers: output '$out'"
[ "$err" = "wine-run: lingers printed its result but did not end within 1 s; ended" ] || fail "lingers: errors '$err'"

# The bound is kept to the second: the run ends neither before it nor a second after it.
started=$EPOCHREALTIME
run hangs KESTROVA_RUN_BOUND=2
took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
[ "$status" = 143 ] || fail "hangs: status $status, not 143"
[ "$out" = '[ RUN      ] Suite.Test' ] || fail "hangs: output so far '$out'"
[ "$err" = "wine-run: hangs did not end within 2 s; ended" ] || fail "hangs: errors '$err'"
awk -v t="$took" 'BEGIN { exit !(t >= 2 && t < 3) }' || fail "hangs: a bound of 2 s ended the run after $took s"

# A program that Wine fails to start is started once more; what failed twice is named as Wine's.
: >"$KESTROVA_TEST_STARTS"
run starts-second-time
[ "$status" = 0 ] || fail "starts-second-time: status $status, not 0"
[ "$(wc -l <"$KESTROVA_TEST_STARTS")" = 2 ] || fail "starts-second-time: started $(wc -l <"$KESTROVA_TEST_STARTS") times"
[ "$out" = '[  PASSED  ] 1 test.' ] || fail "starts-second-time: output '$out'"
[ "$err" = "wine-run: Wine failed to start starts-second-time once (Application could not be started, or no application associated with the specified file.); it was started again" ] ||
    fail "starts-second-time: errors '$err'"
: >"$KESTROVA_TEST_STARTS"
run not-started
[ "$status" = 1 ] || fail "not-started: status $status, not 1"
[ "$(wc -l <"$KESTROVA_TEST_STARTS")" = 2 ] || fail "not-started: started $(wc -l <"$KESTROVA_TEST_STARTS") times, not twice"
grep -qx "wine-run: Wine failed twice to start not-started (status 1): Application could not be started.*" <<<"$err" ||
    fail "not-started: errors '$err'"
: >"$KESTROVA_TEST_STARTS"
run ends
[ "$status" = 3 ] && [ ! -s "$KESTROVA_TEST_STARTS" ] || fail "ends: a program that failed by itself was started again"

# A desktop test runs on the desktop CTest gave it; without one, on the caller's display.
mkdir -p "$work/desktops"
printf ':31\n/prefixes/one\n' >"$work/desktops/1"
printf ':32\n/prefixes/two\n' >"$work/desktops/2"
run where DISPLAY=:9 WINEPREFIX=/prefixes/main KESTROVA_DESKTOP_DIR="$work/desktops" CTEST_RESOURCE_GROUP_COUNT=1 \
    CTEST_RESOURCE_GROUP_0=desktop CTEST_RESOURCE_GROUP_0_DESKTOP=id:2,slots:1
[ "$out" = ":32 /prefixes/two" ] || fail "where: desktop 2 ran on '$out'"
run where DISPLAY=:9 WINEPREFIX=/prefixes/main KESTROVA_DESKTOP_DIR="$work/desktops"
[ "$out" = ":9 /prefixes/main" ] || fail "where: a test without a desktop ran on '$out'"
run where DISPLAY=:9 WINEPREFIX=/prefixes/main KESTROVA_DESKTOP_DIR="$work/desktops" CTEST_RESOURCE_GROUP_0_DESKTOP=id:7,slots:1
[ "$status" = 125 ] && [ -z "$out" ] || fail "where: an unknown desktop gave status $status, output '$out'"

# A program whose Wine server crashed under it is run once more, whether it ended at once with no result
# or waited for good. The server stands in as a process named wineserver working in the prefix's
# server folder, named after the prefix's device and inode in hexadecimal as Wine names it.
mkdir -p "$work/prefix" "$work/server-bin"
cp "$(command -v sleep)" "$work/server-bin/wineserver"
read -r device inode < <(stat -c '%d %i' "$work/prefix")
server_dir=$work/wine-tmp/$(printf 'server-%x-%x' "$device" "$inode")
mkdir -p "$server_dir"
for mode in server-crash-ends server-crash-waits; do
    (cd "$server_dir" && exec "$work/server-bin/wineserver" 600) &
    server=$!
    for _ in $(seq 100); do
        [ "$(readlink "/proc/$server/cwd" 2>/dev/null)" = "$server_dir" ] &&
            [ "$(cat "/proc/$server/comm" 2>/dev/null)" = wineserver ] && break
        sleep 0.05
    done
    : >"$KESTROVA_TEST_STARTS"
    run "$mode" WINEPREFIX="$work/prefix" KESTROVA_TEST_SERVER="$server" KESTROVA_RUN_BOUND=10
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    [ "$status" = 0 ] || fail "$mode: status $status, not 0"
    [ "$(wc -l <"$KESTROVA_TEST_STARTS")" = 2 ] ||
        fail "$mode: started $(wc -l <"$KESTROVA_TEST_STARTS") times, not twice"
    [ "$out" = '[  PASSED  ] 1 test.' ] || fail "$mode: output '$out'"
    grep -qxF "wine-run: the Wine server of $work/prefix ended while $mode ran (it crashed); run again on a new one" <<<"$err" ||
        fail "$mode: no line saying it ran again: errors '$err'"
done

[ "$failures" -eq 0 ] || exit 1
echo "wine-run: all checks passed"
