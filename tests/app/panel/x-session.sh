# shellcheck shell=bash
# What the scripts that drive the panel on an X server of their own share:
#   source "$(dirname "$0")/x-session.sh" TOOL...
# Checks the TOOLs the script needs (Xvfb and xdotool among them; name at
# least one, or source hands on the script's own arguments): a missing one
# fails the test in CI and skips it (status 77) elsewhere. Makes $work, a
# temporary folder, and a trap that, however the script ends, stops what it
# started by its pid and removes $work. The script registers each process it
# starts in pids (stopped together, the latest first; forget PID takes back
# one it has waited for) or in last_pids (servers the others talk to, stopped
# once those have ended).
#   fail MESSAGE       says FAILED: MESSAGE, shows $work/panel.err (where a
#                      script with one panel sends its error output) and what
#                      the script's own failure_details prints, exits with 1;
#   within SECONDS CMD waits up to SECONDS for CMD to succeed;
#   ended PID          whether PID is gone or a zombie waiting for us;
#   start_x [NAME]     an Xvfb at 1024 x 768 on a free display, its display
#                      in x_display; NAME tells a script's servers apart;
#   start_panel PANEL ARG...
#                      the panel on $DISPLAY, its error output in
#                      $work/panel.err, its pid in panel_pid; returns once its
#                      window, in window, has the focus;
#   exit_panel         the exit key, End on its question: the panel must end
#                      by itself, with status 0;
#   at X Y, click X Y, keys KEY...
#                      the pointer to a pixel of $window, a click there, keys
#                      pressed; each click and key has time to take effect.
# In a build with the sanitizers, leaks of the system's libraries behind Qt's X
# plugin are not ours: LSAN_OPTIONS suppresses them.

for tool in "$@"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (scripts/install-deps installs it)"
    # CI must run these tests; elsewhere a missing tool skips them.
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work="$(mktemp -d)"
pids=()
last_pids=()
stop() {
  local i p
  # The latest first: a panel before its X server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for p in "${last_pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT

# A process the script has waited for itself is no longer its to stop: its pid may be another's by now.
forget() {
  local keep=() p
  for p in "${pids[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
  pids=("${keep[@]}")
}

fail() {
  echo "FAILED: $*"
  if [ -f "$work/panel.err" ]; then
    echo "--- panel's error output"
    cat "$work/panel.err"
  fi
  if declare -F failure_details >/dev/null; then
    failure_details || true
  fi
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
within() {
  local seconds="$1"
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# Ended means gone or a zombie waiting for us.
ended() {
  local state=""
  [ -r "/proc/$1/stat" ] || return 0
  read -r _ _ state _ <"/proc/$1/stat" || return 0
  [ "$state" = Z ]
}

# A free display: Xvfb picks the number and writes it once it takes clients.
start_x() {
  local name="${1:-}"
  local files="${name:+-$name}"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display$files" 2>"$work/xvfb$files.err" &
  pids+=($!)
  if [ -z "$name" ]; then
    within 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  else
    within 20 test -s "$work/display-$name" || fail "Xvfb of $name did not start"
  fi
  # shellcheck disable=SC2034 # read by the script that sourced this one
  x_display=":$(tr -dc '0-9' <"$work/display$files")"
}

start_panel() {
  local panel="$1"
  shift
  QT_QPA_PLATFORM=xcb "$panel" "$@" >"$work/panel.out" 2>"$work/panel.err" &
  panel_pid=$!
  pids+=("$panel_pid")
  within 30 find_window || fail "no panel window"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}
find_window() {
  ended "$panel_pid" && fail "the panel ended before it showed its window"
  window="$(xdotool search --onlyvisible --name '^Dravon38$' 2>/dev/null | head -n 1)"
  [ -n "$window" ]
}

exit_panel() {
  click 977 727
  keys End
  within 20 ended "$panel_pid" || fail "the panel did not end after the confirmed exit"
  local status=0
  wait "$panel_pid" || status=$?
  forget "$panel_pid"
  [ "$status" -eq 0 ] || fail "the panel ended with status $status"
}

at() { xdotool mousemove --window "$window" "$1" "$2"; }
click() {
  at "$1" "$2"
  xdotool click 1
  sleep 0.3
}
keys() {
  xdotool key --delay 60 "$@"
  sleep 0.3
}

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export LSAN_OPTIONS="suppressions=$here/x-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
