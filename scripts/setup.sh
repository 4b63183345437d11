#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12. Safe to run again:
# it only installs what is missing and runs `apt-get update` at most once.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# Each area of the project lists its Debian packages in scripts/packages/*.txt.
mapfile -t packages < <(cat "$here"/scripts/packages/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -f "$here/frontend/package-lock.json" ]; then
  if [ ! -d "$here/frontend/node_modules" ] || [ "$here/frontend/package-lock.json" -nt "$here/frontend/node_modules/.package-lock.json" ]; then
    (cd "$here/frontend" && npm ci --no-audit --no-fund)
  fi
fi
