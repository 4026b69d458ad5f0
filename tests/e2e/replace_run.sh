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
source "$(dirname "${BASH_SOURCE[0]}")/run_steps.sh"

run_arguments 'replace_run.sh PROGRAM TABLES_TOOL WORK_DIR' "$@"
# Case ignored, as the prompt starts: "Sit" and "lait" of the fixture's texts, nothing of its
# misc names.
find_text='it'
replacement='IT'

begin_run
table="$work/replaced in place.tlk"
expected="$work/expected.tlk"

log "writing the table and the expected one"
timeout 30 "$tables" fixture "$table" || fail "cannot write the fixture"
timeout 30 "$tables" replaced "$expected" "$find_text" "$replacement" ||
    fail "cannot write the expected table"
cmp -s "$table" "$expected" && fail "the replacement changes nothing: the test would prove nothing"

start_session

start_program --no-settings "$table"
log "program started (pid $app_pid)"
wait_main "$title_prefix$table" 'the main window'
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
wait_window_besides '^Replace$' "$prompt" 20 'the count Replace all reports'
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
wait_ended_ok 15 'Exit (an unsaved table asked?)'

same_bytes "$table" "$expected" \
    "the file saved after Replace all differs from what the library writes for the same replacement"
log "saved file equals the library's ($(stat -c %s "$table") bytes)"
no_settings_written
echo "PASS"
