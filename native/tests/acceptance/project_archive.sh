#!/usr/bin/env bash
# Saves a project archive through the command-line harness, checks it with zipinfo and unzip,
# loads it back, saves over it, and keeps settings in a private data folder.
set -euo pipefail
invoke=$1
fixtures=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/plans"
cp "$fixtures/letter.pdf" "$work/plans/a.pdf"
cp "$fixtures/many_pages.pdf" "$work/plans/b.pdf"
kvn=$work/out/job.kvn

fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
entry() { printf '{"id":"%s","name":"%s.pdf","pageCount":1,"fileSize":0,"path":"%s","url":"%s"}' "$1" "$1" "$2" "$2"; }
project() { printf '{\\"version\\":\\"1.0\\",\\"project\\":{\\"id\\":\\"p\\",\\"name\\":\\"Job\\",\\"pdfs\\":[%s],\\"markups\\":{}}}' "$1"; }
pdfs="$(entry doc-a "$work/plans/a.pdf"),$(entry "doc b" "$work/plans/b.pdf")"
pdfs=${pdfs//\"/\\\"}

out=$("$invoke" <<EOF2
save_project_bundle {"path":"$kvn","data":"$(project "$pdfs")"}
load_project_bundle {"path":"$kvn"}
set_setting {"key":"companyName","value":"Acme"}
get_setting {"key":"companyName"}
EOF2
)
answers=$(grep -v '^\[' <<<"$out")
[ "$(sed -n 1p <<<"$answers")" = "null" ] || fail "save answer"
grep -q '^\[ProjectIO\] Saved .kvn archive to: ' <<<"$out" || fail "save log"

info=$(zipinfo -v "$kvn")
[ "$(grep -c 'compression method:' <<<"$info")" = 3 ] || fail "three entries"
[ "$(grep -c 'compression method: *none (stored)' <<<"$info")" = 3 ] || fail "stored entries"
[ "$(grep -c 'file last modified on (DOS date/time): *1980 Jan 1 00:00:00' <<<"$info")" = 3 ] || fail "dates"
[ "$(grep -c 'Unix file attributes (100644 octal)' <<<"$info")" = 3 ] || fail "modes"
# An id that is not safe as a file name gets its cleaned form and a hash of the id.
doc_b=$(zipinfo -1 "$kvn" | sed -n 3p | sed 's|^pdfs/||; s|\.pdf$||')
[[ $doc_b =~ ^doc_b-[0-9a-f]{16}$ ]] || fail "name of doc b: $doc_b"
[ "$(zipinfo -1 "$kvn" | tr '\n' ' ')" = "project.json pdfs/doc-a.pdf pdfs/$doc_b.pdf " ] || fail "entry order"
unzip -tq "$kvn" >/dev/null || fail "unzip -t"
unzip -p "$kvn" pdfs/doc-a.pdf | cmp -s - "$work/plans/a.pdf" || fail "doc-a bytes"
unzip -p "$kvn" "pdfs/$doc_b.pdf" | cmp -s - "$work/plans/b.pdf" || fail "doc b bytes"

loaded=$(sed -n 2p <<<"$answers")
for id in doc-a "$doc_b"; do
  path=$(grep -o "\"path\\\\\":\\\\\"$TMPDIR/korvanel_${id}_kvtmp-[0-9]*-[0-9a-f-]*\\.pdf" <<<"$loaded" | head -1 | sed 's/.*:\\"//')
  [ -n "$path" ] || fail "path of $id rewritten into the temporary folder"
  [ "$(stat -c %a "$path")" = 600 ] || fail "mode of $path"
done
cmp -s "$(ls "$TMPDIR"/korvanel_doc-a_*.pdf)" "$work/plans/a.pdf" || fail "extracted bytes"
[ "$(sed -n 4p <<<"$answers")" = '"Acme"' ] || fail "setting"
[ -f "$XDG_DATA_HOME/com.korvanel.app/settings.json" ] || fail "settings file"

previous=$(sha256sum <"$kvn")
out=$("$invoke" <<EOF2
save_project_bundle {"path":"$kvn","data":"$(project "")"}
EOF2
)
[ "$(sha256sum <"$kvn.bak")" = "$previous" ] || fail "backup holds the previous archive"
[ "$(zipinfo -1 "$kvn")" = "project.json" ] || fail "new archive"
echo "ok"
