#!/usr/bin/env bash
# End-to-end timing of the console driver on generated scenes, against the speed and memory targets.
# Each scene is converted RUNS times (default 5) on one core (taskset); the table shows the median
# run: MB/s of input, triangles per second, peak resident memory (the largest of the runs), and the
# spread, how much faster the fastest run was than the median. The last column names the targets
# the scene misses, or "ok".
#
# usage: bench/e2e.sh [BUILD_DIR] [TRIANGLES]
#   environment: CORE (the core to run on; default the last one), RUNS (default 5),
#                KINDS (default "triangles quads mixed shapes coords numbers")
#
# Targets (at the default size of 1000000 triangles):
#   triangles  150 MB/s or more; peak at most 4 x input + 64 MB
#   quads, mixed, shapes  at least twice the triangles per second of the reference figures below
#   numbers    250 MB/s or more
#   every kind spread within 20 %
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
triangles="${2:-1000000}"
runs="${RUNS:-5}"
core="${CORE:-$(($(nproc) - 1))}"
kinds="${KINDS:-triangles quads mixed shapes coords numbers}"
converter="$build/app/vek7q-convert"
[ -x "$converter" ] || { echo "no converter at $converter: build first" >&2; exit 2; }
command -v taskset >/dev/null || { echo "taskset is needed (util-linux)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Triangles per second of the build before the speed work (Release, median of five runs on one
# core, 1000000 triangles), from which the quads, mixed and shapes targets are computed.
declare -A reference_tps=([quads]=864000 [mixed]=617000 [shapes]=862000)

printf '%-10s %7s %8s %8s %8s %11s %8s %7s  %s\n' \
  kind MB seconds fastest "MB/s" "tri/s" "peak MB" spread targets
for kind in $kinds; do
  scene="$work/$kind.wrl"
  python3 "$here/gen_scene.py" "$kind" "$triangles" "$scene"
  bytes=$(stat -c %s "$scene")
  : >"$work/times"
  rc=0
  for ((run = 1; run <= runs; ++run)); do
    taskset -c "$core" /usr/bin/time -f '%e %M' -o "$work/time" "$converter" -q "$scene" \
      2>"$work/err" && rc=0 || rc=$?
    cat "$work/time" >>"$work/times"
  done
  out="${scene%???}vek7q"
  tris=0
  [ -f "$out" ] && tris=$(grep -m1 -o '^triangle [0-9]*' "$out" | awk '{print $2}' || echo 0)
  result=$([ "$rc" -eq 0 ] && echo "" || echo " failed: $(head -c 100 "$work/err")")
  sort -n "$work/times" | awk -v k="$kind" -v b="$bytes" -v t="${tris:-0}" -v n="$triangles" \
    -v ref="${reference_tps[$kind]:-0}" -v r="$result" '
    { s[NR] = $1; if ($2 > peak) peak = $2 }
    END {
      median = s[int((NR + 1) / 2)]; fastest = s[1]
      if (median < 0.001) median = 0.001
      mbs = b / 1e6 / median; tps = t / median; peakMb = peak / 1024
      spread = (median - fastest) / median * 100
      miss = ""
      if (k == "triangles") {
        if (mbs < 150) miss = miss " MB/s<150"
        if (peakMb > 4 * b / 1048576 + 64) miss = miss " peak>4x+64"
      }
      if (k == "numbers" && mbs < 250) miss = miss " MB/s<250"
      if (ref > 0 && n == 1000000 && tps < 2 * ref) miss = miss " tri/s<2x"
      if (spread > 20) miss = miss " spread>20%"
      printf "%-10s %7.1f %8.3f %8.3f %8.1f %11.0f %8.1f %6.1f%%  %s%s\n", k, b / 1e6, median,
        fastest, mbs, tps, peakMb, spread, (miss == "" ? "ok" : substr(miss, 2)), r
    }'
done
