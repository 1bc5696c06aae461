#!/usr/bin/env bash
# End-to-end timing of the console driver on generated scenes: MB/s of input, triangles per second
# and peak memory. usage: bench/e2e.sh [BUILD_DIR] [TRIANGLES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
triangles="${2:-1000000}"
converter="$build/app/vek7q-convert"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-10s %9s %9s %9s %11s %10s %s\n' kind "MB" "seconds" "MB/s" "tri/s" "peak MB" result
for kind in triangles quads mixed shapes coords; do
  scene="$work/$kind.wrl"
  python3 "$here/gen_scene.py" "$kind" "$triangles" "$scene"
  bytes=$(stat -c %s "$scene")
  best=""
  for run in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/time" "$converter" -q "$scene" 2>"$work/err" && rc=0 || rc=$?
    read -r seconds peak_kb <"$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; best_peak=$peak_kb; fi
  done
  out="${scene%???}vek7q"
  tris=0
  [ -f "$out" ] && tris=$(grep -m1 -o '^triangle [0-9]*' "$out" | awk '{print $2}' || echo 0)
  result=$([ "$rc" -eq 0 ] && echo written || head -c 120 "$work/err")
  awk -v k="$kind" -v b="$bytes" -v s="$best" -v t="${tris:-0}" -v p="$best_peak" -v r="$result" \
    'BEGIN { s = (s < 0.001 ? 0.001 : s); printf "%-10s %9.1f %9.3f %9.1f %11.0f %10.1f %s\n", k, b/1e6, s, b/1e6/s, t/s, p/1024, r }'
done
