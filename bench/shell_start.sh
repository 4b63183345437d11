#!/usr/bin/env bash
# Desktop shell start-up under Xvfb: process start to the main page's first painted frame (its static
# first screen) and to its first ready signal (sent once the application's own first frame is painted,
# with its listeners in place), and the page's own part of each (from the main page's request), beside
# the floor under it (a web view made the way the shell makes one, loading a tiny page to its first
# animation frame and to that frame painted, and an empty GTK window to its first draw), and the
# wall time of a launch that forwards to a running instance.
#   shell_start.sh <build folder> [runs]
set -euo pipefail
bin=$(realpath "$1/korvanel")
runs=${2:-5}
work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run" "$work/data"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }
start_app() {
  "$bin" >"$work/out" 2>/dev/null &
  app_pid=$!
  for _ in $(seq 300); do grep -q 'Main page ready' "$work/out" && return 0; sleep 0.02; done
  echo "bench: the window did not get ready" >&2
  return 1
}
stop_app() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""; }

readies=() paints=() steps=() pages=() page_paints=()
for _ in $(seq "$runs"); do
  start_app
  readies+=("$(sed -n 's/.*Main page ready \([0-9]*\) ms after start.*/\1/p' "$work/out")")
  requested=$(sed -n 's/.*page requested \([0-9]*\).*/\1/p' "$work/out")
  pages+=($((readies[-1] - requested)))
  steps+=("${readies[-1]} $(sed -n 's/.*Main page ready [0-9]* ms after start (\(.*\))/\1/p' "$work/out")")
  # A build whose page draws nothing before its code runs says only when it is ready.
  paint=$(sed -n 's/.*Main page painted \([0-9]*\) ms after start.*/\1/p' "$work/out")
  if [ -n "$paint" ]; then
    paints+=("$paint")
    page_paints+=($((paint - requested)))
  fi
  stop_app
done
if [ ${#paints[@]} -eq "$runs" ]; then
  echo "shell start to first frame (the static first screen): median $(printf '%s\n' "${paints[@]}" | median) ms of $runs (goal about 350 ms warm)"
  echo "  the page's part, from its request to its first painted frame: median $(printf '%s\n' "${page_paints[@]}" | median) ms"
else
  echo "shell start to first frame: not reported apart by this build (its first frame is the interactive one)"
fi
echo "shell start to interactive (the application's first frame, the ready signal): median $(printf '%s\n' "${readies[@]}" | median) ms of $runs"
mid=$(printf '%s\n' "${steps[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "  that run: ${mid#* }"
echo "  the page's part, from its request to the ready signal: median $(printf '%s\n' "${pages[@]}" | median) ms"

# The floor programs take their launch time before the exec, so their library loading counts.
# The web view also says when its frame had been painted (a task after the frame, as the shell's
# page reports its first screen): that is the figure to set beside our first painted frame.
floor() {  # program label
  local lines=() line painted=()
  for _ in $(seq "$runs"); do
    line=$("$1" "$(date +%s%N)" 2>/dev/null) || { echo "bench: $1 failed" >&2; return 1; }
    lines+=("$(sed -n 's/.*first frame \([0-9]*\) ms after launch (\(.*\))/\1 \2/p' <<<"$line")")
    painted+=($(sed -n 's/.*, painted \([0-9]*\).*/\1/p' <<<"$line"))
  done
  local mid
  mid=$(printf '%s\n' "${lines[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$2: median ${mid%% *} ms of $runs (that run: ${mid#* })"
  if [ ${#painted[@]} -eq "$runs" ]; then
    echo "  that frame painted: median $(printf '%s\n' "${painted[@]}" | median) ms"
  fi
}
floor "$(dirname "$bin")/bench/webview_floor" "floor, a web view as the shell makes it, tiny page to its first animation frame"
floor "$(dirname "$bin")/bench/gtk_window_floor" "floor, an empty GTK window to its first draw"

start_app
forwards=()
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$bin" "$work/p.kvn" >/dev/null 2>&1
  forwards+=($((($(date +%s%N) - t0) / 1000000)))
done
stop_app
echo "second launch forwarding and exit: median $(printf '%s\n' "${forwards[@]}" | median) ms of $runs (goal about 60 ms)"
