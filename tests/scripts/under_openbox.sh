#!/usr/bin/env bash
# Runs a command on the current X display under the openbox window manager,
# which frames windows as a desktop user's would: under xvfb-run, a test of
# how the program's windows come out inside a manager's frame.
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
# The command starts once the manager has taken the screen: on a busy
# machine a window shown before that would come out unframed.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
