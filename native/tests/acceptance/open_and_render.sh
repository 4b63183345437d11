#!/usr/bin/env bash
# Opens the letter fixture through the command-line harness and fetches page images.
set -euo pipefail
invoke=$1
fixtures=$2

out=$(KORVANEL_PROTOCOL_VERBOSE=1 "$invoke" <<EOF2
open_file {"id":"d1","path":"$fixtures/letter.pdf"}
GET korvanel://localhost/rgba/page/d1/0.png
GET korvanel://localhost/rgba/page/d1/0.png
GET korvanel://localhost/rgba/page/d1/0.png?zoom=100
GET korvanel://localhost/page/d1/5
get_page_dimensions {"id":"d1","pageIdx":0}
open_file {"id":"d2","path":"$fixtures/garbage.pdf"}
EOF2
)

fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
answers=$(grep -v -e '^Protocol' -e '^COMMAND:' <<<"$out")
[ "$(sed -n 1p <<<"$answers")" = "5" ] || fail "page count"
grep -q '^{"status":200,"headers":{"Content-Type":"application/x-mupdf-rgba","Access-Control-Allow-Origin":"\*"},"length":17449360,"head":"4d 50 58 52' <<<"$(sed -n 2p <<<"$answers")" || fail "rgba page"
grep -q 'Protocol: RGBA Cache HIT for ("d1", 0, "rgba_3.000")' <<<"$out" || fail "cache hit"
grep -q '^{"status":413,' <<<"$(sed -n 4p <<<"$answers")" || fail "413"
grep -q '^{"status":404,' <<<"$(sed -n 5p <<<"$answers")" || fail "404"
[ "$(sed -n 6p <<<"$answers")" = "[0.0,0.0,612.0,792.0]" ] || fail "dimensions"
[ "$(sed -n 7p <<<"$answers")" = "error: PDF operation failed: Failed to open document (error code: 2)" ] || fail "garbage"
echo "ok"
