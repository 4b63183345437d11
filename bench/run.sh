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

echo "== paging through plan sets of large sheets as the canvas does (first image, prefetched neighbours, zoom-3"
echo "   image or tiles): peak resident memory of the process (goal: bounded by the caches' budgets, not by"
echo "   the sheets' size or count) and the time of a Page Down whose neighbour was prefetched against one that was not"
"$build/bench/paging_bench" 2>/dev/null

echo "== a 1 GB PDF (sparse, in /tmp) opened, ingested, saved into a project archive and loaded back: peak"
echo "   resident memory of each step (goal: not growing with the file's size)"
"$build/bench/large_file_bench" 2>/dev/null | grep -v "^\[ProjectIO\]"

echo "== (d) estimate PDF, 200 items with a logo: korvanel-invoke generate_typst_estimate vs a bare typst compile"
resources=$build/resources
est=$tmp/estimate
mkdir -p "$est/data/com.korvanel.app/estimate-assets" "$est/prepared"
logo=$est/data/com.korvanel.app/estimate-assets/company-logo.png
cp "$fixtures/logo.png" "$logo"
items=""
for i in $(seq 1 200); do
  items+="${items:+,}{\"description\":\"Item $i\",\"quantity\":2.5,\"price\":$i,\"total\":$((i * 2)),\"group\":\"Group $(((i - 1) / 20 + 1))\",\"unit\":\"SF\"}"
done
job='{"estimateNumber":"E-200","date":"2026-12-18","clientName":"Ann","clientCompany":"Co","clientAddress":"2 Rd","clientCity":"Austin","clientState":"TX","clientZip":"78701","description":"Two hundred items"}'
totals='{"itemsSubtotal":40200,"adjustments":0,"tax":3316.5,"grandTotal":43516.5}'
company() {  # the member that differs: the command reads logoPath, the template logoFile
  echo "{\"name\":\"Acme\",\"address\":\"1 Main\",\"city\":\"Austin\",\"state\":\"TX\",\"zip\":\"78701\",\"phone\":\"555\",\"taxPercent\":8.25,$1}"
}
request="generate_typst_estimate {\"data\":{\"company\":$(company "\"logoPath\":\"$logo\""),\"job\":$job,\"items\":[$items],\"totals\":$totals},\"savePath\":\"$est/out.pdf\"}"
# The data's members are the template's inputs too, so the same text prepares the bare folder.
echo "{\"company\":$(company '"logoFile":"company-logo.png"'),\"job\":$job,\"items\":[$items],\"totals\":$totals}" >"$est/prepared/inputs.json"
cp "$resources/estimate/estimate.typ" "$est/prepared/"
cp "$fixtures/logo.png" "$est/prepared/company-logo.png"
invoke_estimate() { XDG_DATA_HOME=$est/data "$invoke" <<<"$request"; }
bare_typst() {
  FONTCONFIG_FILE=$resources/estimate/fonts.conf "$resources/typst" compile --root "$est/prepared" \
    --font-path "$resources/estimate/fonts" "$est/prepared/estimate.typ" "$est/prepared/out.pdf"
}
[ "$(invoke_estimate)" = "null" ] || { echo "bench: generate_typst_estimate failed"; exit 1; }
ours=$(median_ms invoke_estimate)
theirs=$(median_ms bare_typst)
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "200 items + logo: korvanel-invoke ${ours} ms, bare typst compile ${theirs} ms, ratio ${ratio}x (goal <= 1.3x)"
"$build/bench/estimate_bench" --benchmark_counters_tabular=true

pdf_mb=${BENCH_PDF_MB:-20}
echo "== (e) project archive: 20 PDFs of $pdf_mb MB, korvanel-invoke save/load vs zip -0 / unzip (whole processes)"
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "bench: zip/unzip missing; run scripts/setup.sh"; exit 1; }
mkdir -p "$tmp/plans" "$tmp/x"
pdfs=""
for i in $(seq -w 1 20); do
  { printf '%%PDF-1.7\n'; head -c $((pdf_mb * 1024 * 1024)) /dev/urandom; } >"$tmp/plans/p$i.pdf"
  pdfs+="${pdfs:+,}{\\\"id\\\":\\\"doc-$i\\\",\\\"name\\\":\\\"p$i.pdf\\\",\\\"pageCount\\\":1,\\\"fileSize\\\":0,\\\"path\\\":\\\"$tmp/plans/p$i.pdf\\\",\\\"url\\\":\\\"$tmp/plans/p$i.pdf\\\"}"
