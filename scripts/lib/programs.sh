# Sourced: built programs, each as one device with a home and data directory
# of its own under the work directory ($work/device<n>), on the session that
# scripts/lib/a11y-session.sh started, with the accessibility bridge on.
#
#   start_program <n>          starts $program for device n; its pid goes to
#                              app[n] and the caller's `pids` array, its output
#                              to $work/program<n>.log
#   end_programs <check> <n>…  ends them with SIGTERM, as a desktop does, and
#                              fails unless each quits well within ten seconds
#   said <n>…                  prints the end of each one's output and of
#                              Syncthing's, after a failure
#
# The caller declares `declare -A app` and sets `work` and `program`.

start_program() {
  local n=$1 d="$work/device$1"
  mkdir -p "$d/home" "$d/data" "$d/config" "$d/cache" "$d/runtime"
  chmod 700 "$d/runtime"
  HOME="$d/home" XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_CACHE_HOME="$d/cache" \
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
