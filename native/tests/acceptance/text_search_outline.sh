#!/usr/bin/env bash
# Region text over a scanned title block, search on a scanned page, and a 12-entry outline.
set -euo pipefail
invoke=$1
fixtures=$2

out=$("$invoke" 2>/dev/null <<EOF2
open_file {"id":"s","path":"$fixtures/scanned.pdf"}
extract_region_text {"id":"s","pageIdx":0,"x":1110,"y":2010,"width":600,"height":220,"zoom":3}
search_page {"id":"s","pageIdx":0,"query":"floor"}
open_file {"id":"o","path":"$fixtures/outline.pdf"}
get_pdf_outline {"id":"o"}
EOF2
)

fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
answers=$(grep -e '^[0-9]' -e '^"' -e '^\[{' -e '^\[\]' -e '^error' <<<"$out")
[ "$(sed -n 1p <<<"$answers")" = "1" ] || fail "scanned page count"
grep -q 'A-101' <<<"$(sed -n 2p <<<"$answers")" || fail "region text of the title block"
# "FLOOR" in 36 pt from x 72 on baseline y 142 spans about 74.8-194 x 116-142 points (world: x 3).
hits=$(sed -n 3p <<<"$answers")
[ "$(grep -o '"ul"' <<<"$hits" | wc -l)" = "1" ] || fail "one search hit"
# ul.x ul.y (first two numbers) and lr.x lr.y (fifth and sixth), in points.
read -r -a n <<<"$(grep -o -e '-\?[0-9.]\+' <<<"$hits" | tr '\n' ' ')"
awk -v a="${n[0]}" -v b="${n[1]}" -v c="${n[4]}" -v d="${n[5]}" 'function off(v, w) { v /= 3; return v > w ? v - w : w - v }
  BEGIN { exit !(off(a, 74.8) <= 4 && off(b, 116.2) <= 4 && off(c, 194) <= 4 && off(d, 142) <= 4) }' || fail "search box"
[ "$(sed -n 4p <<<"$answers")" = "4" ] || fail "outline page count"
expected='[{"title":"Cover","page_idx":0},{"title":"Scope","page_idx":0},{"title":"Notes","page_idx":1},{"title":"Plans","page_idx":1},{"title":"Level 1","page_idx":1},{"title":"Zone A","page_idx":2},{"title":"Zone B","page_idx":2},{"title":"Level 2","page_idx":2},{"title":"Untitled","page_idx":3},{"title":"Website","page_idx":null},{"title":"Details","page_idx":3},{"title":"Sections","page_idx":3}]'
[ "$(sed -n 5p <<<"$answers")" = "$expected" ] || fail "outline"
echo "ok"
