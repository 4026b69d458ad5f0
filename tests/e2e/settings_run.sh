#!/usr/bin/env bash
# The settings through every way a real run of the program ends, under Xvfb: each run opens a
# table from the command line (which puts it first among the recent files) and ends at once,
# before the settings' own write a moment after the Open can have come:
#   Exit, Esc, the close box, SIGTERM, SIGINT, SIGHUP.
# The settings file must list the table as the first recent file every time.
#
#   settings_run.sh PROGRAM TABLES_TOOL WORK_DIR
set -Eeuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/run_steps.sh"

run_arguments 'settings_run.sh PROGRAM TABLES_TOOL WORK_DIR' "$@"
begin_run
settings="$work/config/parleybook/parleybook.conf"

# The first recent file the settings file lists (empty: none, or no file).
first_recent() {
    [ -f "$settings" ] || return 0
    awk '/^\[/ { group = $0 } group == "[recent]" && /^1=/ { sub(/^1=/, ""); print }' "$settings"
}

start_session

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
    wait_main "$title_prefix$table" "the main window ($way)"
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
