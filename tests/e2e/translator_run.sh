#!/usr/bin/env bash
# A translator's run of the built editor in a real X window under Xvfb, driven from outside
# with the keyboard only. The entry editor's title ("Entry #N") after F2 shows which entry is
# selected; the saved files are compared byte for byte with tables the library writes.
#   1. `parleybook --original ORIGINAL TABLE`: the title names the table alone; Ctrl+Z (the
#      original is no step to undo); Ctrl+U and Ctrl+Shift+U walk the untranslated entries,
#      round the end both ways; one is edited, and is then passed over; the filter bar with a
#      word and the state "Untranslated" shows the one left, which is edited through it; Ctrl+U
#      then finds none; Save; Esc. The table holds the two edits, the original's bytes and
#      modification time are as before.
#   2. `--original-encoding windows-1251` for an original in that code page beside a
#      windows-1252 table holding the same bytes: Ctrl+U finds only the entry whose text is the
#      same in both code pages; the original's text copied from the entry editor and pasted as
#      the entry's text is saved in the table's code page. The original is unchanged.
#   3. The filter bar without an original: a word shows the entries with it in their text
#      (case ignored) or misc name; Home, Down and End walk the rows shown and F2
#      edits them; typing narrows the rows; Esc closes the bar, the selected entry stays
#      selected and the rows it hid are back; "Open original..." from the window menu
#      (Shift+F10), then Ctrl+Z undoes the last edit and leaves the original open; Save.
#
#   translator_run.sh PROGRAM TABLES_TOOL WORK_DIR
#
# Every wait is bounded. Xvfb, the window manager and the program are ended on any way out; on
# a failure a screenshot of the screen is left in WORK_DIR. PARLEY_E2E_WM=none runs without a
# window manager (default: openbox when it is installed).
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11_session.sh"

if [ "$#" -ne 3 ]; then
    echo "usage: translator_run.sh PROGRAM TABLES_TOOL WORK_DIR" >&2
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
original="$work/original.tlk"
original_copy="$work/original as written.tlk"
table="$work/translation.tlk"
expected="$work/expected.tlk"
screenshot="$work/failure.png"

xvfb_pid=''
wm_pid=''
app_pid=''
main=''
editor=''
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
    local _
    if [ -n "$wm_pid" ]; then
        xdo windowactivate --sync "$1" >/dev/null 2>&1 || xdo windowfocus --sync "$1"
    else
        xdo windowfocus --sync "$1"
    fi
    for _ in $(seq 50); do
        [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] && break
        sleep 0.1
    done
    [ "$(xdo getwindowfocus 2>/dev/null || true)" = "$1" ] || fail "window $1 does not take the focus"
    # Let the toolkit handle the activation before the first key arrives.
    sleep 0.5
}

keys() { xdo key --delay 80 "$@"; }
type_text() { xdo type --delay 30 -- "$1"; }

# Waits for a visible window of the program other than the main window and the entry
# editor: the file dialog, whose caption the toolkit chooses. Its id goes to $window.
wait_other_window() { # seconds what
    local id deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for $2"
        for id in $(program_windows '.'); do
            if [ "$id" != "$main" ]; then
                window="$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "$2 did not appear within ${1}s"
}

# Answers a file dialog with a typed path and Enter.
answer_file_dialog() { # path what
    local dialog
    wait_other_window 20 "$2"
    dialog="$window"
    focus "$dialog"
    type_text "$1"
    sleep 0.3
    keys Return
    wait_gone "$dialog" 20 "$2"
}

