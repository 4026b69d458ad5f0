#!/usr/bin/env bash
# Runs the built editor in a real X window under Xvfb and drives it from outside with the
# keyboard only, as a person would:
#   Open a typed path; Find (Ctrl+F) a word of entry 1's text, F2 on the row found, type a
#   misc name, OK; Go to (Ctrl+G) entry 2, F2 shows it, Esc;
#   New 4 (entry 3 fills the gap), type a two-line text and a misc name, OK;
#   New 6 (entry 5 fills the gap), Esc in the editor; Delete with the preset 1 (entry 6 goes);
#   Delete 5 answered Yes, then Ctrl+Z brings the five entries back; Save as a typed path; Exit.
# The saved file must equal, byte for byte, what the library writes for the same table.
# Then a second run, `parleybook FILE`: the file opens at start-up; the window manager offers to
# resize and maximize the window; Cyrillic is chosen in the window menu (right click on the
# window's background, then its access keys); New adds an entry whose text is a typed Cyrillic
# letter; Save; Exit. The file must then hold the fixture and that letter's Windows-1251 byte.
#
#   real_window_run.sh PROGRAM TABLES_TOOL WORK_DIR
#
# Every wait is bounded. Xvfb, the window manager and the program are ended on any way out; on
# a failure a screenshot of the screen is left in WORK_DIR. PARLEY_E2E_WM=none runs without a
# window manager (default: openbox when it is installed).
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11_session.sh"

if [ "$#" -ne 3 ]; then
    echo "usage: real_window_run.sh PROGRAM TABLES_TOOL WORK_DIR" >&2
    exit 2
fi
program="$(realpath "$1")"
tables="$(realpath "$2")"
work="$3"

require_tools Xvfb xdotool xdpyinfo xwininfo xprop setxkbmap

title_prefix='Duskmarch Parleybook V1.1 - '
misc_name='Gate warden'
found_name='Barista'
text_lines=('Halt, who goes there?' 'Speak, friend, and enter.')

rm -rf "$work"
mkdir -p "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
fixture="$work/fixture.tlk"
started_file="$work/opened at start.tlk"
expected_cyrillic="$work/expected cyrillic.tlk"
saved="$work/saved table.tlk"
expected="$work/expected.tlk"
screenshot="$work/failure.png"

xvfb_pid=''
wm_pid=''
app_pid=''
main=''
display=''
window=''
started=$SECONDS

cleanup() {
    trap - ERR
    stop_session
}
trap cleanup EXIT

fail() {
    trap - ERR
    echo "FAIL: $*" >&2
    report_failure "$screenshot"
    exit 1
}
trap 'fail "command failed (line $LINENO): $BASH_COMMAND"' ERR

# Waits for a visible window of the program other than the main window and its own popups
# (a named one): the file dialog, whose caption the toolkit chooses. Its id goes to $window.
wait_other_window() { # seconds what
    local seconds="$1" what="$2" id deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for $what"
        for id in $(program_windows '.'); do
            if [ "$id" != "$main" ]; then
                window="$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "$what did not appear within ${seconds}s"
}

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

# Answers a file dialog with a typed path and Enter.
answer_file_dialog() { # path what
    local dialog
    wait_other_window 20 "$2"
    dialog="$window"
    log "$2: window $dialog '$(title_of "$dialog")'"
    focus "$dialog"
    type_text "$1"
    sleep 0.3
    keys Return
    wait_gone "$dialog" 20 "$2"
}

# Answers the entry number prompt: the typed number replaces the preset; empty keeps it.
answer_number_prompt() { # number
    local prompt
    wait_window '^Enter entry number$' 20 'the entry number prompt'
    prompt="$window"
    focus "$prompt"
    if [ -n "$1" ]; then
        keys ctrl+a
        type_text "$1"
    fi
    keys Return
    wait_gone "$prompt" 20 'the entry number prompt'
}

# --- the run

log "writing the fixture and the expected table"
timeout 30 "$tables" fixture "$fixture" || fail "cannot write the fixture"
timeout 30 "$tables" expected "$expected" "$found_name" "$misc_name" "${text_lines[@]}" ||
    fail "cannot write the expected table"

start_session

