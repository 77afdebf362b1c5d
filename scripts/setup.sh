#!/usr/bin/env bash
# Installs the Debian packages Lumetta builds and tests with. Idempotent: does
# nothing when every package is present. Package lists live in scripts/packages/*.txt
# (one package a line, # comments), one file per area so areas add their own.
# Lists for optional builds (scripts/packages/optional/) are installed only when
# named as arguments: scripts/setup.sh scripts/packages/optional/fuzz.txt
# Then it fetches the face kit's age and gender network (scripts/facemodel.sh).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

mapfile -t wanted < <(cat "$here"/packages/*.txt "$@" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] && continue
  # A client installed another way (npm with Node's own packages) serves as well.
  [[ "$pkg" == npm ]] && command -v npm >/dev/null && continue
  missing+=("$pkg")
done

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$here/facemodel.sh"
