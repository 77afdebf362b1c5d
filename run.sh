#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts Lumetta with the given photos.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
dir=$("$root/scripts/build.sh" release)
exec "$dir/bin/lumetta" "$@"
