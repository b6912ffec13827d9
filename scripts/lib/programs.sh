# Sourced after scripts/lib/a11y-session.sh: built programs, each as one
# device with a home, data and state directory of its own under the work
# directory ($work/device<n>), kept across its restarts, on a desktop session
# of their own with the accessibility bridge on. The state directory holds
# what a device keeps outside its data folder (the numbers it issued), so a
# data folder copied or put back leaves it as it is.
#
#   programs_session <name>    makes the work directory, whose name begins
#                              with name, sets `work` and starts the session;
#                              at the exit everything in `pids` is stopped
#                              (last first) and the directory removed, unless
#                              HT_SYNC_KEEP is set
#   start_program <n>          starts $program for device n; its pid goes to
#                              app[n] and the caller's `pids` array, its output
#                              to $work/program<n>.log
#   end_programs <check> <n>…  ends them with SIGTERM, as a desktop does, and
#                              fails unless each quits well within ten seconds
#   said <n>…                  prints the end of each one's output and of
#                              Syncthing's, after a failure
#
# The caller declares `declare -A app` and sets `program`.

programs_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  pids=()
  trap stop_all EXIT
  # The session's own home (the screen reader's side) apart from the devices'.
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  a11y_session "$work"
}

stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[$i]}" 2>/dev/null || true; done
  [ -n "${HT_SYNC_KEEP:-}" ] || rm -rf "$work"
}

start_program() {
  local n=$1 d="$work/device$1"
  mkdir -p "$d/home" "$d/data" "$d/config" "$d/cache" "$d/state" "$d/runtime"
  chmod 700 "$d/runtime"
  # Set, not inherited: a state directory from the caller's session would be
  # one ledger for every device.
  HOME="$d/home" XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_CACHE_HOME="$d/cache" \
    XDG_STATE_HOME="$d/state" \
    XDG_RUNTIME_DIR="$d/runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    "$program" >>"$work/program$n.log" 2>&1 &
  app[$n]=$!
  pids+=("${app[$n]}")
}

end_programs() {
  local check=$1 n status=0
  shift
  for n in "$@"; do kill -TERM "${app[$n]}"; done
  for n in "$@"; do
    for _ in $(seq 100); do kill -0 "${app[$n]}" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "${app[$n]}" 2>/dev/null; then
      echo "$check: program $n did not quit within ten seconds of SIGTERM" >&2
      status=1
    elif ! wait "${app[$n]}"; then
      echo "$check: program $n did not end well" >&2
      status=1
    fi
  done
  return "$status"
}

said() {
  local n
  for n in "$@"; do
    echo "--- program $n:" >&2
    tail -n 20 "$work/program$n.log" >&2
  done
  echo "--- Syncthing:" >&2
  tail -n 10 "$work"/syncthing*.log >&2
}
