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
source "$(dirname "${BASH_SOURCE[0]}")/run_steps.sh"

run_arguments 'real_window_run.sh PROGRAM TABLES_TOOL WORK_DIR' "$@"
require_tools setxkbmap
misc_name='Gate warden'
found_name='Barista'
text_lines=('Halt, who goes there?' 'Speak, friend, and enter.')

begin_run
fixture="$work/fixture.tlk"
started_file="$work/opened at start.tlk"
expected_cyrillic="$work/expected cyrillic.tlk"
saved="$work/saved table.tlk"
expected="$work/expected.tlk"

# --- the run

log "writing the fixture and the expected table"
timeout 30 "$tables" fixture "$fixture" || fail "cannot write the fixture"
timeout 30 "$tables" expected "$expected" "$found_name" "$misc_name" "${text_lines[@]}" ||
    fail "cannot write the expected table"

start_session

# Run with --no-settings: the configuration folder is watched and must stay empty.
start_program --no-settings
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
go_to_entry 2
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
wait_ended_ok 15 'Exit'
log "program ended"

[ -f "$saved" ] || fail "nothing saved at $saved"
same_bytes "$saved" "$expected" "the saved file differs from what the library writes for the same table"
log "saved file equals the library's ($(stat -c %s "$saved") bytes)"

# --- the second run: a file on the command line, another code page from the window menu

cp "$fixture" "$started_file"
# Small 'zhe' in Windows-1251 is the byte 0xE6.
timeout 30 "$tables" appended "$expected_cyrillic" e6 || fail "cannot write the expected table"

log "parleybook '$started_file'"
start_program --no-settings "$started_file"
wait_main "$title_prefix$started_file" 'the main window of the second run'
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
wait_ended_ok 15 'Exit in the second run'
same_bytes "$started_file" "$expected_cyrillic" \
    "the file saved in Windows-1251 differs from what the library writes"
log "saved in Windows-1251 as the library writes it ($(stat -c %s "$started_file") bytes)"

no_settings_written
echo "PASS"
