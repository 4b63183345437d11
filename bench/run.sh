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

ingest() {  # file: one fresh process, so the extraction cache is cold
  local data
  data=$(mktemp -d -p "$tmp")
  printf 'ingest_file {"id":"b","path":"%s"}\n' "$1" | XDG_DATA_HOME=$data "$invoke"
}
tesseract_each() {  # one tesseract run per page image, one after another
  for f in "$fixtures"/bench_scan_*.png; do tesseract "$f" - >/dev/null 2>&1; done
}

echo "== (d) ingestion, cold, whole process"
ours=$(median_ms ingest "$fixtures/bench_text_200.pdf")
theirs=$(median_ms mutool draw -q -F txt -o /dev/null "$fixtures/bench_text_200.pdf")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "200 text pages: korvanel-invoke ingest_file ${ours} ms, mutool draw -F txt ${theirs} ms, ratio ${ratio}x (goal <= 1.2x)"
if command -v tesseract >/dev/null; then
  scan_runs=$runs
  runs=3
  ours=$(median_ms ingest "$fixtures/bench_scan_20.pdf")
  theirs=$(median_ms tesseract_each)
  runs=$scan_runs
  speedup=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')
  echo "20 scanned pages (OCR workers: min(8, $(nproc) hardware threads)): korvanel-invoke ingest_file ${ours} ms, tesseract one page after another ${theirs} ms, ${speedup}x faster (goal >= 3x)"
else
  echo "bench: tesseract (tesseract-ocr) is missing; run scripts/setup.sh"
fi

echo "== (e) search_index on a 500-page index (goal < 20 ms)"
"$build/bench/index_search_bench" --benchmark_counters_tabular=true 2>/dev/null
