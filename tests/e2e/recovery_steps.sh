# The steps the recovery runs share: the program started with its own state folder, the edit
# they make, Save, Open, the recovery question and the copies in the folder. Source it after
# scripts/x11_session.sh; it defines functions only. They use the caller's variables program,
# work, state, folder, title_prefix, app_pid, main and window, and set status.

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

# The same through the Delete key, wherever the focus is in the main window.
delete_last_entry_by_key() {
    local prompt
    focus "$main"
    keys Delete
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

# Open (Ctrl+O) of a typed path: the title names it once it is open. The file dialog's caption
# is the toolkit's, so it is the window of the program that is not the main window.
open_file() { # path
    local dialog='' id deadline=$((SECONDS + 20))
    focus "$main"
    keys ctrl+o
    while [ -z "$dialog" ] && [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for the open dialog"
        for id in $(program_windows '.'); do
            [ "$id" != "$main" ] && dialog="$id"
        done
        [ -n "$dialog" ] || sleep 0.1
    done
    [ -n "$dialog" ] || fail "the open dialog did not appear within 20s"
    focus "$dialog"
    type_text "$1"
    sleep 0.3
    keys Return
    wait_gone "$dialog" 20 'the open dialog'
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

same_bytes() { # file expected what
    if ! cmp "$1" "$2" >&2; then
        cmp -l "$1" "$2" 2>&1 | head -n 20 >&2 || true
        fail "$3 (both kept in $work)"
    fi
}
