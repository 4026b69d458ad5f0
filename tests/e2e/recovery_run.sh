#!/usr/bin/env bash
# Unsaved work through the ways a real run of the program ends, under Xvfb, driven from
# outside with the keyboard. Each run opens a copy of the fixture from the command line and
# deletes its last entry (Delete with the preset 1), then ends:
#   kill -9 once the copy's delay has passed; Esc at once; SIGTERM, SIGINT, SIGHUP at once.
# The table's own file is never written on the way out. The next start asks "Recover unsaved
# changes": Yes then Save must write exactly the bytes that a Save before the end wrote (a
# reference run that saved), and the copy is gone; Esc on the question keeps the copy, and No removes it and changes
# nothing else.
# A second instance started while the first still runs offers nothing of the first's.
#
#   recovery_run.sh PROGRAM TABLES_TOOL WORK_DIR
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11_session.sh"

if [ "$#" -ne 3 ]; then
    echo "usage: recovery_run.sh PROGRAM TABLES_TOOL WORK_DIR" >&2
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
state="$work/state"
folder="$state/parleybook/recovery"
fixture="$work/fixture.tlk"
reference="$work/reference.tlk"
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
    [ -n "${first_pid:-}" ] && stop_process "$first_pid"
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
    local deadline=$((SECONDS + $3)) now
    while [ "$SECONDS" -lt "$deadline" ]; do
        now="$(title_of "$1")"
        [ "$now" = "$2" ] && return 0
        program_alive || fail "the program ended while waiting for the title '$2'"
        sleep 0.1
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
        [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] && break
        sleep 0.1
    done
    [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] || fail "window $1 does not take the focus"
    sleep 0.5
}

keys() { xdo key --delay 80 "$@"; }

