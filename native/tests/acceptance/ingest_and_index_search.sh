#!/usr/bin/env bash
# Ingests a 3-page mixed document (two text pages, one scanned) twice and searches its index.
set -euo pipefail
invoke=$1
fixtures=$2

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$(XDG_DATA_HOME=$data "$invoke" 2>/dev/null <<EOF2
ingest_file {"id":"mixed","path":"$fixtures/mixed.pdf"}
ingest_file {"id":"mixed","path":"$fixtures/mixed.pdf"}
search_index {"docId":"mixed","pageIdx":2,"query":"sheet"}
search_index {"docId":"mixed","pageIdx":1,"query":"PAGE"}
EOF2
)

fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
index=$data/com.korvanel.app/indices/mixed.json
[ -f "$index" ] || fail "no index file"
answers=$(grep -e '^{' <<<"$out")
first=$(sed -n 1p <<<"$answers")
[ "$first" = "$(cat "$index")" ] || fail "index file differs from the answer"
[ "$(sed -n 2p <<<"$answers")" = "$first" ] || fail "second answer differs"
grep -q 'Ingestion: Extraction answered from the result cache' <<<"$out" || fail "no cache hit on the second run"
# Page 3's text holds the scanned words.
page3=$(grep -o '"page_index":2,"text":"[^"]*"' <<<"$first")
grep -q 'FLOOR' <<<"$page3" && grep -q 'A-101' <<<"$page3" || fail "scanned words on page 3"
# Offsets count from the start of the page's range: "Beta page two" has "page" at byte 5.
grep -q '^{"doc_id":"mixed","matches":\[{"snippet":"[^"]*SHEET A-101[^"]*","page_index":2,"char_offset":[0-9]*}\]}$' \
  <<<"$(sed -n 3p <<<"$answers")" || fail "scanned snippet"
grep -q '^{"doc_id":"mixed","matches":\[{"snippet":"Alpha page one Beta page two FLOOR[^"]*","page_index":1,"char_offset":5}\]}$' \
  <<<"$(sed -n 4p <<<"$answers")" || fail "text snippet and offset"
echo "ok"
