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

echo "== (d) marked-up export of 100 pages x 50 markups (in process) vs qpdf copying the same pages"
plan=$fixtures/export_plan100.pdf
copy_ms=$(median_ms qpdf --empty --pages "$plan" 1-100 -- "$tmp/copy.pdf")
# One run of the export benchmark (10 and 100 pages): time, peak memory and output size of each.
export_figures=$("$build/bench/export_bench" --benchmark_format=json 2>/dev/null |
  awk -F': ' '/"name"/ { split($2, n, "/"); pages = n[2] }
              /"real_time"/ { t[pages] = $2 + 0 }
              /"peak_rss_mb"/ { m[pages] = $2 + 0 }
              /"output_mb"/ { o[pages] = $2 + 0 }
              END { printf "%.0f %.0f %.0f %.0f %.1f", t[100], m[100], t[10], m[10], o[100] }')
read -r export_ms peak100 export10_ms peak10 output_mb <<<"$export_figures"
ratio=$(awk -v a="$export_ms" -v b="$copy_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
echo "export 100 pages: ${export_ms} ms (${output_mb} MB written), qpdf page copy ${copy_ms} ms, ratio ${ratio}x (goal <= 4x)"
echo "peak memory: ${peak10} MB after 10 pages (${export10_ms} ms), ${peak100} MB after 100 (goal: bounded by one page's stamp)"
