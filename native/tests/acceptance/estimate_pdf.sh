#!/usr/bin/env bash
# Imports the company logo and typesets a 60-item estimate with 8.25% tax through the harness, then
# reads the PDF back with poppler's tools.
set -euo pipefail
invoke=$1
fixtures=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME=$tmp/data TMPDIR=$tmp/scratch
mkdir -p "$TMPDIR"
logo_dir=$XDG_DATA_HOME/com.korvanel.app/estimate-assets

fail() { echo "FAIL: $1"; echo "$out"; exit 1; }

out=$("$invoke" <<<"import_company_logo {\"sourcePath\":\"$fixtures/logo.png\"}")
grep -q '"fileName":"company-logo.png"' <<<"$out" || fail "logo import"
[ -f "$logo_dir/company-logo.png" ] || fail "stored logo"

items=""
for i in $(seq 1 60); do
  price=$([ "$i" = 2 ] && echo 1234.5 || echo "$i")
  items+="${items:+,}{\"description\":\"Item $i #strong[x]\",\"quantity\":1,\"price\":$price,\"total\":$price,\"group\":\"Group $(((i - 1) / 20 + 1))\",\"unit\":\"SF\"}"
done
company="{\"name\":\"Acme \$x\$ #set\",\"address\":\"1 Main\",\"city\":\"Austin\",\"state\":\"TX\",\"zip\":\"78701\",\"phone\":\"555\",\"taxPercent\":8.25,\"logoPath\":\"$logo_dir/company-logo.png\"}"
job='{"estimateNumber":"E-60","date":"2026-12-18","clientName":"Ann","clientCompany":"Co","clientAddress":"2 Rd","clientCity":"Austin","clientState":"TX","clientZip":"78701","description":"Remodel"}'
totals='{"itemsSubtotal":3061.5,"adjustments":0,"tax":252.57,"grandTotal":3314.07}'
data="{\"company\":$company,\"job\":$job,\"items\":[$items],\"totals\":$totals}"

out=$("$invoke" <<EOF2
generate_typst_estimate {"data":$data,"savePath":"$tmp/estimate.pdf"}
generate_typst_estimate {"data":$data,"savePath":"$tmp/missing/estimate.pdf"}
EOF2
)
[ "$(sed -n 1p <<<"$out")" = "null" ] || fail "generate"
[ "$(sed -n 2p <<<"$out")" = "error: Internal error: Failed to write PDF: No such file or directory" ] || fail "missing folder"
[ ! -e "$tmp/missing" ] || fail "missing folder was created"
[ -z "$(ls -A "$TMPDIR")" ] || fail "compile folders left behind: $(ls "$TMPDIR")"

text=$(pdftotext -layout "$tmp/estimate.pdf" -)
out=$text
for want in '01' '1.2' '$1,234.50' 'Tax (8.25%)' 'Item 1 #strong[x]' 'Acme $x$ #set'; do
  grep -qF -- "$want" <<<"$text" || fail "text $want"
done
page2=$(pdftotext -layout -f 2 -l 2 "$tmp/estimate.pdf" -)
page2=$(awk 'NF { print; exit }' <<<"$page2")
grep -qE '^\s*#\s+Description\s+Quantity\s+Unit\s+Unit Price\s+Total\s*$' <<<"$page2" || fail "page 2 starts with '$page2'"

out=$(pdfimages -list "$tmp/estimate.pdf")
[ "$(tail -n +3 <<<"$out" | wc -l)" = 1 ] || fail "one logo image"
tail -n +3 <<<"$out" | grep -qE '^\s*1\s+0\s+image\s+240\s+96\s' || fail "logo on page 1"

out=$(pdffonts "$tmp/estimate.pdf")
fonts=$(tail -n +3 <<<"$out" | awk '{print $1}' | sed 's/^[A-Z]*+//; s/-Identity-H$//' | sort -u | tr '\n' ' ')
for f in $fonts; do
  case $f in Inter-Regular|Inter-Italic|Inter-Medium|Inter-Bold|DejaVuSerif|DejaVuSerif-Bold|DejaVuSans|DejaVuSans-Bold|DroidSansFallback|NanumGothic|Lohit-Devanagari|Loma) ;;
    *) fail "unexpected font $f" ;;
  esac
done
echo "ok"
