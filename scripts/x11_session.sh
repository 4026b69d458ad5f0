# shellcheck shell=bash
# Shared by scripts/screenshot and the real-window runs in tests/e2e: a private X server, a
# window manager and the program's windows, with every wait bounded. Source it; it defines
# functions only. They use the caller's variables work (a folder for the logs), started (the
# run's start, in SECONDS), xvfb_pid, wm_pid, app_pid, display and window, and the caller's
# fail function (message; does not return).

# The commands a run needs; without one the run is skipped (status 77, which CTest is told).
require_tools() { # command...
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (scripts/test installs it)"
            exit 77
        fi
    done
}

log() { printf '[%3ds] %s\n' "$((SECONDS - started))" "$*"; }

stop_process() { # pid: TERM, a bounded wait, then KILL
    local pid="$1" _
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# xdotool with a bound: a stuck X server must not hang the run.
xdo() { timeout 10 xdotool "$@"; }

# Xvfb on the first free display number whose server comes up and answers; sets xvfb_pid and
# display. Fails (status 1) when no number works.
start_xvfb() {
    local n holder _
    for n in $(seq 90 250); do
        # A lock file or a socket means another server holds the number.
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 100); do
            # Gone: another server took the number between the check and the start.
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1; then
                # The server that answers may be another one started at the same moment, whose
                # lock ours is about to lose to: the number is ours only if the lock names us.
                holder=''
                read -r holder 2>/dev/null <"/tmp/.X$n-lock" || true
                [ "$holder" = "$xvfb_pid" ] || break
                display=":$n"
                return 0
            fi
            sleep 0.1
        done
        stop_process "$xvfb_pid"
        xvfb_pid=''
    done
    return 1
}

# openbox on $DISPLAY, waited for until it manages the screen; sets wm_pid. Fails (status 1)
# when it ends or does not come up in time.
start_openbox() {
    local _
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        if timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            return 0
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

# Xvfb, then openbox unless PARLEY_E2E_WM=none or it is not installed; exports DISPLAY.
start_session() {
    start_xvfb || fail "no free display for Xvfb (see $work/xvfb.log)"
    export DISPLAY="$display"
    log "Xvfb on $display"
    if [ "${PARLEY_E2E_WM:-openbox}" = none ] || ! command -v openbox >/dev/null 2>&1; then
        log "no window manager"
        return 0
    fi
    start_openbox || fail "openbox did not come up (see $work/openbox.log)"
    log "openbox running"
}

# Ends the program, the window manager and the X server, whatever state they are in.
stop_session() {
    stop_process "$app_pid"
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
}

# What a failed run leaves to look at: a picture of the screen (the file given) and the end of
# the program's output in $work/program.log.
report_failure() { # screenshot
    if [ -n "$display" ] && command -v import >/dev/null 2>&1; then
        if timeout 15 import -display "$display" -window root "$1" 2>/dev/null; then
            echo "screenshot: $1" >&2
        fi
    fi
    if [ -s "$work/program.log" ]; then
        echo "--- program output (last 40 lines)" >&2
        tail -n 40 "$work/program.log" >&2
    fi
}

program_alive() { kill -0 "$app_pid" 2>/dev/null; }

# The program's visible windows whose title matches the regex, one id a line.
program_windows() {
    xdo search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null || true
}

# Waits for exactly one visible window of the program with a title matching the anchored
# regex; its id goes to $window.
wait_window() { # regex seconds what
    local regex="$1" seconds="$2" what="$3" ids deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for $what"
        ids="$(program_windows "$regex")"
        if [ -n "$ids" ]; then
            [ "$(wc -l <<<"$ids")" -eq 1 ] || fail "more than one window for $what: $ids"
            window="$ids"
            return 0
        fi
        sleep 0.1
    done
    fail "$what did not appear within ${seconds}s (title regex $regex)"
}

# Waits for a visible window of the program with a title matching the regex, other than the
# one given (a main window, or a prompt that owns a message box of the same caption); its id
# goes to $window.
wait_window_besides() { # regex besides seconds what
    local id deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for $4"
        for id in $(program_windows "$1"); do
            if [ "$id" != "$2" ]; then
                window="$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "$4 did not appear within ${3}s"
}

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