start_program() { # arguments of the program
    (cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$program" --no-settings \
        "$@" >"$work/program.log" 2>&1) &
    app_pid=$!
}

# The file on the command line opens without a dialog: the normal title with its path is the
# one to wait for.
wait_main() { # title what
    wait_window '^Duskmarch Parleybook V1\.1( - .*)?$' 30 "$2"
    main="$window"
    wait_title "$main" "$1" 20
    focus "$main"
}

# F2 on the selected row opens the entry editor of entry N (its title says which), focused;
# its id goes to $editor.
open_editor() { # entry what
    local id deadline=$((SECONDS + 20))
    keys F2
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for the entry editor ($2)"
        id="$(program_windows '^Entry #[0-9]+$' | head -n 1)"
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "F2 opened no entry editor within 20s ($2: entry $1 expected)"
    [ "$(title_of "$id")" = "Entry #$1" ] ||
        fail "F2 opened '$(title_of "$id")' ($2: entry $1 expected)"
    editor="$id"
    focus "$editor"
}

# Leaves the entry editor with the keys given and gives the main window the keyboard again.
close_editor() { # keys...
    keys "$@"
    wait_gone "$editor" 20 "the entry editor"
    focus "$main"
}

# The selected row is entry N's: F2 shows it, Esc leaves it unchanged.
expect_selected() { # entry what
    open_editor "$1" "$2"
    close_editor Escape
}

# F2, the entry's text replaced by a typed one, OK.
edit_text() { # entry text what
    open_editor "$1" "$3"
    # The text box has the focus first; Tab leaves it for OK.
    keys ctrl+a
    type_text "$2"
    close_editor Tab Return
}

save_and_exit() { # path what
    keys ctrl+s
    wait_title "$main" "$1 saved." 20
    keys Escape
    local deadline=$((SECONDS + 15))
    while program_alive && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    program_alive && fail "$2 is still running 15s after Esc"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=''
    [ "$status" -eq 0 ] || fail "$2 ended with status $status"
}

same_bytes() { # saved expected what
    if ! cmp "$1" "$2" >&2; then
        echo "sizes: saved $(stat -c %s "$1"), expected $(stat -c %s "$2") bytes;" \
            "first differences (offset from 1, octal bytes saved/expected):" >&2
        cmp -l "$1" "$2" 2>&1 | head -n 20 >&2 || true
        fail "$3 (both kept in $work)"
    fi
}

# The original is never written: its bytes and its modification time are as before the run.
original_untouched() { # what
    same_bytes "$original" "$original_copy" "the original changed in $1"
    [ "$(stat -c %y "$original")" = "$original_time" ] ||
        fail "the original's modification time changed in $1: $(stat -c %y "$original")," \
            "was $original_time"
}

write_tables() { # original-set translation-set
    timeout 30 "$tables" translator "$1" "$original" || fail "cannot write the original"
    cp -p "$original" "$original_copy"
    timeout 30 "$tables" translator "$2" "$table" || fail "cannot write the table"
    # Long enough ago that a write in this second would show in the time.
    touch -d '2 minutes ago' "$original"
    original_time="$(stat -c %y "$original")"
}

start_xvfb || fail "no free display for Xvfb (see $work/xvfb.log)"
export DISPLAY="$display"
log "Xvfb on $display"
if [ "${PARLEY_E2E_WM:-openbox}" != none ] && command -v openbox >/dev/null 2>&1; then
    start_openbox || fail "openbox did not come up (see $work/openbox.log)"
    log "openbox running"
else
    log "no window manager"
fi

# --- 1. the original beside the translation, in the table's code page

# Untranslated against the original: entries 1 and 3; "gate" is in 1, 5 and 6.
write_tables original translation
timeout 30 "$tables" translator translation "$expected" 'text:3=Adieu.' 'text:1=The gate is open.' ||
    fail "cannot write the expected table"

log "parleybook --original original.tlk translation.tlk"
start_program --original "$original" "$table"
wait_main "$title_prefix$table" 'the main window with an original'

log "Ctrl+Z with only the original opened"
keys ctrl+z
sleep 0.5
[ "$(title_of "$main")" = "$title_prefix$table" ] || fail "title after Ctrl+Z is '$(title_of "$main")'"

log "Ctrl+U, Ctrl+U, Ctrl+U (round the end), Ctrl+Shift+U (round the start)"
keys ctrl+u
expect_selected 1 'the first untranslated entry'
keys ctrl+u
expect_selected 3 'the next untranslated entry'
keys ctrl+u
expect_selected 1 'Next untranslated round the end'
keys ctrl+shift+u
log "edit the untranslated entry 3, then Ctrl+U passes it over"
edit_text 3 'Adieu.' 'Previous untranslated round the start'
keys ctrl+u
expect_selected 1 'Next untranslated after entry 3 was translated'

log "filter 'gate', state Untranslated, edit the row shown, Esc"
keys ctrl+shift+f
sleep 0.3
type_text 'gate'
# Tab: from the text to the state choice; Down: All -> Untranslated; Enter: to the rows.
# End: to the last row shown (5 or 6 with every state).
keys Tab Down Return End
edit_text 1 'The gate is open.' 'the one untranslated row with "gate"'
keys ctrl+shift+f Escape

log "Ctrl+U with no untranslated entry left"
keys ctrl+u
wait_window '^Next untranslated$' 20 'the message that no untranslated entry is left'
message="$window"
focus "$message"
keys Return
wait_gone "$message" 20 'the message that no untranslated entry is left'
focus "$main"

log "Save, Esc"
save_and_exit "$table" 'the run with an original'
same_bytes "$table" "$expected" 'the saved table differs from what the library writes'
original_untouched 'the run with an original'
log "the table saved as the library writes it, the original untouched"

# --- 2. the original in another code page

write_tables cyrillic-original cyrillic-translation
# The euro sign: 0x88 in windows-1251, 0x80 in windows-1252.
timeout 30 "$tables" translator cyrillic-translation "$expected" 'text:2=Price: 5 \x80' ||
    fail "cannot write the expected table"

log "parleybook --original-encoding windows-1251 --original ... --encoding windows-1252 ..."
start_program --original-encoding windows-1251 --original "$original" --encoding windows-1252 "$table"
wait_main "$title_prefix$table" 'the main window with a windows-1251 original'

log "Ctrl+U, Ctrl+U: only entry 1 reads the same in both code pages"
keys ctrl+u
expect_selected 1 'the first untranslated entry in another code page'
keys ctrl+u
expect_selected 1 'the only untranslated entry, round the end'

log "Go to 2, the original's text copied into the entry's"
keys ctrl+g
wait_window '^Go to entry$' 20 'the Go to prompt'
prompt="$window"
focus "$prompt"
keys ctrl+a
type_text '2'
keys Return
wait_gone "$prompt" 20 'the Go to prompt'
focus "$main"
open_editor 2 'Go to 2'
# Shift+Tab: from the text box back to the original's text, read-only but selectable.
keys shift+Tab ctrl+a ctrl+c Tab ctrl+a ctrl+v
close_editor Tab Return
log "Ctrl+U, Ctrl+U: entry 2 is now untranslated too"
keys ctrl+u
expect_selected 1 'Next untranslated from entry 2, round the end'
keys ctrl+u
expect_selected 2 'Next untranslated after the paste'

log "Save, Esc"
save_and_exit "$table" 'the run with a windows-1251 original'
same_bytes "$table" "$expected" 'the text pasted from the windows-1251 original was not saved in windows-1252'
original_untouched 'the run with a windows-1251 original'
log "the original's euro sign saved as windows-1252's, the original untouched"

# --- 3. filter typing, no original

write_tables original translation
# The misc name of 6 is undone at the end.
timeout 30 "$tables" translator translation "$expected" 'text:1=The gate is open.' ||
    fail "cannot write the expected table"

log "parleybook translation.tlk"
start_program "$table"
wait_main "$title_prefix$table" 'the main window for the filter'

log "filter 'gate': entries 1, 5 and 6"
keys ctrl+shift+f
sleep 0.3
type_text 'gate'
# Enter: to the rows. The row that the list's keyboard focus enters on is not selected: End,
# then Home, select the last and the first row shown.
keys Return End Home
edit_text 1 'The gate is open.' 'the first row with "gate"'
keys Down
expect_selected 5 'the second row with "gate" (in its misc name)'
keys Down
open_editor 6 'the third row with "gate" (its case ignored)'
keys Tab Tab Tab # text -> OK -> Cancel -> misc name
type_text 'Baker'
close_editor Return

log "filter 'keeper': entries 0 and 5 (misc names)"
keys ctrl+shift+f ctrl+a
type_text 'keeper'
keys Return End
expect_selected 5 'the last row with "keeper"'
keys Home
expect_selected 0 'the first row with "keeper"'
keys End

log "Esc in the bar: every row again, entry 5 still selected"
keys ctrl+shift+f Escape
expect_selected 5 'the selected entry after the bar closed'
keys Up
expect_selected 4 'the row above it, which the filter hid'

log "Open original... in the window menu, then Ctrl+Z undoes the last edit, not the original"
keys shift+F10
sleep 0.3
keys o # "Open &original..."
answer_file_dialog "$original" 'the open dialog for the original'
focus "$main"
keys ctrl+z
# Entry 1 is translated now; 3 is the one untranslated entry left.
keys ctrl+u
expect_selected 3 'Next untranslated after Undo'

log "Save, Esc"
save_and_exit "$table" 'the run with the filter'
same_bytes "$table" "$expected" 'the table saved after edits through the filter and Undo differs from the library'
original_untouched 'the run with the filter'
log "the table saved as the library writes it, the original untouched"

left="$(find "$work/config" -type f 2>/dev/null || true)"
[ -z "$left" ] || fail "the program wrote settings despite --no-settings: $left"
echo "PASS"