# Run with --no-settings: the configuration folder is watched and must stay empty.
(cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$program" --no-settings >"$work/program.log" 2>&1) &
app_pid=$!
log "program started (pid $app_pid)"

wait_window '^Duskmarch Parleybook V1\.1$' 30 'the main window'
main="$window"
log "main window $main"
focus "$main"

# Focus starts on "Exit"; tab order: Exit, list, Open..., Save as..., Save, New..., Delete.
log "Open $fixture"
keys Tab Tab space
answer_file_dialog "$fixture" 'the open dialog'
wait_title "$main" "$title_prefix$fixture" 20

log "Find 'LAIT' (entry 1), F2, misc name, OK"
focus "$main"
keys ctrl+f
wait_window '^Find$' 20 'the Find prompt'
prompt="$window"
focus "$prompt"
type_text 'LAIT'
keys Return # the default button, Find
wait_gone "$prompt" 20 'the Find prompt'
focus "$main"
keys F2 # the row found has the selection
wait_window '^Entry #1$' 20 'the entry editor for the entry found'
editor="$window"
focus "$editor"
keys Tab Tab Tab # text -> OK -> Cancel -> misc name
type_text "$found_name"
keys Return
wait_gone "$editor" 20 'the entry editor for entry 1'

log "Go to entry 2, F2, Esc"
focus "$main"
keys ctrl+g
wait_window '^Go to entry$' 20 'the Go to prompt'
prompt="$window"
focus "$prompt"
keys ctrl+a
type_text '2'
keys Return
wait_gone "$prompt" 20 'the Go to prompt'
focus "$main"
keys F2
wait_window '^Entry #2$' 20 'the entry editor for entry 2'
editor="$window"
focus "$editor"
keys Escape
wait_gone "$editor" 20 'the entry editor for entry 2'
[ "$(title_of "$main")" = "$title_prefix$fixture" ] ||
    fail "title after Find, Go to and F2 is '$(title_of "$main")'"

log "New 4: two-line text and misc name, OK"
focus "$main"
# Find and Go to left the focus where it was, on Open...
keys Tab Tab Tab space # Open... -> Save as... -> Save -> New...
answer_number_prompt 4
wait_window '^Entry #4$' 20 'the entry editor for entry 4'
editor="$window"
focus "$editor"
# The text box has the focus; a line break is its own key press.
type_text "${text_lines[0]}"
for line in "${text_lines[@]:1}"; do
    keys Return
    type_text "$line"
done
keys Tab Tab Tab # text -> OK -> Cancel -> misc name
type_text "$misc_name"
keys Return # the default button, OK
wait_gone "$editor" 20 'the entry editor for entry 4'

log "New 6, editor left with Esc"
focus "$main"
keys space # still on New...
answer_number_prompt 6
wait_window '^Entry #6$' 20 'the entry editor for entry 6'
editor="$window"
focus "$editor"
keys Escape
wait_gone "$editor" 20 'the entry editor for entry 6'

log "Delete with the preset 1"
focus "$main"
keys Tab space # New... -> Delete
answer_number_prompt ''
# One entry goes without a question and without a title change.
sleep 0.5
[ "$(title_of "$main")" = "$title_prefix$fixture" ] ||
    fail "title after Delete of one entry is '$(title_of "$main")'"
if [ -n "$(program_windows '.' | grep -vx "$main" || true)" ]; then
    fail "a window is open after Delete of one entry: '$(title_of "$(program_windows '.' | grep -vx "$main" | head -n 1)")'"
fi

log "Delete 5, Yes, then Ctrl+Z"
focus "$main"
keys space # still on Delete
answer_number_prompt 5
wait_window '^Warning$' 20 'the question before deleting 5 entries'
question="$window"
focus "$question"
keys Return # the default button, Yes
wait_gone "$question" 20 'the question before deleting 5 entries'
wait_title "$main" "$title_prefix$fixture" 20
focus "$main"
keys ctrl+z
# Undo asks nothing and leaves the title as it is; the saved file shows what it brought back.
sleep 0.5
[ "$(title_of "$main")" = "$title_prefix$fixture" ] ||
    fail "title after Ctrl+Z is '$(title_of "$main")'"
if [ -n "$(program_windows '.' | grep -vx "$main" || true)" ]; then
    fail "a window is open after Ctrl+Z: '$(title_of "$(program_windows '.' | grep -vx "$main" | head -n 1)")'"
fi

log "Save as $saved"
focus "$main"
# Undo selected a row and left the focus where it was, on Delete.
keys shift+Tab shift+Tab shift+Tab # Delete -> New... -> Save -> Save as...
keys space
answer_file_dialog "$saved" 'the save dialog'
wait_title "$main" "$title_prefix$saved" 20
log "title back to normal: $title_prefix$saved"

log "Exit"
focus "$main"
keys shift+Tab shift+Tab shift+Tab # Save as... -> Open... -> list -> Exit
keys space
deadline=$((SECONDS + 15))
while program_alive && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
done
program_alive && fail "the program is still running 15s after Exit"
status=0
wait "$app_pid" || status=$?
app_pid=''
log "program ended with status $status"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

[ -f "$saved" ] || fail "nothing saved at $saved"
if ! cmp "$saved" "$expected" >&2; then
    echo "sizes: saved $(stat -c %s "$saved"), expected $(stat -c %s "$expected") bytes;" \
        "first differences (offset from 1, octal bytes saved/expected):" >&2
    cmp -l "$saved" "$expected" 2>&1 | head -n 20 >&2 || true
    fail "the saved file differs from what the library writes for the same table" \
        "(both kept in $work)"
fi
log "saved file equals the library's ($(stat -c %s "$saved") bytes)"

# --- the second run: a file on the command line, another code page from the window menu

cp "$fixture" "$started_file"
# Small 'zhe' in Windows-1251 is the byte 0xE6.
timeout 30 "$tables" appended "$expected_cyrillic" e6 || fail "cannot write the expected table"

log "parleybook '$started_file'"
(cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$program" --no-settings "$started_file" >"$work/program.log" 2>&1) &
app_pid=$!
# The file opens without a dialog: the normal title with its path is the first window title
# to wait for.
wait_window '^Duskmarch Parleybook V1\.1( - .*)?$' 30 'the main window of the second run'
main="$window"
wait_title "$main" "$title_prefix$started_file" 20
log "main window $main opened the file at start-up"
if [ -n "$wm_pid" ]; then
    # The window manager offers to resize and maximize the main window.
    actions="$(timeout 5 xprop -id "$main" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true)"
    for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
        grep -q "_NET_WM_ACTION_$action" <<<"$actions" ||
            fail "the window manager does not offer $action for the main window: $actions"
    done
fi
focus "$main"

log "Text encoding: Cyrillic, from the window menu"
# The background between "Save" and "Delete" in the button column, in dialog units of the
# layout (447 x 201), scaled to the window's size.
eval "$(xdo getwindowgeometry --shell "$main")"
xdo mousemove --window "$main" $((WIDTH * 415 / 447)) $((HEIGHT * 125 / 201)) click 3
sleep 0.5
keys x # "Te&xt encoding" (E is "&Edit entry")
sleep 0.3
keys y # "C&yrillic (Windows-1251)"
sleep 0.3

log "New (preset: the next free entry), a Cyrillic letter, OK"
focus "$main"
# Focus is back on Exit; tab order: Exit, list, Open..., Save as..., Save, New...
keys Tab Tab Tab Tab Tab space
answer_number_prompt ''
wait_window '^Entry #3$' 20 'the entry editor for entry 3'
editor="$window"
focus "$editor"
# From a Cyrillic keyboard layout, where the letter has a key of its own: xdotool would otherwise
# remap a spare key for it while the toolkit reads the keyboard, and the letter can get lost.
setxkbmap -display "$display" ru
sleep 0.5
keys Cyrillic_zhe
sleep 0.3
setxkbmap -display "$display" us
sleep 0.5
keys Tab Return # text -> OK
wait_gone "$editor" 20 'the entry editor for entry 3'

log "Save"
focus "$main"
keys shift+Tab space # New... -> Save
wait_title "$main" "$title_prefix$started_file" 20

log "Exit"
focus "$main"
keys shift+Tab shift+Tab shift+Tab shift+Tab space # Save -> Save as -> Open -> list -> Exit
deadline=$((SECONDS + 15))
while program_alive && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
done
program_alive && fail "the second run is still running 15s after Exit"
status=0
wait "$app_pid" || status=$?
app_pid=''
[ "$status" -eq 0 ] || fail "the second run ended with status $status"
if ! cmp "$started_file" "$expected_cyrillic" >&2; then
    cmp -l "$started_file" "$expected_cyrillic" 2>&1 | head -n 20 >&2 || true
    fail "the file saved in Windows-1251 differs from what the library writes (both kept in $work)"
fi
log "saved in Windows-1251 as the library writes it ($(stat -c %s "$started_file") bytes)"

left="$(find "$work/config" -type f 2>/dev/null || true)"
[ -z "$left" ] || fail "the program wrote settings despite --no-settings: $left"
echo "PASS"
