#!/usr/bin/env bash
# Counts the fixture symbol through the command-line harness: exactly the copies, nothing on the
# distractors, the verbose log from start to completion, and the box checks.
set -euo pipefail
invoke=$1
fixtures=$2

fail() { echo "FAIL: $1"; exit 1; }

# detect_count_candidates line for a sheet: its sample box from the generator's sidecar file.
detect_line() {  # sidecar [extra json]
  read -r x y w h < "$fixtures/$1"
  printf 'detect_count_candidates {"id":"s","pageIdx":0,"x":%s,"y":%s,"width":%s,"height":%s,"zoom":3,"minScore":0.62%s}\n' \
    "$x" "$y" "$w" "$h" "${2:-}"
}

# Prints "found missed extra" for a result array against a sidecar's centres within a tolerance.
score_results() {  # sidecar tolerance results
  grep -o '"center":{"x":[-0-9.e]*,"y":[-0-9.e]*}' <<<"$3" | sed -E 's/.*"x":([^,]*),"y":([^}]*)\}/\1 \2/' |
    awk -v tol="$2" -v n=0 'NR == FNR { if (FNR > 1) { ex[n] = $1; ey[n] = $2; n++ } next }
      { best = -1; for (i = 0; i < n; i++) if (!used[i]) { d = sqrt(($1 - ex[i])^2 + ($2 - ey[i])^2)
          if (d <= tol && (best < 0 || d < bd)) { best = i; bd = d } }
        if (best >= 0) { used[best] = 1; found++ } else extra++ }
      END { printf "%d %d %d\n", found, n - found, extra }' "$fixtures/$1" -
}

small=$( (printf 'open_file {"id":"s","path":"%s"}\n' "$fixtures/symbols.pdf"; detect_line symbols.txt) |
  KORVANEL_AUTOCOUNT_VERBOSE=1 "$invoke" 2>&1)
results=$(grep '^\[{' <<<"$small") || fail "no result array: $small"
[ "$(score_results symbols.txt 3 "$results")" = "12 0 0" ] || fail "small sheet: $(score_results symbols.txt 3 "$results") (found missed extra)"
log=$(grep '^\[AutoCount\]' <<<"$small")
[[ "$(head -1 <<<"$log")" == "[AutoCount] command:start doc=s page=0 region=("* ]] || fail "first log line: $(head -1 <<<"$log")"
[[ "$(tail -1 <<<"$log")" == "[AutoCount] command:complete candidates=12 elapsed_ms="* ]] || fail "last log line: $(tail -1 <<<"$log")"
for step in command:render_start command:render_done match:luma_done match:start match:mask_plan mask:integral_done \
  scan:variant_grid scan:variant_candidates scan:variant_refined scan:mask_done chamfer:distance_done \
  chamfer:complete scan:kept_candidates; do
  grep -q "^\[AutoCount\] $step" <<<"$log" || fail "log misses $step"
done

large=$( (printf 'open_file {"id":"s","path":"%s"}\n' "$fixtures/symbols_large.pdf"; detect_line symbols_large.txt) | "$invoke")
[ "$(score_results symbols_large.txt 12 "$(grep '^\[{' <<<"$large")")" = "60 0 0" ] || fail "large sheet: $(score_results symbols_large.txt 12 "$(grep '^\[{' <<<"$large")")"

errors=$("$invoke" <<EOF2 | grep -v '^\['
open_file {"id":"s","path":"$fixtures/symbols.pdf"}
detect_count_candidates {"id":"s","pageIdx":0,"x":10,"y":10,"width":0,"height":30,"zoom":3,"minScore":0.62}
detect_count_candidates {"id":"s","pageIdx":0,"x":10,"y":10,"width":30,"height":-1,"zoom":3,"minScore":0.62}
detect_count_candidates {"id":"s","pageIdx":0,"x":10,"y":10,"width":30,"height":30,"zoom":3,"minScore":1e39}
detect_count_candidates {"id":"s","pageIdx":0,"x":10,"y":10,"width":9,"height":9,"zoom":3,"minScore":0.62}
EOF2
)
expected='1
error: Validation error: Invalid auto count sample region
error: Validation error: Invalid auto count sample region
error: Validation error: Invalid auto count sample region
error: Validation error: Sample box is too small for auto count matching'
[ "$errors" = "$expected" ] || fail "box checks: $errors"
echo "ok"
