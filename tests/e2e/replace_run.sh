#!/usr/bin/env bash
# Runs the built editor in a real X window under Xvfb and drives Replace all from outside with
# the keyboard only, as a person would: `parleybook FILE`; Ctrl+H; type the text to find, Tab,
# the replacement; "Replace &all" by its access key (Alt+A); Enter on the count it reports;
# Esc closes the prompt; Ctrl+S; Exit. The saved file must equal, byte for byte, what the
# library writes for the fixture with the same replacement made by the test's own tool.
#
#   replace_run.sh PROGRAM TABLES_TOOL WORK_DIR
#
# Every wait is bounded. Xvfb, the window manager and the program are ended on any way out; on
# a failure a screenshot of the screen is left in WORK_DIR. PARLEY_E2E_WM=none runs without a
# window manager (default: openbox when it is installed).
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11_session.sh"

if [ "$#" -ne 3 ]; then
    echo "usage: replace_run.sh PROGRAM TABLES_TOOL WORK_DIR" >&2
    exit 2
fi
program="$(realpath "$1")"
tables="$(realpath "$2")"
work="$3"

for tool in Xvfb xdotool xdpyinfo xwininfo xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/test installs it)"
        exit 77
    fi
done

title_prefix='Duskmarch Parleybook V1.1 - '
# Case ignored, as the prompt starts: "Sit" and "lait" of the fixture's texts, nothing of its
# misc names.
find_text='it'
replacement='IT'

rm -rf "$work"
mkdir -p "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
table="$work/replaced in place.tlk"
expected="$work/expected.tlk"
screenshot="$work/failure.png"

xvfb_pid=''
wm_pid=''
app_pid=''
display=''
window=''
started=$SECONDS

log() { printf '[%3ds] %s\n' "$((SECONDS - started))" "$*"; }

cleanup() {
    trap - ERR
    stop_process "$app_pid"
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
}
trap cleanup EXIT

fail() {
    trap - ERR
    echo "FAIL: $*" >&2
    if [ -n "$display" ] && command -v import >/dev/null 2>&1; then
        if timeout 15 import -display "$display" -window root "$screenshot" 2>/dev/null; then
            echo "screenshot: $screenshot" >&2
        fi
    fi
    if [ -s "$work/program.log" ]; then
        echo "--- program output (last 40 lines)" >&2
        tail -n 40 "$work/program.log" >&2
    fi
    exit 1
}
trap 'fail "command failed (line $LINENO): $BASH_COMMAND"' ERR

viewable() { timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

wait_gone() { # window seconds what
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        viewable "$1" || return 0
        program_alive || fail "the program ended while $3 was open"
        sleep 0.1
    done
    fail "$3 still open after ${2}s"
}

title_of() { xdo getwindowname "$1" 2>/dev/null || true; }

wait_title() { # window title seconds
    local deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(title_of "$1")" = "$2" ] && return 0
        program_alive || fail "the program ended while waiting for the title '$2'"
        sleep 0.1
    done
    fail "title is '$(title_of "$1")', expected '$2' within $3s"
}

# Gives the window the keyboard and waits until the X server says it has it.
focus() { # window
    local i
    if [ -n "$wm_pid" ]; then
        xdo windowactivate --sync "$1" >/dev/null 2>&1 || xdo windowfocus --sync "$1"
    else
        xdo windowfocus --sync "$1"
    fi
    for i in $(seq 50); do
        [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] && break
        sleep 0.1
    done
    [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] || fail "window $1 does not take the focus"
    # Let the toolkit handle the activation before the first key arrives.
    sleep 0.5
}

keys() { xdo key --delay 80 "$@"; }
type_text() { xdo type --delay 30 -- "$1"; }

# Waits for a window titled exactly `title` other than `besides`: the message box that the
# prompt of the same caption owns. Its id goes to $window.
wait_second_window() { # title besides seconds what
    local id deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for $4"
        for id in $(program_windows "^$1\$"); do
            if [ "$id" != "$2" ]; then
                window="$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "$4 did not appear within ${3}s"
}

log "writing the table and the expected one"
timeout 30 "$tables" fixture "$table" || fail "cannot write the fixture"
timeout 30 "$tables" replaced "$expected" "$find_text" "$replacement" ||
    fail "cannot write the expected table"
cmp -s "$table" "$expected" && fail "the replacement changes nothing: the test would prove nothing"

start_xvfb || fail "no free display for Xvfb (see $work/xvfb.log)"
export DISPLAY="$display"
log "Xvfb on $display"
if [ "${PARLEY_E2E_WM:-openbox}" != none ] && command -v openbox >/dev/null 2>&1; then
    start_openbox || fail "openbox did not come up (see $work/openbox.log)"
    log "openbox running"
fi

(cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$program" --no-settings "$table" >"$work/program.log" 2>&1) &
app_pid=$!
log "program started (pid $app_pid)"
wait_window '^Duskmarch Parleybook V1\.1( - .*)?$' 30 'the main window'
main="$window"
wait_title "$main" "$title_prefix$table" 20
focus "$main"

log "Ctrl+H: find '$find_text', replace with '$replacement', Replace all"
keys ctrl+h
wait_window '^Replace$' 20 'the Replace prompt'
prompt="$window"
focus "$prompt"
# The prompt starts empty in a new run, its first box focused; the choices start unchecked.
type_text "$find_text"
keys Tab
type_text "$replacement"
keys alt+a # "Replace &all"
wait_second_window 'Replace' "$prompt" 20 'the count Replace all reports'
message="$window"
focus "$message"
keys Return
wait_gone "$message" 20 'the count Replace all reports'
focus "$prompt"
keys Escape
wait_gone "$prompt" 20 'the Replace prompt'

log "Ctrl+S"
focus "$main"
keys ctrl+s
deadline=$((SECONDS + 20))
until cmp -s "$table" "$expected"; do
    [ "$SECONDS" -lt "$deadline" ] || break
    program_alive || fail "the program ended while saving"
    sleep 0.2
done
wait_title "$main" "$title_prefix$table" 20

log "Exit"
focus "$main"
# The focus went back to where it was before Ctrl+H: Exit, the first tab stop.
keys space
deadline=$((SECONDS + 15))
while program_alive && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
done
program_alive && fail "the program is still running 15s after Exit (an unsaved table asked?)"
status=0
wait "$app_pid" || status=$?
app_pid=''
[ "$status" -eq 0 ] || fail "the program ended with status $status"

if ! cmp "$table" "$expected" >&2; then
    echo "sizes: saved $(stat -c %s "$table"), expected $(stat -c %s "$expected") bytes;" \
        "first differences (offset from 1, octal bytes saved/expected):" >&2
    cmp -l "$table" "$expected" 2>&1 | head -n 20 >&2 || true
    fail "the file saved after Replace all differs from what the library writes for the same" \
        "replacement (both kept in $work)"
fi
log "saved file equals the library's ($(stat -c %s "$table") bytes)"
left="$(find "$work/config" -type f 2>/dev/null || true)"
[ -z "$left" ] || fail "the program wrote settings despite --no-settings: $left"
echo "PASS"
