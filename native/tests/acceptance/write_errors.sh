#!/usr/bin/env bash
# Every native write path (marked-up PDF, estimate PDF, project archive, company logo) aimed at a
# read-only file system, a full one and a folder the user may not write: each answer must name
# what happened, never a lock. Needs a mount namespace of its own (root, or user namespaces);
# without one the script is skipped (status 77).
set -euo pipefail
invoke=$1
fixtures=$2

if ! unshare -m true 2>/dev/null || ! command -v setpriv >/dev/null; then
  echo "SKIP: no mount namespace or setpriv here"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/ro" "$work/full" "$work/closed" "$work/data" "$work/tmp"
chmod 777 "$work/data" "$work/tmp"
chmod 555 "$work/closed"
cp "$fixtures/dense_sheet.pdf" "$fixtures/logo.png" "$work/"

# Commands that write into folder $1 (the logo goes to the data folder, set per run below).
commands() {
  local markups='{"0":[{"id":"c","type":"count","paths":[[[450,450]]],"properties":{}}]}'
  local data='{"company":{"name":"Acme","address":"1 Main","city":"Austin","state":"TX","zip":"78701","phone":"555","taxPercent":0},"job":{"estimateNumber":"E-1","date":"2026-01-02","clientName":"Ann","clientCompany":"Co","clientAddress":"2 Rd","clientCity":"Austin","clientState":"TX","clientZip":"78701","description":"Walls"},"items":[{"description":"Wall","quantity":2,"price":3,"total":6,"group":"A","unit":"SF"}],"totals":{"itemsSubtotal":6,"adjustments":0,"tax":0,"grandTotal":6}}'
  local project="{\\\"version\\\":\\\"1.0\\\",\\\"project\\\":{\\\"id\\\":\\\"p\\\",\\\"name\\\":\\\"Job\\\",\\\"pdfs\\\":[{\\\"id\\\":\\\"a\\\",\\\"name\\\":\\\"a.pdf\\\",\\\"pageCount\\\":1,\\\"fileSize\\\":0,\\\"path\\\":\\\"$work/dense_sheet.pdf\\\",\\\"url\\\":\\\"\\\"}],\\\"markups\\\":{}}}"
  echo "export_pdf {\"sourcePath\":\"$work/dense_sheet.pdf\",\"outputPath\":\"$1/out.pdf\",\"pageIndices\":[0],\"markups\":$markups,\"legend\":null,\"includeAreaLabels\":true}"
  echo "generate_typst_estimate {\"data\":$data,\"savePath\":\"$1/estimate.pdf\"}"
  echo "save_project_bundle {\"path\":\"$1/job.kvn\",\"data\":\"$project\"}"
  echo "import_company_logo {\"sourcePath\":\"$work/logo.png\"}"
}

# The answers of the four commands writing into $1 with the data folder $2, as user $3.
answers() {
  commands "$1" >"$work/commands.txt"
  unshare -m bash -c '
    set -e
    mount -t tmpfs -o ro,size=1m none "$0/ro"
    mount -t tmpfs -o size=256k none "$0/full"
    head -c 1m /dev/zero >"$0/full/filler" 2>/dev/null || true
    chmod 777 "$0/full"
    exec setpriv --reuid="$3" --regid="$3" --clear-groups env XDG_DATA_HOME="$2" TMPDIR="$0/tmp" "$1" <"$0/commands.txt"
  ' "$work" "$invoke" "$2" "$3" 2>/dev/null | grep -e '^null$' -e '^error: ' -e '^{'
}

fail() { echo "FAIL: $1"; exit 1; }
failures=0
# Place, data folder, user; then the reason every write there must give.
check() {
  local out
  out=$(answers "$1" "$2" "$3")
  local names=(export estimate project logo) i=0
  while IFS= read -r line; do
    if [[ $line != "error: "* || $line != *"$4"* || $line == *locked* ]]; then
      echo "FAIL: ${names[$i]} into $1 as $3 answered: $line (expected the reason \"$4\")"
      failures=$((failures + 1))
    fi
    i=$((i + 1))
  done <<<"$out"
  [ "$i" = 4 ] || fail "expected 4 answers for $1, got: $out"
}
check "$work/ro" "$work/ro/data" 0 "Read-only file system"
check "$work/full" "$work/full/data" 0 "No space left on device"
nobody=$(id -u nobody)
check "$work/closed" "$work/closed/data" "$nobody" "Permission denied"

# The marked-up PDF's answer in full: the system's reason after the save's own words, and nothing
# of MuPDF's text.
out=$(answers "$work/full" "$work/data" 0 | head -n 1)
[ "$out" = "error: PDF operation failed: Failed to save PDF: No space left on device" ] || fail "export into a full disk: $out"
[ -z "$(ls -A "$work/closed")" ] || fail "files left in the closed folder: $(ls -A "$work/closed")"
[ "$failures" = 0 ] || exit 1
echo "write errors: ok"
