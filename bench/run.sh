#!/usr/bin/env bash
# Runs the benchmarks and prints their figures as ratios against their baselines.
set -euo pipefail
build=${1:-build}
fixtures=$build/fixtures
invoke=$build/korvanel-invoke
runs=${BENCH_RUNS:-7}

command -v mutool >/dev/null || { echo "bench: mutool (mupdf-tools) is missing; run scripts/setup.sh"; exit 1; }

# Median wall time in milliseconds of a command run $runs times.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

invoke_page() {  # file zoom
  printf 'open_file {"id":"b","path":"%s"}\nGET korvanel://localhost/rgba/page/b/0.png?zoom=%s\n' "$1" "$2" | "$invoke"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== (a) cold, whole process: korvanel-invoke open + one RGBA page vs mutool draw to PAM"
for spec in "letter.pdf 3" "dense_sheet.pdf 2"; do
  set -- $spec
  file=$fixtures/$1 zoom=$2 dpi=$(($2 * 72))
  ours=$(median_ms invoke_page "$file" "$zoom")
  theirs=$(median_ms mutool draw -q -r "$dpi" -c rgba -o "$tmp/out.pam" "$file" 1)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "$1 zoom $zoom: korvanel-invoke ${ours} ms, mutool draw ${theirs} ms, ratio ${ratio}x (goal <= 1.1x)"
done

echo "== (b), (c) in process"
"$build/bench/render_bench" --benchmark_counters_tabular=true

echo "== (d) auto-count on the 36 x 24 in symbol sheet, end to end, vs OpenCV matchTemplate (TM_CCOEFF_NORMED,"
echo "       8 rotations x 3 scales on the same rendered page); recall and precision over both symbol sheets"
"$build/bench/autocount_bench" --benchmark_counters_tabular=true

echo "== (e) markup store, 100,000 markups on one page: bulk load (goal < 150 ms) and a screen-sized"
echo "       viewport query against a linear scan of the list (goal: 50x faster)"
"$build/bench/markup_bench" --benchmark_counters_tabular=true 2>&1 | grep -v '^\[MarkupStore\]'
