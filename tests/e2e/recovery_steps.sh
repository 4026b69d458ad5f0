# shellcheck shell=bash
# The steps the recovery runs share: the edit they make, Save, Open, the recovery question and
# the copies in the program's state folder. Source it after run_steps.sh; it defines functions
# only. They use the caller's variable folder (where the copies go) and those of run_steps.sh.

# Delete of the last entry (the preset 1), from the Exit button where the focus starts.
delete_last_entry() {
    focus "$main"
    keys Tab Tab Tab Tab Tab Tab space # Exit -> list -> Open -> Save as -> Save -> New -> Delete
    answer_number_prompt ''
    sleep 0.3
}

# The same through the Delete key, wherever the focus is in the main window.
delete_last_entry_by_key() {
    focus "$main"
    keys Delete
    answer_number_prompt ''
    sleep 0.3
}

# Save (Ctrl+S, wherever the focus is), then the title back to normal.
save_table() { # path
    focus "$main"
    keys ctrl+s
    wait_title "$main" "$1 saved." 20
    wait_title "$main" "$title_prefix$1" 20
}

# Open (Ctrl+O) of a typed path: the title names it once it is open.
open_file() { # path
    focus "$main"
    keys ctrl+o
    answer_file_dialog "$1" 'the open dialog'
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

# The question, answered with a key: Return is Yes (the default), Escape keeps the copy for
# later, alt+n is No.
answer_recovery_question() { # key
    local question
    wait_window '^Recover unsaved changes$' 30 'the recovery question'
    question="$window"
    focus "$question"
    keys "$1"
    wait_gone "$question" 20 'the recovery question'
}
