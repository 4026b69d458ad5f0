#!/usr/bin/env bash
# Unsaved work through the ways a real run of the program ends, under Xvfb, driven from
# outside with the keyboard. Each run opens a copy of the fixture from the command line and
# deletes its last entry (Delete with the preset 1), then ends:
#   kill -9 once the copy's delay has passed; Esc at once; SIGTERM, SIGINT, SIGHUP at once.
# The table's own file is never written on the way out. The next start asks "Recover unsaved
# changes". After kill -9, Esc, SIGINT and SIGHUP: Yes then Save must write exactly the bytes
# that a Save before the end wrote (a reference run that saved, itself the library's fixture
# without its last entry), and the copy is gone. After SIGTERM: Esc on the question keeps the
# copy, and No removes it and changes nothing else.
# A second instance started while the first still runs offers nothing of the first's.
#
#   recovery_run.sh PROGRAM TABLES_TOOL WORK_DIR
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/run_steps.sh"
source "$(dirname "${BASH_SOURCE[0]}")/recovery_steps.sh"

run_arguments 'recovery_run.sh PROGRAM TABLES_TOOL WORK_DIR' "$@"
begin_run
folder="$work/state/parleybook/recovery"
fixture="$work/fixture.tlk"
reference="$work/reference.tlk"

# The first of two instances runs on while the second is tried.
cleanup() {
    trap - ERR
    [ -n "${first_pid:-}" ] && stop_process "$first_pid"
    stop_session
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
start_session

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
timeout 30 "$tables" shortened "$work/shortened.tlk" || fail "cannot write the shortened table"
same_bytes "$reference" "$work/shortened.tlk" \
    "the reference Save differs from the library's fixture without its last entry"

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
wait_ended_ok 15 'Esc'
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
    # The copy written on the signal's way out holds the edit.
    recover_and_save "$signalled"
done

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
