#!/usr/bin/env bash
# Tests of scripts/split_tests.cmake on listings shaped as `ctest --show-only=json-v1` writes them: the
# desktop tests (by label, lock or resource) are told from the others, and a test run through wine-run
# whose bound is not below its timeout, or that has none, fails the split by name. Prints one line
# per failed check; exits non-zero when any failed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-split-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# test NAME [PROPERTY_JSON...]: one test run through wine-run, as the listing shows it.
test_json() {
    local name=$1 properties
    shift
    properties=$(IFS=,; echo "$*")
    printf '{"command": ["/src/scripts/wine-run", "/b/tests/t.exe", "--gtest_filter=%s"], "name": "%s", "properties": [%s]}' \
        "$name" "$name" "$properties"
}
bound() { printf '{"name": "ENVIRONMENT", "value": ["OTHER=1", "KESTROVA_RUN_BOUND=%s"]}' "$1"; }
timeout() { printf '{"name": "TIMEOUT", "value": %s}' "$1"; }
label='{"name": "LABELS", "value": ["desktop"]}'
lock='{"name": "RESOURCE_LOCK", "value": ["desktop"]}'
groups='{"name": "RESOURCE_GROUPS", "value": [{"requirements": [{".type": "desktop", "slots": 1}]}]}'
script='{"command": ["/usr/bin/cmake", "-P", "x.cmake"], "name": "Script.NeedsNoBound", "properties": []}'

# split TEST_JSON...: the script's status, messages and the two sets in $status, $err, $desktop, $others.
split() {
    local tests
    tests=$(IFS=,; echo "$*")
    printf '{"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": [%s]}\n' "$tests" >"$work/tests.json"
    status=0
    cmake -Dtests_json="$work/tests.json" -Ddesktop_out="$work/desktop" -Dothers_out="$work/others" \
        -P "$root/scripts/split_tests.cmake" >"$work/out" 2>&1 || status=$?
    # CMake wraps its messages: compared as one line.
    err=$(tr -s " \n" "  " <"$work/out")
    desktop=$(cat "$work/desktop")
    others=$(cat "$work/others")
}

split "$(test_json Plain.One "$(bound 110)" "$(timeout 120.0)")" \
    "$(test_json Desk.ByLabel "$(bound 110)" "$label" "$(timeout 120.0)")" \
    "$(test_json Desk.ByLock "$lock" "$(bound 110)" "$(timeout 120)")" \
    "$(test_json Desk.ByResource "$groups" "$(bound 110)" "$(timeout 120.0)")" \
    "$script"
[ "$status" = 0 ] || fail "a sound listing failed the split: $err"
[ "$desktop" = "0,0,0,2,3,4" ] || fail "desktop tests '$desktop', not 0,0,0,2,3,4"
[ "$others" = "0,0,0,1,5" ] || fail "other tests '$others', not 0,0,0,1,5"

split "$(test_json Desk.Only "$label" "$(bound 110)" "$(timeout 120.0)")"
[ "$others" = "" ] || fail "an empty set was written as '$others'"

# A bound that leaves wine-run no time before CTest's timeout, above it, or none at all.
for case in "120 120.0 is not at least 5 s below its TIMEOUT of 120.0 s" \
    "130 120.0 is not at least 5 s below its TIMEOUT of 120.0 s" \
    "116 120.0 is not at least 5 s below its TIMEOUT of 120.0 s"; do
    read -r b t expected <<<"$case"
    split "$(test_json Plain.Fine "$(bound 110)" "$(timeout 120.0)")" \
        "$(test_json Late.Bound "$(bound "$b")" "$(timeout "$t")")"
    [ "$status" != 0 ] || fail "bound $b with timeout $t passed the split"
    grep -qF "Late.Bound: KESTROVA_RUN_BOUND $b s $expected" <<<"$err" ||
        fail "bound $b with timeout $t: the split said '$err'"
    ! grep -q "Plain.Fine" <<<"$err" || fail "bound $b: a test with a sound bound was named: '$err'"
    [ "$others" = "0,0,0,1,2" ] || fail "bound $b: the sets were not written ('$others')"
done
split "$(test_json No.Bound "$(timeout 120.0)")"
[ "$status" != 0 ] && grep -qF "No.Bound: no KESTROVA_RUN_BOUND" <<<"$err" ||
    fail "a test without a bound: status $status, '$err'"
split "$(test_json No.Timeout "$(bound 110)")"
[ "$status" != 0 ] && grep -qF "No.Timeout: no TIMEOUT" <<<"$err" ||
    fail "a test without a timeout: status $status, '$err'"

[ "$failures" -eq 0 ] || exit 1
echo "split_tests: all checks passed"
