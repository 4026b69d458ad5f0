#!/usr/bin/env bash
# Unsaved work when another file replaces the table, in a real run of the program under Xvfb,
# driven from outside with the keyboard and, for drops, an XDND source of its own. Two runs, one
# through Open (Ctrl+O and a typed path) and one through dropped files; each opens a copy of the
# fixture from the command line, then:
#   Delete of the last entry (the Delete key, the preset 1); the other file replaces the table: a recovery copy
#   is kept and the edited file is not written. The first file again: "Recover unsaved changes";
#   Yes, then Save writes exactly the library's fixture without its last entry, and the copy is
#   gone.
#   Delete of the last entry again; the other file; the first file again: No removes the copy
#   and changes nothing else: Save writes the file as it was on disk.
#
#   recovery_replaced_run.sh PROGRAM TABLES_TOOL XDND_SOURCE WORK_DIR
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/run_steps.sh"
source "$(dirname "${BASH_SOURCE[0]}")/recovery_steps.sh"

run_arguments 'recovery_replaced_run.sh PROGRAM TABLES_TOOL XDND_SOURCE WORK_DIR' "$@"
if [ -z "$3" ] || [ ! -x "$3" ]; then
    echo "SKIP: no XDND source was built (it needs the x11 development files)"
    exit 77
fi
xdnd_source="$(realpath "$3")"

begin_run
folder="$work/state/parleybook/recovery"
fixture="$work/fixture.tlk"
expected="$work/expected.tlk"
other="$work/other.tlk"

# Drops the file on the main window's background (the strip between "Save" and "Delete" in the
# button column, in dialog units of the layout, 447 x 201, scaled to the window's size).
drop_file() { # path
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$main")"
    timeout 30 "$xdnd_source" "$main" $((WIDTH * 415 / 447)) $((HEIGHT * 125 / 201)) "$1" ||
        fail "the drop of $1 did not go through"
}

# One run: `replace PATH` is open_file or drop_file.
run_with() { # replace what
    local replace="$1" first="$work/first by $2.tlk"
    cp "$fixture" "$first"
    start_program "$first"
    wait_main "$title_prefix$first" "the run through $2"

    log "$2: an edit, then the other file"
    delete_last_entry_by_key
    "$replace" "$other"
    wait_title "$main" "$title_prefix$other" 20
    wait_records 1 5
    same_bytes "$first" "$fixture" "the edited file was written when $2 replaced its table"
    log "$2: the first file again: Yes, then Save"
    "$replace" "$first"
    answer_recovery_question Return
    wait_title "$main" "$title_prefix$first" 20
    save_table "$first"
    wait_records 0 5
    same_bytes "$first" "$expected" "Yes then Save after $2 did not write the edit that was kept"

    log "$2: an edit, the other file, the first file again: No"
    delete_last_entry_by_key
    "$replace" "$other"
    wait_title "$main" "$title_prefix$other" 20
    wait_records 1 5
    "$replace" "$first"
    answer_recovery_question alt+n
    wait_title "$main" "$title_prefix$first" 20
    wait_records 0 5
    save_table "$first"
    same_bytes "$first" "$expected" "after No, Save did not write the file as it was on disk"
    same_bytes "$other" "$fixture" "the other file changed"

    focus "$main"
    keys Escape
    wait_ended 15 'Esc'
    [ "$(records)" -eq 0 ] || fail "a saved table left $(records) recovery records"
}

# --- the runs

timeout 30 "$tables" fixture "$fixture" || fail "cannot write the fixture"
timeout 30 "$tables" shortened "$expected" || fail "cannot write the expected table"
cp "$fixture" "$other"
start_session

run_with open_file 'Open'
run_with drop_file 'a drop'

echo "PASS"