done
data="{\\\"version\\\":\\\"1.0\\\",\\\"project\\\":{\\\"id\\\":\\\"p\\\",\\\"name\\\":\\\"Bench\\\",\\\"pdfs\\\":[$pdfs],\\\"markups\\\":{}}}"
ours_save() { rm -f "$tmp/job.kvn" "$tmp/job.kvn.bak"; printf 'save_project_bundle {"path":"%s","data":"%s"}\n' "$tmp/job.kvn" "$data" | "$invoke"; }
zip_save() { rm -f "$tmp/zip.zip"; (cd "$tmp/plans" && zip -q -0 "$tmp/zip.zip" ./*.pdf); }
ours_load() { rm -rf "$tmp/x"; mkdir -p "$tmp/x"; printf 'load_project_bundle {"path":"%s"}\n' "$tmp/job.kvn" | TMPDIR="$tmp/x" "$invoke"; }
zip_load() { rm -rf "$tmp/x"; mkdir -p "$tmp/x"; unzip -q -o "$tmp/zip.zip" -d "$tmp/x"; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
ours_save >/dev/null
[ "$(zipinfo -1 "$tmp/job.kvn" | wc -l)" = 21 ] || { echo "bench: the archive lacks entries"; exit 1; }
zip_save
for step in save load; do
  ours=$(median_ms "ours_$step")
  theirs=$(median_ms "zip_$step")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "$step: korvanel-invoke ${ours} ms, $([ $step = save ] && echo 'zip -0' || echo unzip) ${theirs} ms, ratio ${ratio}x (goal <= 1.2x)"
done
rm -rf "$tmp/x"; mkdir -p "$tmp/x"
save_kb=$(peak_kb bash -c "$(declare -p tmp data invoke); $(declare -f ours_save); ours_save")
load_kb=$(peak_kb bash -c "$(declare -p tmp invoke); $(declare -f ours_load); ours_load")
echo "peak memory of korvanel-invoke (KiB): save ${save_kb}, load ${load_kb} (BENCH_PDF_MB=1 to compare sizes)"
"$build/bench/project_bench" --benchmark_counters_tabular=true | grep -v "^\[ProjectIO\]"

echo "== page canvas: choosing a PDF to its first page on screen vs pdf.js, headless Chromium against korvanel-devhost"
bench_dist=$tmp/bench-dist
(cd "$(dirname "$0")/../frontend" && KORVANEL_BENCH_PAGES=1 KORVANEL_DIST_DIR="$bench_dist" npx --no-install vite build >/dev/null)
node "$(dirname "$0")/canvas_first_page.mjs" "$build/korvanel-devhost" "$bench_dist" "$fixtures" "$runs"

echo "== page canvas: frame time while panning a page with 2,000 markups vs the same page with none, headless Chromium"
node "$(dirname "$0")/canvas_pan_frames.mjs" "$build/korvanel-devhost" "$bench_dist" "$fixtures"

echo "== page comparison: starting to compare two 36 x 24 in sheets until the overlay is on screen vs the second sheet alone, headless Chromium"
node "$(dirname "$0")/compare_start.mjs" "$build/korvanel-devhost" "$bench_dist" "$fixtures" "$runs"

echo "== pages view of a 500-page PDF: first thumbnails on screen and what scrolling to the end holds, vs the list view, headless Chromium"
node "$(dirname "$0")/pages_view.mjs" "$build/korvanel-devhost" "$bench_dist" "$fixtures" "$runs"

echo "== the largest sheet (14,400 x 10,187 pt) in the real window under Xvfb: first pixels against a letter page, memory"
xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" node "$(dirname "$0")/window_large_sheet.mjs" "$(realpath "$build/korvanel")" "$(realpath "$fixtures")"

echo "== how long page images hold the window's thread, where the page-image handler answers: the zoom-3 image of a"
echo "   30 x 20 in sheet asked cold and after warming, a page-list image, and the next sheet's first image while the"
echo "   large one is drawn by the prefetch; then the same in the real window under Xvfb (longest round trip of a"
echo "   command answered on that thread while a sheet opens, the next is turned to, and thumbnails scroll)"
"$build/bench/large_sheet_hold_bench"
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node "$(dirname "$0")/window_main_thread_hold.mjs" "$(realpath "$build/korvanel")" "$(realpath "$fixtures")"

echo "== a 500-sheet plan set of mixed sizes paged through as an estimator's day, compressed (BENCH_WALK_ROUNDS rounds of"
echo "   about 130 page turns, thumbnails, search, zoom, markups, a second project, a viewer window): resident memory"
echo "   of every process at start, after 100, 300, 500 pages, each round and at the end, with the highest since the line"
echo "   before (goal: flat once the caches are full), and"
echo "   tapped Page Down to first pixels per round (goal: no slower at the end), real window under Xvfb, then Chromium"
bash "$(dirname "$0")/make_plan_set_500.sh" "$fixtures" "$tmp/plan_set_500.pdf"
walk_rounds=${BENCH_WALK_ROUNDS:-2}
walk_build=$(realpath "$build") walk_second=$(realpath "$fixtures/dense_sheet.pdf")
(cd "$(dirname "$0")/../frontend" && xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node ../bench/plan_set_walk.mjs window \
  "$walk_build/korvanel" "$tmp/plan_set_500.pdf" "$walk_second" "$tmp/walk_window.json" "$walk_rounds") 2>/dev/null | grep '^\[walk\]'
(cd "$(dirname "$0")/../frontend" && node ../bench/plan_set_walk.mjs chromium "$walk_build/korvanel-devhost:$bench_dist" \
  "$tmp/plan_set_500.pdf" "$walk_second" "$tmp/walk_chromium.json" "$walk_rounds") 2>/dev/null | grep '^\[walk\]'

echo "== 20 projects opened one after another, each with its own copy of the 500-sheet set: resident memory of the"
echo "   shell after each (goal: level once its caches are full; the documents of a project left are closed), real window"
(cd "$(dirname "$0")/../frontend" && xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node ../bench/project_switches.mjs \
  "$walk_build/korvanel" "$tmp/plan_set_500.pdf" 20) 2>/dev/null | grep '^\[switches\]'

echo "== a page-image-sized body (17 MiB) over the window's korvanel scheme vs loopback HTTP, in this machine's WebKitGTK under Xvfb"
xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$build/bench/scheme_body_window" 17 "$runs"

echo "== search field and batch rename vs the native calls alone, headless Chromium against korvanel-devhost"
node "$(dirname "$0")/finding_panels.mjs" "$build/korvanel-devhost" "$bench_dist" "$fixtures" "$runs"

echo "== desktop shell start-up"
bash "$(dirname "$0")/shell_start.sh" "$build" "$runs"

ingest() {  # file: one fresh process, so the extraction cache is cold
  local data
  data=$(mktemp -d -p "$tmp")
  printf 'ingest_file {"id":"b","path":"%s"}\n' "$1" | XDG_DATA_HOME=$data "$invoke"
}
tesseract_each() {  # one tesseract run per page image, one after another
  for f in "$fixtures"/bench_scan_*.png; do tesseract "$f" - >/dev/null 2>&1; done
}

echo "== (f) ingestion, cold, whole process"
ours=$(median_ms ingest "$fixtures/bench_text_200.pdf")
theirs=$(median_ms mutool draw -q -F txt -o /dev/null "$fixtures/bench_text_200.pdf")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "200 text pages: korvanel-invoke ingest_file ${ours} ms, mutool draw -F txt ${theirs} ms, ratio ${ratio}x (goal <= 1.2x)"
# The set's CAD prints and scans have no text layer: 60 sheets read by OCR, every worker at once.
plan_kb=$(peak_kb bash -c "$(declare -p tmp invoke); $(declare -f ingest); ingest $tmp/plan_set_500.pdf")
echo "the 500-sheet plan set (60 pages by OCR): peak memory of korvanel-invoke ingest_file ${plan_kb} KiB (goal: bounded by the workers, not the set)"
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

echo "== first search of a scanned page: a 36 x 24 in sheet scanned each way up, a letter page"
echo "       (goal: a turned sheet under 3x its upright read)"
"$build/bench/ocr_turn_bench" --benchmark_counters_tabular=true 2>/dev/null

echo "== (g) search_index on a 500-page index (goal < 20 ms), and the search alone over a generated index of 300,000 pages"
"$build/bench/index_search_bench" --benchmark_counters_tabular=true 2>/dev/null

echo "== (h) auto-count on the 36 x 24 in symbol sheet, end to end, vs OpenCV matchTemplate (TM_CCOEFF_NORMED,"
echo "       8 rotations x 3 scales on the same rendered page); recall and precision over both symbol sheets;"
echo "       per sheet (BM_AutoCountSheet: symbols, symbols_large, then the LibreCAD prints cad_lights,"
echo "       cad_plumbing, cad_doors, then lookalikes and tags, small lamps and tags checked at a finer zoom):"
echo "       precision and recall (goal >= 0.95 on the cad_* sheets, 1 on the others) and the time of one call"
echo "       (goal: within 1.5x of the detector before the CAD mends, which took 259 ms on cad_plumbing and"
echo "       240 ms on cad_doors on the 15-core reference machine)"
"$build/bench/autocount_bench" --benchmark_counters_tabular=true
echo "== (h2) auto-count on the LibreCAD prints with every sample an estimator might box: each symbol of each"
echo "       kind as the sample, boxed snug, a little loose and a little tight, on the sheets and on the lighting"
echo "       sheet turned by its page (goal: every count perfect; the summary lists precision and recall per kind)"
"$build/bench/autocount_samples_bench"

echo "== (i) markup store, 100,000 markups on one page: bulk load (goal < 150 ms) and a screen-sized"
echo "       viewport query against a linear scan of the list (goal: 50x faster)"
"$build/bench/markup_bench" --benchmark_counters_tabular=true 2>&1 | grep -v '^\[MarkupStore\]'

echo "== (j) marked-up export of 100 pages x 50 markups (in process) vs qpdf copying the same pages"
plan=$fixtures/export_plan100.pdf
copy_ms=$(median_ms qpdf --empty --pages "$plan" 1-100 -- "$tmp/copy.pdf")
copy500_ms=$(median_ms qpdf --empty --pages "$plan" 1-100 "$plan" 1-100 "$plan" 1-100 "$plan" 1-100 "$plan" 1-100 -- "$tmp/copy.pdf")
# One run of the export benchmark (10, 100 and 500 pages): time, peak memory and output size of each.
export_figures=$("$build/bench/export_bench" --benchmark_filter=BM_ExportPdf --benchmark_format=json 2>/dev/null |
  awk -F': ' '/"name"/ { split($2, n, "/"); pages = n[2] }
              /"real_time"/ { t[pages] = $2 + 0 }
              /"peak_rss_mb"/ { m[pages] = $2 + 0 }
              /"output_mb"/ { o[pages] = $2 + 0 }
              END { printf "%.0f %.0f %.0f %.0f %.1f %.0f %.0f", t[100], m[100], t[10], m[10], o[100], t[500], m[500] }')
read -r export_ms peak100 export10_ms peak10 output_mb export500_ms peak500 <<<"$export_figures"
ratio=$(awk -v a="$export_ms" -v b="$copy_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
ratio500=$(awk -v a="$export500_ms" -v b="$copy500_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
echo "export 100 pages: ${export_ms} ms (${output_mb} MB written), qpdf page copy ${copy_ms} ms, ratio ${ratio}x (goal <= 20x)"
echo "export 500 pages: ${export500_ms} ms, qpdf page copy ${copy500_ms} ms, ratio ${ratio500}x"
echo "peak memory: ${peak10} MB after 10 pages (${export10_ms} ms), ${peak100} MB after 100, ${peak500} MB after 500 (goal: bounded, not growing with the page count)"
echo "many page indices without markups (time per page should not grow with the count):"
"$build/bench/export_bench" --benchmark_filter=ManyPages --benchmark_counters_tabular=true 2>/dev/null | grep ManyPages

echo "== (k) markup drawing plans: every markup of a 2,000-markup page, as after a zoom change (no baseline; goal well under one 16 ms frame)"
(cd "$(dirname "$0")/../frontend" && npx --offline vitest bench --run src/drawing 2>&1 | grep -E "name|2,000" | sed 's/\x1b\[[0-9;]*m//g')

echo "== (l) estimate rows, 10,000 markups in 500 items with formulas and sub-items: one markup edit against a full recompute"
echo "       (goal: incremental at least 10x faster and under 16 ms)"
(cd "$(dirname "$0")/../frontend" && npx --offline vitest bench --run src/estimate/ 2>&1 | grep -E "name|recompute|edit|faster" | sed 's/\x1b\[[0-9;]*m//g')

echo "== (m) undo and vertex drag: one undo step (patch, store, native resync) and one drag frame on a 5,000-markup page against a page of one (goal: undo within 16 ms at the median; deleting one markup is one patch operation)"
(cd "$(dirname "$0")/../frontend" && npx --offline vitest bench --run src/history 2>&1 | grep -E "name|5,000|empty page|patch of" | grep -v "faster than" | sed 's/\x1b\[[0-9;]*m//g')

echo "== (n) estimate outputs, 2,000 rows in 50 groups: CSV and workbook against the same bytes alone (goal: each under 500 ms)"
(cd "$(dirname "$0")/../frontend" && npx --offline vitest bench --run src/estimate-output/ 2>&1 | grep -E "name|csv|workbook" | grep -v "faster than" | sed 's/\x1b\[[0-9;]*m//g')
