#!/usr/bin/env bash
# The settings through every way a real run of the program ends, under Xvfb: each run opens a
# table from the command line (which puts it first among the recent files) and ends at once,
# before the settings' own write a moment after the Open can have come:
#   Exit, Esc, the close box, SIGTERM, SIGINT, SIGHUP.
# The settings file must list the table as the first recent file every time.
#
#   settings_run.sh PROGRAM TABLES_TOOL WORK_DIR
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11_session.sh"

if [ "$#" -ne 3 ]; then
    echo "usage: settings_run.sh PROGRAM TABLES_TOOL WORK_DIR" >&2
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
rm -rf "$work"
mkdir -p "$work/config" "$work/cache" "$work/runtime" "$work/state"
chmod 700 "$work/runtime"
settings="$work/config/parleybook/parleybook.conf"
screenshot="$work/failure.png"

xvfb_pid=''
wm_pid=''
app_pid=''
main=''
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

title_of() { xdo getwindowname "$1" 2>/dev/null || true; }

wait_title() { # window title seconds
    local deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(title_of "$1")" = "$2" ] && return 0
        program_alive || fail "the program ended while waiting for the title '$2'"
        sleep 0.05
    done
    fail "title is '$(title_of "$1")', expected '$2' within $3s"
}

focus() { # window
    local i
    if [ -n "$wm_pid" ]; then
        xdo windowactivate --sync "$1" >/dev/null 2>&1 || xdo windowfocus --sync "$1"
    else
        xdo windowfocus --sync "$1"
    fi
    for i in $(seq 50); do
        [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "window $1 does not take the focus"
}

start_program() { # arguments of the program
    (cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$program" "$@" \
        >>"$work/program.log" 2>&1) &
    app_pid=$!
}

# Ends with the program's exit status in $status.
wait_ended() { # seconds what
    local deadline=$((SECONDS + $1))
    while program_alive && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.05
    done
    program_alive && fail "the program still runs ${1}s after $2"
    status=0
    wait "$app_pid" || status=$?
    app_pid=''
}

# The first recent file the settings file lists (empty: none, or no file).
first_recent() {
    [ -f "$settings" ] || return 0
    awk '/^\[/ { group = $0 } group == "[recent]" && /^1=/ { sub(/^1=/, ""); print }' "$settings"
}

export DISPLAY
start_xvfb || fail "no free display for Xvfb (see $work/xvfb.log)"
DISPLAY="$display"
log "Xvfb on $display"
if command -v openbox >/dev/null 2>&1; then
    start_openbox || fail "openbox did not come up (see $work/openbox.log)"
    log "openbox running"
fi

# Every way out, each after an Open of its own table; the settings are those of the runs before.
# The close box needs the window manager: without one the way is left out.
ways=(exit escape signal:TERM signal:INT signal:HUP)
[ -n "$wm_pid" ] && ways+=(close-box)
deferred=0
for way in "${ways[@]}"; do
    table="$work/table-${way/:/-}.tlk"
    "$tables" fixture "$table"
    log "$way at once after the Open of $table"
    start_program "$table"
    wait_window '^Duskmarch Parleybook V1\.1( - .*)?$' 30 "the main window ($way)"
    main="$window"
    wait_title "$main" "$title_prefix$table" 20
    # Not yet written: the settings wait a moment after the Open (counted, not required, since a
    # slow machine may let the moment pass before the next line runs).
    [ "$(first_recent)" != "$table" ] && deferred=$((deferred + 1))
    case "$way" in
    exit)
        focus "$main"
        xdo key space # the focus starts on Exit
        ;;
    escape)
        focus "$main"
        xdo key Escape
        ;;
    close-box)
        focus "$main"
        xdo key alt+F4 # openbox closes the window as its close box does
        ;;
    signal:*)
        kill -s "${way#signal:}" "$app_pid"
        ;;
    esac
    wait_ended 15 "$way"
    case "$way" in
    signal:TERM) [ "$status" -eq 143 ] || fail "SIGTERM ended the program with $status, not 143" ;;
    signal:INT) [ "$status" -eq 130 ] || fail "SIGINT ended the program with $status, not 130" ;;
    signal:HUP) [ "$status" -eq 129 ] || fail "SIGHUP ended the program with $status, not 129" ;;
    *) [ "$status" -eq 0 ] || fail "$way ended the program with $status, not 0" ;;
    esac
    [ "$(first_recent)" = "$table" ] ||
        fail "after $way the settings list '$(first_recent)' first, not $table: $(cat "$settings" 2>/dev/null)"
done
log "the settings were still to be written at $deferred of ${#ways[@]} ends"

log "PASS"
