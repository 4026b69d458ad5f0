# shellcheck shell=bash
# What every real-window run here shares: its arguments and work folder, its ending on any way
# out and its report on a failure, the program started with folders of its own, and the steps
# through the program's prompts. Source it; it brings scripts/x11_session.sh and defines
# functions only. They set program, tables, work, screenshot, title_prefix, status and the
# session's variables, and use main (the main window).
# The variables are the caller's, set here for the runs to use.
# shellcheck disable=SC2034
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/x11_session.sh"

# Checks the count against the usage line (its first word is the script's name); sets program,
# tables (the first two arguments) and work (the last).
run_arguments() { # usage arguments...
    local usage="$1" words
    shift
    read -ra words <<<"$usage"
    if [ "$#" -ne $((${#words[@]} - 1)) ]; then
        echo "usage: $usage" >&2
        exit 2
    fi
    program="$(realpath "$1")"
    tables="$(realpath "$2")"
    work="${!#}"
}

# Skipped without the X tools every run needs. A fresh work folder with the program's own
# configuration, cache, runtime and state folders; from here on the session ends on any way out
# and a failure leaves its report.
begin_run() {
    require_tools Xvfb xdotool xdpyinfo xwininfo xprop
    title_prefix='Duskmarch Parleybook V1.1 - '
    rm -rf "$work"
    mkdir -p "$work/config" "$work/cache" "$work/runtime" "$work/state"
    chmod 700 "$work/runtime"
    screenshot="$work/failure.png"
    xvfb_pid='' wm_pid='' app_pid='' main='' display='' window=''
    started=$SECONDS
    trap cleanup EXIT
    trap 'fail "command failed (line $LINENO): $BASH_COMMAND"' ERR
}

cleanup() {
    trap - ERR
    stop_session
}

fail() {
    trap - ERR
    echo "FAIL: $*" >&2
    report_failure "$screenshot"
    exit 1
}

# The program in the work folder, with the folders of its own and the given arguments; its
# output is added to $work/program.log.
start_program() { # arguments of the program
    (cd "$work" && exec env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
        QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$program" "$@" \
        >>"$work/program.log" 2>&1) &
    app_pid=$!
}

# The main window, with the title given; a file on the command line opens without a dialog, so
# the normal title with its path is the one to wait for. Its id goes to $main.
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

# The same, and the status must be 0.
wait_ended_ok() { # seconds what
    wait_ended "$1" "$2"
    [ "$status" -eq 0 ] || fail "the program ended with status $status after $2"
}

# A run with --no-settings leaves the configuration folder empty.
no_settings_written() {
    local left
    left="$(find "$work/config" -type f 2>/dev/null || true)"
    [ -z "$left" ] || fail "the program wrote settings despite --no-settings: $left"
}

same_bytes() { # saved expected what
    if ! cmp "$1" "$2" >&2; then
        echo "sizes: saved $(stat -c %s "$1"), expected $(stat -c %s "$2") bytes;" \
            "first differences (offset from 1, octal bytes saved/expected):" >&2
        cmp -l "$1" "$2" 2>&1 | head -n 20 >&2 || true
        fail "$3 (both kept in $work)"
    fi
}

# Answers the file dialog that the main window opened with a typed path and Enter. Its caption
# is the toolkit's, so it is the window of the program that is not the main window.
answer_file_dialog() { # path what
    local dialog
    wait_window_besides '.' "$main" 20 "$2"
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

# Go to (Ctrl+G) entry N, from the main window.
go_to_entry() { # entry
    local prompt
    focus "$main"
    keys ctrl+g
    wait_window '^Go to entry$' 20 'the Go to prompt'
    prompt="$window"
    focus "$prompt"
    keys ctrl+a
    type_text "$1"
    keys Return
    wait_gone "$prompt" 20 'the Go to prompt'
    focus "$main"
}
