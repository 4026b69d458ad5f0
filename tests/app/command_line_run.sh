#!/usr/bin/env bash
# The built program's answers on the terminal: what it prints where, and its exit status.
#   command_line_run.sh PROGRAM
# Every case runs without a display and without QT_QPA_PLATFORM: the command line is read
# before the toolkit starts, and only one that asks for the editor looks for a display.
set -uo pipefail

program="$1"
out="$(mktemp)"
err="$(mktemp)"
# Settings and recovery copies of its own, never the user's.
config="$(mktemp -d)"
export XDG_CONFIG_HOME="$config"
export XDG_STATE_HOME="$config/state"
trap 'rm -f "$out" "$err"; rm -rf "$config"' EXIT
failures=0

# expect STATUS STDOUT_PATTERN STDERR_PATTERN -- ARGUMENTS...
# A pattern of '' means that stream must stay empty; the toolkit's own start-up notes on stderr
# (lines starting with "QStandardPaths:") are not the program's.
expect() {
    local status="$1" out_pattern="$2" err_pattern="$3"
    shift 4
    local got=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" >"$out" 2>"$err" </dev/null || got=$?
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

usage='^Usage: parleybook \[--encoding NAME\] \[--no-settings\] \[FILE\]$'
expect 0 "$usage" '' -- --help
expect 0 "$usage" '' -- -h
expect 0 '^Parleybook 1\.1$' '' -- --version
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version 2>/dev/null)" = "Parleybook 1.1" ] ||
    { echo "FAIL: --version prints more than 'Parleybook 1.1'"; failures=$((failures + 1)); }
expect 2 '' "unknown option '--bogus'" -- --bogus
expect 2 '' "$usage" -- --bogus
expect 2 '' 'only one file' -- a.tlk b.tlk
expect 2 '' "$usage" -- a.tlk b.tlk
expect 2 '' "unknown encoding 'klingon'" -- --encoding klingon a.tlk
expect 2 '' "$usage" -- --encoding=klingon
expect 2 '' "'-platform' needs a value" -- a.tlk -platform
expect 2 '' "unknown encoding 'klingon'" -- --original en.tlk --original-encoding klingon
expect 2 '' '--original-encoding needs --original FILE' -- --original-encoding cp1251 a.tlk
expect 2 '' "--original needs the original's file" -- a.tlk --original
expect 0 '--original FILE  open FILE read-only beside the table' '' -- --help
# The toolkit's own options, passed over for the toolkit.
expect 0 '^Parleybook 1\.1$' '' -- -platform offscreen --version
expect 0 "$usage" '' -- -platform offscreen -style fusion --help
expect 2 '' "unknown option '--bogus'" -- -platform offscreen --bogus
expect 2 '' "$usage" -- -platform offscreen --bogus
expect 2 '' "unknown encoding 'klingon'" -- -platform offscreen --encoding klingon a.tlk
expect 2 '' 'only one file' -- -platform offscreen a.tlk b.tlk
expect 2 '' "unknown option '--bogus'" -- -style fusion -display :0 --bogus

# A valid command line asks for a display; without one it says so in one line, status 1.
# expect_no_display PATTERN -- ARGUMENTS...
expect_no_display() {
    local pattern="$1"
    shift 2
    expect 1 '' "^parleybook: cannot open a display: .*$pattern" -- "$@"
    local lines
    lines="$(grep -vc '^QStandardPaths:' "$err" || true)"
    [ "$lines" = 1 ] || { echo "FAIL: parleybook $*: $lines lines on stderr, not one"; failures=$((failures + 1)); }
}
expect_no_display 'neither DISPLAY nor WAYLAND_DISPLAY is set' -- a.tlk
expect_no_display 'neither DISPLAY nor WAYLAND_DISPLAY is set' -- --encoding cp1251 -style fusion
expect_no_display "the platform 'bogus' did not start" -- -platform bogus a.tlk
expect_no_display 'neither DISPLAY nor WAYLAND_DISPLAY is set' -- --original en.tlk --original-encoding cp1250 a.tlk

# With a platform that needs no display the editor runs, the toolkit's options taken: still
# running after a while (a usage error ends it at once), nothing of ours said about the options,
# and the toolkit's own word on its -style, held while it started, let out.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -platform offscreen -style nosuch \
    -reverse -stylesheet=/dev/null -- missing.tlk >"$out" 2>"$err" </dev/null &
pid=$!
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: parleybook -platform offscreen -style nosuch ... ended with $?: $(head -c 300 "$err")"
    failures=$((failures + 1))
else
    kill "$pid"
    wait "$pid" 2>/dev/null
    echo "ran: parleybook -platform offscreen -style nosuch -reverse ... -> still running"
fi
grep -q "invalid style override 'nosuch'" "$err" ||
    { echo "FAIL: the toolkit said nothing of -style nosuch: $(head -c 300 "$err")"; failures=$((failures + 1)); }
if grep -q -e 'parleybook:' -e 'Usage:' "$err"; then
    echo "FAIL: the running editor printed: $(head -c 300 "$err")"
    failures=$((failures + 1))
fi

# Settings: a table opened is kept among the recent files in $XDG_CONFIG_HOME/parleybook;
# with --no-settings nothing is written there.
table="$config/empty.tlk"
printf 'TLK V3.0\0\0\0\0\0\0\0\0\x14\0\0\0' >"$table"
for mode in settings no-settings; do
    home="$config/$mode"
    mkdir -p "$home"
    flag=()
    [ "$mode" = no-settings ] && flag=(--no-settings)
    XDG_CONFIG_HOME="$home" QT_QPA_PLATFORM=offscreen "$program" "${flag[@]}" "$table" \
        >/dev/null 2>&1 </dev/null &
    pid=$!
    kept="$home/parleybook/parleybook.conf"
    for _ in $(seq 1 60); do
        [ -e "$kept" ] && break
        sleep 0.05
    done
    # Time enough for a write with --no-settings to show.
    [ "$mode" = no-settings ] && sleep 1
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ "$mode" = settings ]; then
        grep -qF "$table" "$kept" 2>/dev/null ||
            { echo "FAIL: the table opened is not among the recent files in $kept"; failures=$((failures + 1)); }
    elif [ -n "$(find "$home" -mindepth 1 2>/dev/null)" ]; then
        echo "FAIL: --no-settings wrote $(find "$home" -mindepth 1)"
        failures=$((failures + 1))
    fi
    echo "ran: parleybook ${flag[*]} FILE with XDG_CONFIG_HOME -> settings checked"
done

# A damaged settings file: the editor runs on (it tells of the file in a message) and leaves it
# as it was for the user to look at.
home="$config/damaged"
mkdir -p "$home/parleybook"
printf '\177ELF\0\001[\377\376]\n=\0' >"$home/parleybook/parleybook.conf"
cp "$home/parleybook/parleybook.conf" "$config/damaged.copy"
XDG_CONFIG_HOME="$home" QT_QPA_PLATFORM=offscreen "$program" "$table" >/dev/null 2>&1 </dev/null &
pid=$!
sleep 1.5
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: parleybook with a damaged settings file ended with $?"
    failures=$((failures + 1))
else
    kill "$pid"
    wait "$pid" 2>/dev/null
fi
cmp -s "$home/parleybook/parleybook.conf" "$config/damaged.copy" ||
    { echo "FAIL: the damaged settings file was changed"; failures=$((failures + 1)); }
echo "ran: parleybook FILE with a damaged settings file -> still running, file left alone"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "command line OK"
