#!/usr/bin/env bash
# Writes a 500-sheet plan set of mixed sheets from the build's fixtures, interleaved as a real set
# is: in each ten, four 36 x 24 in sheets of dense line work, two letter pages of text, a
# 30 x 20 in sheet near the largest single image, a real CAD print, a dense 36 x 24 in drawing and
# a letter page, which is a scanned page once in fifty.
#   bash bench/make_plan_set_500.sh <fixture folder> <output pdf>
set -euo pipefail
f=$1 out=$2
command -v qpdf >/dev/null || { echo "make_plan_set_500: qpdf is missing; run scripts/setup.sh"; exit 1; }
here=$(cd "$(dirname "$0")/../native/tests/fixtures/cad" && pwd)
cad=("$here/cad_doors.pdf" "$here/cad_lights.pdf" "$here/cad_plumbing.pdf")
for c in "${cad[@]}"; do [ -f "$c" ] || cad=("$f/dense_sheet.pdf"); done
pages=()
for i in $(seq 0 499); do
  case $((i % 10)) in
    0 | 1 | 2 | 3) pages+=("$f/plan_set_36x24.pdf" "$((i % 120 + 1))") ;;
    4 | 5) pages+=("$f/sheet_set_500.pdf" "$((i + 1))") ;;
    6) pages+=("$f/plan_set_30x20.pdf" "$((i % 24 + 1))") ;;
    7) pages+=("${cad[$((i / 10 % ${#cad[@]}))]}" 1) ;;
    8) if ((i % 50 == 8)); then pages+=("$f/bench_scan_20.pdf" "$((i / 50 % 20 + 1))"); else pages+=("$f/sheet_set_500.pdf" "$((i + 1))"); fi ;;
    9) pages+=("$f/dense_sheet.pdf" 1) ;;
  esac
done
qpdf --empty --pages "${pages[@]}" -- "$out"
