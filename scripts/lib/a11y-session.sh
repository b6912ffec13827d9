# Sourced: a desktop session of its own for driving the built program as a
# person with a screen reader does: a virtual display, a session bus, and the
# accessibility bus with its registry on it.
#
#   a11y_session <work dir>
#
# Exports DISPLAY and DBUS_SESSION_BUS_ADDRESS, keeps the logs under the work
# directory and appends every pid to the caller's `pids` array, which the
# caller stops (last first).
a11y_session() {
  local work=$1 display=""
  # A display of its own, whose number the server picks and tells once it
  # listens: two sessions started at once (CTest runs tests side by side)
  # never race for one number.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    display=$(cat "$work/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"

  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
  pids+=("$(cat "$work/bus.pid")")
  DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.1
  done
}