start_program() { # arguments of the program
    (cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$state" "$program" "$@" \
        >>"$work/program.log" 2>&1) &
    app_pid=$!
}

wait_main() { # title what
    wait_window '^Duskmarch Parleybook V1\.1( - .*)?$' 30 "$2"
    main="$window"
    wait_title "$main" "$1" 20
}

# Ends with the program's exit status in $status.
wait_ended() { # seconds what
    local deadline=$((SECONDS + $1))
    while program_alive && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    program_alive && fail "the program still runs ${1}s after $2"
    status=0
    wait "$app_pid" || status=$?
    app_pid=''
}

# Delete of the last entry, from the Exit button where the focus starts.
delete_last_entry() {
    local prompt
    focus "$main"
    keys Tab Tab Tab Tab Tab Tab space # Exit -> list -> Open -> Save as -> Save -> New -> Delete
    wait_window '^Enter entry number$' 20 'the entry number prompt'
    prompt="$window"
    focus "$prompt"
    keys Return
    wait_gone "$prompt" 20 'the entry number prompt'
    sleep 0.3
}

# Save (Ctrl+S, wherever the focus is), then the title back to normal.
save_table() { # path
    focus "$main"
    keys ctrl+s
    wait_title "$main" "$1 saved." 20
    wait_title "$main" "$title_prefix$1" 20
}

records() { find "$folder" -maxdepth 1 -name '*.json' 2>/dev/null | wc -l; }

wait_records() { # count seconds
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(records)" -eq "$1" ] && return 0
        sleep 0.1
    done
    fail "$(records) recovery records in $folder, expected $1 within $2s"
}

# The question at start-up, answered with a key: Return is Yes (the default), Escape is No.
answer_recovery_question() { # key
    local question
    wait_window '^Recover unsaved changes$' 30 'the recovery question'
    question="$window"
    focus "$question"
    keys "$1"
    wait_gone "$question" 20 'the recovery question'
}

same_bytes() { # file expected what
    if ! cmp "$1" "$2" >&2; then
        cmp -l "$1" "$2" 2>&1 | head -n 20 >&2 || true
        fail "$3 (both kept in $work)"
    fi
}

# Yes at the next start, then Save: the file must hold what the reference Save wrote.
recover_and_save() { # path
    start_program
    answer_recovery_question Return
    wait_window '^Duskmarch Parleybook V1\.1( - .*)?$' 30 'the main window after Yes'
    main="$window"
    wait_title "$main" "$title_prefix$1" 20
    save_table "$1"
    wait_records 0 5
    focus "$main"
    keys Escape
    wait_ended 15 'Esc'
    same_bytes "$1" "$reference" "Yes then Save did not write what a Save before the end wrote"
}

# --- the runs

timeout 30 "$tables" fixture "$fixture" || fail "cannot write the fixture"
start_xvfb || fail "no free display for Xvfb (see $work/xvfb.log)"
export DISPLAY="$display"
log "Xvfb on $display"
if [ "${PARLEY_E2E_WM:-openbox}" != none ] && command -v openbox >/dev/null 2>&1; then
    start_openbox || fail "openbox did not come up (see $work/openbox.log)"
    log "openbox running"
fi

log "reference: Delete, Save, Esc"
cp "$fixture" "$reference"
start_program "$reference"
wait_main "$title_prefix$reference" 'the reference run'
delete_last_entry
save_table "$reference"
focus "$main"
keys Escape
wait_ended 15 'Esc'
[ "$(records)" -eq 0 ] || fail "a saved table left a recovery copy"
cmp -s "$reference" "$fixture" && fail "the reference Save changed nothing"

log "kill -9 after the copy's delay"
killed="$work/killed.tlk"
cp "$fixture" "$killed"
start_program "$killed"
wait_main "$title_prefix$killed" 'the run killed'
delete_last_entry
wait_records 1 5
kill -KILL "$app_pid"
wait_ended 10 'kill -9'
same_bytes "$killed" "$fixture" "the table's file changed before it was saved"
log "Yes at the next start, then Save"
recover_and_save "$killed"

log "Esc at once after the edit"
escaped="$work/escaped.tlk"
cp "$fixture" "$escaped"
start_program "$escaped"
wait_main "$title_prefix$escaped" 'the run ended by Esc'
delete_last_entry
keys Escape
wait_ended 15 'Esc'
[ "$status" -eq 0 ] || fail "Esc ended the program with status $status"
[ "$(records)" -eq 1 ] || fail "Esc left $(records) recovery records, not 1"
same_bytes "$escaped" "$fixture" "Esc wrote the table's file"
recover_and_save "$escaped"

log "SIGTERM at once after the edit, then Esc (kept), then No"
terminated="$work/terminated.tlk"
cp "$fixture" "$terminated"
start_program "$terminated"
wait_main "$title_prefix$terminated" 'the run ended by SIGTERM'
delete_last_entry
kill -TERM "$app_pid"
wait_ended 15 'SIGTERM'
[ "$status" -eq 143 ] || fail "SIGTERM ended the program with status $status, not 143"
[ "$(records)" -eq 1 ] || fail "SIGTERM left $(records) recovery records, not 1"
same_bytes "$terminated" "$fixture" "SIGTERM wrote the table's file"
start_program
answer_recovery_question Escape
wait_main 'Duskmarch Parleybook V1.1' 'the main window after Esc'
[ "$(records)" -eq 1 ] || fail "Esc on the question left $(records) recovery records, not 1"
focus "$main"
keys Escape
wait_ended 15 'Esc'
start_program
answer_recovery_question alt+n
wait_main 'Duskmarch Parleybook V1.1' 'the main window after No'
[ "$(records)" -eq 0 ] || fail "No left $(records) recovery records"
focus "$main"
keys Escape
wait_ended 15 'Esc'
same_bytes "$terminated" "$fixture" "No changed the table's file"

for signal in INT HUP; do
    log "SIG$signal at once after the edit"
    signalled="$work/sig$signal.tlk"
    cp "$fixture" "$signalled"
    before="$(records)"
    start_program "$signalled"
    wait_main "$title_prefix$signalled" "the run ended by SIG$signal"
    delete_last_entry
    kill "-$signal" "$app_pid"
    wait_ended 15 "SIG$signal"
    [ "$(records)" -eq $((before + 1)) ] || fail "SIG$signal left no recovery copy"
    same_bytes "$signalled" "$fixture" "SIG$signal wrote the table's file"
done
rm -rf "$folder"

log "a second instance while the first runs"
running="$work/running.tlk"
cp "$fixture" "$running"
start_program "$running"
wait_main "$title_prefix$running" 'the first instance'
delete_last_entry
wait_records 1 5
first_pid="$app_pid"
start_program
wait_main 'Duskmarch Parleybook V1.1' 'the second instance'
sleep 3
[ -z "$(program_windows '^Recover unsaved changes$')" ] ||
    fail "the second instance offers the first one's copy"
focus "$main"
keys Escape
wait_ended 15 'Esc in the second instance'
[ "$(records)" -eq 1 ] || fail "the second instance touched the first one's copy"
app_pid="$first_pid"
first_pid=''
kill -TERM "$app_pid"
wait_ended 15 'SIGTERM of the first instance'

echo "PASS"
