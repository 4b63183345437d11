#!/usr/bin/env bash
# Exports marked-up pages through the command-line harness and checks the written PDFs with
# outside readers: page count, real text, pixels of a render, qpdf's structure check.
set -euo pipefail
invoke=$1
fixtures=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $1"; exit 1; }

# Pixel "r g b" at x, y of a 72 dpi render of page $2 of $1.
pixel() {
  local ppm=$tmp/page.ppm
  mutool draw -q -r 72 -o "$ppm" "$1" "$2" 2>/dev/null
  local width header
  width=$(sed -n 2p "$ppm" | cut -d' ' -f1)
  header=$(head -n 3 "$ppm" | wc -c)
  od -An -tu1 -j $((header + ($4 * width + $3) * 3)) -N3 "$ppm" | xargs
}

# World units are 3 per point. Every source page has a black box at (100, 100)-(200, 200) points.
area() {  # id, hole ring
  printf '{"id":"%s","type":"area","paths":[[[750,750],[1350,750],[1350,1350],[750,1350]],%s],"properties":{"color":"#0000ff","holeIndices":[1],"exportLabels":[{"text":"400 sq ft","pos":{"x":765,"y":765}}]}}' "$1" "$2"
}
defaults='[{"id":"c","type":"count","paths":[[[450,450]]],"properties":{"color":"#00ff00"}},
 {"id":"n","type":"note","paths":[[[660,1440],[900,1620]]],"properties":{"text":"Check this wall"}},
 {"id":"g","type":"legend","paths":[[[1380,150],[1740,150],[1740,450],[1380,450]]],"properties":{"items":[{"name":"Walls","color":"#ef4444","quantity":"12 ft"},{"name":"Outlets","color":"#10b981","quantity":"3 Ct"}]}}]'
markups="{\"d:1\":[$(area a1 '[[900,900],[1200,900],[1200,1200],[900,1200]]')],\"d:0\":[$(area a2 '[[900,900],[900,1200],[1200,1200],[1200,900]]')],\"default\":$defaults}"
export_line() {  # source, output, pages
  echo "export_pdf {\"sourcePath\":\"$1\",\"outputPath\":\"$2\",\"pageIndices\":$3,\"markups\":$(tr -d '\n' <<<"$markups"),\"legend\":null,\"includeAreaLabels\":true}"
}

out=$tmp/out.pdf
keep=$tmp/keep.pdf
cp "$fixtures/letter.pdf" "$keep"
answers=$(
  {
    export_line "$fixtures/export_mixed.pdf" "$out" "[1,1,0]"
    export_line "$fixtures/export_letter.pdf" "$keep" "[0,99]"
    export_line "$fixtures/export_mixed.pdf" "$tmp/names.pdf" "[2]"
  } | "$invoke" | grep -e '^null$' -e '^error: '
)
[ "$(sed -n 1p <<<"$answers")" = "null" ] || fail "export answered: $(sed -n 1p <<<"$answers")"
[ "$(sed -n 2p <<<"$answers")" = "error: PDF operation failed: Failed to copy page (ec: 8)" ] || fail "copy error: $(sed -n 2p <<<"$answers")"
[ "$(sed -n 3p <<<"$answers")" = "null" ] || fail "resource-name export answered: $(sed -n 3p <<<"$answers")"

[ "$(qpdf --show-npages "$out")" = 3 ] || fail "page count"
qpdf --check "$out" >/dev/null || fail "qpdf --check"
text=$(mutool draw -q -F txt "$out" 2>/dev/null)
for want in "Offset sheet" "Rotated sheet" "Legend" "Walls" "12 ft" "Outlets" "3 Ct" "400 sq ft" "Check this wall"; do
  grep -qF "$want" <<<"$text" || fail "text \"$want\" missing"
done
[ "$(grep -c 'Offset sheet' <<<"$text")" = 2 ] || fail "page order"
for page in 1 2 3; do
  [ "$(pixel "$out" $page 150 150)" = "0 255 0" ] || fail "count over the reference box, page $page"
  [ "$(pixel "$out" $page 120 120)" = "0 0 0" ] || fail "reference box, page $page"
  [ "$(pixel "$out" $page 350 350)" = "255 255 255" ] || fail "cut-out, page $page"
  [ "$(pixel "$out" $page 275 350)" != "255 255 255" ] || fail "area fill, page $page"
done

cmp -s "$fixtures/letter.pdf" "$keep" || fail "failed export changed the earlier file"
[ "$(ls "$tmp" | grep -c tmp-)" = 0 ] || fail "temporary file left behind"

names_text=$(mutool draw -q -F txt "$tmp/names.pdf" 2>/dev/null)
grep -qF "Resource names kept" <<<"$names_text" || fail "source text garbled"
grep -qF "Walls" <<<"$names_text" || fail "legend text on the resource-name page"
[ "$(pixel "$tmp/names.pdf" 1 350 350)" = "0 0 255" ] || fail "source transparency changed"
qpdf --check "$tmp/names.pdf" >/dev/null || fail "qpdf --check (resource names)"
echo "ok"
