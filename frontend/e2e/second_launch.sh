#!/usr/bin/env bash
# Second launch against a running window: a later `korvanel p.kvn` (relative path) delivers
# exactly one "open-project-file" with the absolute path to the page and exits 0, also while
# the page is still loading; a launch without a project delivers nothing; the cold-start path
# of the first launch stays its own.
#   second_launch.sh <korvanel>
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; echo "--- first instance:"; cat "$work/err" || true; exit 1; }

mkdir -m 700 "$work/run" "$work/data" "$work/first" "$work/second"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data KORVANEL_CONSOLE=1
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb_pid=$!
# Deadlines are generous: a loaded machine starts the server and the window many times slower.
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

(cd "$work/first" && exec "$bin" cold.kvn >"$work/out" 2>"$work/err") &
app_pid=$!
wait_for() {  # text [file]
  for _ in $(seq 1200); do grep -qF "$1" "${2:-$work/err}" && return 0; sleep 0.05; done
  return 1
}
# A launch while the first is still loading its window (its socket listens from the start):
# the launch waits until the window can take it.
for _ in $(seq 3000); do [ -S "$work/run/com.korvanel.app.sock" ] && break; sleep 0.01; done
(cd "$work/second" && "$bin" loading.kvn) || fail "second launch while the window loads: exit status"
# A launch while the page is still loading: its event waits in the queue until the page is ready.
wait_for "korvanel: Application SETUP complete" "$work/out" || fail "set-up step"
(cd "$work/second" && "$bin" early.kvn) || fail "early second launch exit status"
wait_for "[AppLayout] Cold-start file association open: $work/first/cold.kvn" || fail "cold start path"
wait_for "[AppLayout] Second-instance file open: $work/second/early.kvn" || fail "queued event did not reach the page"
wait_for "[AppLayout] Second-instance file open: $work/second/loading.kvn" || fail "a launch while the window loaded was lost"
grep -qF "[page] log: INDEX: HTML Head executing" "$work/err" || fail "the page's inline script did not run under the policy"

start=$(date +%s%N)
(cd "$work/second" && "$bin" sub/../later.KVN) || fail "second launch exit status"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
(cd "$work/second" && "$bin") || fail "second launch without a project"
wait_for "[AppLayout] Second-instance file open: $work/second/later.KVN" || fail "event did not reach the page"
sleep 0.5
n=$(grep -c "Second-instance file open" "$work/err" || true)
[ "$n" = "3" ] || fail "expected one open-project-file event per launch with a project, got $n"
grep -qF "korvanel: Second-instance launched with .kvn file: $work/second/later.KVN" "$work/out" || fail "second-launch line"
[ "$(grep -c 'Cold start with .kvn file' "$work/out")" = "1" ] || fail "cold start stored twice"
kill -0 "$app_pid" || fail "first instance ended"
echo "ok (forwarding launch took $elapsed ms)"
