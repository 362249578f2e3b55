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
# lingers prints a passed result and goes on; hangs prints the start of a test and goes on.
cat >"$work/bin/wine" <<'STAND_IN'
#!/bin/sh
case $1 in
ends) echo out; echo err >&2; exit 3 ;;
silent) exit 5 ;;
lingers) echo '[  PASSED  ] 1 test.'; exec sleep 60 ;;
hangs) echo '[ RUN      ] Suite.Test'; exec sleep 60 ;;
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

run silent
[ "$status" = 5 ] || fail "silent: status $status, not 5"
[ "$err" = "wine-run: wine silent ended with status 5 and wrote nothing" ] || fail "silent: errors '$err'"

run lingers KESTROVA_END_GRACE=1
[ "$status" = 143 ] || fail "lingers: status $status, not 143"
[ "$out" = '[  PASSED  ] 1 test.' ] || fail "lingers: output '$out'"
[ "$err" = "wine-run: lingers printed its result but did not end within 1 s; ended" ] || fail "lingers: errors '$err'"

run hangs KESTROVA_RUN_BOUND=2
[ "$status" = 143 ] || fail "hangs: status $status, not 143"
[ "$out" = '[ RUN      ] Suite.Test' ] || fail "hangs: output so far '$out'"
[ "$err" = "wine-run: hangs did not end within 2 s; ended" ] || fail "hangs: errors '$err'"

[ "$failures" -eq 0 ] || exit 1
echo "wine-run: all checks passed"
