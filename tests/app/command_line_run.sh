#!/usr/bin/env bash
# The built program's answers on the terminal: what it prints where, and its exit status.
#   command_line_run.sh PROGRAM
# --help and --version need no display; the cases that pass the toolkit's own options run on
# its offscreen platform.
set -uo pipefail

program="$1"
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
failures=0

# expect STATUS STDOUT_PATTERN STDERR_PATTERN -- ARGUMENTS...
# A pattern of '' means that stream must stay empty; the toolkit's own start-up notes on stderr
# (lines starting with "QStandardPaths:") are not the program's.
expect() {
    local status="$1" out_pattern="$2" err_pattern="$3"
    shift 4
    local got=0
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program" "$@" >"$out" 2>"$err" </dev/null || got=$?
    local errors
    errors="$(grep -v '^QStandardPaths:' "$err" || true)"
    local what="parleybook $*"
    if [ "$got" -ne "$status" ]; then
        echo "FAIL: $what: exit status $got, expected $status"
        failures=$((failures + 1))
    fi
    if [ -z "$out_pattern" ]; then
        [ -s "$out" ] && { echo "FAIL: $what: printed on stdout: $(head -c 200 "$out")"; failures=$((failures + 1)); }
    elif ! grep -Eq -- "$out_pattern" "$out"; then
        echo "FAIL: $what: stdout lacks /$out_pattern/: $(head -c 200 "$out")"
        failures=$((failures + 1))
    fi
    if [ -z "$err_pattern" ]; then
        [ -n "$errors" ] && { echo "FAIL: $what: printed on stderr: ${errors:0:200}"; failures=$((failures + 1)); }
    elif ! grep -Eq -- "$err_pattern" <<<"$errors"; then
        echo "FAIL: $what: stderr lacks /$err_pattern/: ${errors:0:200}"
        failures=$((failures + 1))
    fi
    echo "ran: $what -> $got"
}

usage='^Usage: parleybook \[--encoding NAME\] \[FILE\]$'
expect 0 "$usage" '' -- --help
expect 0 "$usage" '' -- -h
expect 0 '^Parleybook 1\.1$' '' -- --version
[ "$(env -u DISPLAY "$program" --version 2>/dev/null)" = "Parleybook 1.1" ] ||
    { echo "FAIL: --version prints more than 'Parleybook 1.1'"; failures=$((failures + 1)); }
# After the toolkit took its own options.
expect 0 '^Parleybook 1\.1$' '' -- -platform offscreen --version
expect 0 "$usage" '' -- -platform offscreen -style fusion --help
expect 2 '' "unknown option '--bogus'" -- -platform offscreen --bogus
expect 2 '' "$usage" -- -platform offscreen --bogus
expect 2 '' "unknown encoding 'klingon'" -- -platform offscreen --encoding klingon a.tlk
expect 2 '' 'only one file' -- -platform offscreen a.tlk b.tlk

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "command line OK"
