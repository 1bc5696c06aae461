#!/usr/bin/env bash
# Installs what is missing, builds in Release and converts FILE.wrl (a bundled sample by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" -j "$(nproc)" --target vek7q-convert >/dev/null
input="${1:-}"
if [ -z "$input" ]; then
  mkdir -p "$here/build/sample"
  cp "$here/samples/house.wrl" "$here/build/sample/house.wrl"
  input="$here/build/sample/house.wrl"
fi
"$here/build/release/app/vek7q-convert" "$input"
out="${input%???}vek7q"
[ -f "$out" ] && echo "written: $out"
