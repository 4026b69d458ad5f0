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
source "$(dirname "${BASH_SOURCE[0]}")/run_steps.sh"

run_arguments 'translator_run.sh PROGRAM TABLES_TOOL WORK_DIR' "$@"
begin_run
original="$work/original.tlk"
original_copy="$work/original as written.tlk"
table="$work/translation.tlk"
expected="$work/expected.tlk"
editor=''

# The main window with the title given, focused.
wait_main_focused() { # title what
    wait_main "$@"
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
    wait_ended_ok 15 "Esc in $2"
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

start_session

# --- 1. the original beside the translation, in the table's code page

# Untranslated against the original: entries 1 and 3; "gate" is in 1, 5 and 6.
write_tables original translation
timeout 30 "$tables" translator translation "$expected" 'text:3=Adieu.' 'text:1=The gate is open.' ||
    fail "cannot write the expected table"

log "parleybook --original original.tlk translation.tlk"
start_program --no-settings --original "$original" "$table"
wait_main_focused "$title_prefix$table" 'the main window with an original'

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
start_program --no-settings --original-encoding windows-1251 --original "$original" \
    --encoding windows-1252 "$table"
wait_main_focused "$title_prefix$table" 'the main window with a windows-1251 original'

log "Ctrl+U, Ctrl+U: only entry 1 reads the same in both code pages"
keys ctrl+u
expect_selected 1 'the first untranslated entry in another code page'
keys ctrl+u
expect_selected 1 'the only untranslated entry, round the end'

log "Go to 2, the original's text copied into the entry's"
go_to_entry 2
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
start_program --no-settings "$table"
wait_main_focused "$title_prefix$table" 'the main window for the filter'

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

no_settings_written
echo "PASS"
