#!/usr/bin/env bash
# Compares the tessellator's results of the work tree with those of a base revision over the fixed
# polygon set of bench/tess_dump: verdict, code, triangles, output corners in order and record pool
# sizes, per polygon. Prints the polygons whose line differs and exits 1 when any does.
#
# usage: tools/tess-compare.sh [--base REV] [--quick] [--build DIR]
#   --base REV   revision to compare with (default HEAD); built once in build/tess-compare/REV
#   --quick      a smaller set (about a tenth), for a first look
#   --build DIR  the work tree's build directory (default build/release), built here first
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
base=HEAD quick="" build="$top/build/release"
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="$2"; shift ;;
    --quick) quick=--quick ;;
    --build) build="$2"; shift ;;
    *) echo "usage: $0 [--base REV] [--quick] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done
rev=$(git -C "$top" rev-parse --verify "$base^{commit}")
work="$top/build/tess-compare/${rev:0:12}"
if [ ! -x "$work/build/bench/tess_dump" ]; then
  rm -rf "$work/src"
  mkdir -p "$work/src"
  git -C "$top" archive "$rev" | tar -x -C "$work/src"
  # A base from before the dump was written gets today's dump, which only reads the front end.
  cp -n "$top/bench/tess_dump.cpp" "$top/bench/PolygonFamilies.h" "$work/src/bench/" 2>/dev/null || true
  grep -q tess_dump "$work/src/bench/CMakeLists.txt" || cp "$top/bench/CMakeLists.txt" "$work/src/bench/"
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/build" --target tess_dump >/dev/null
fi
cmake --build "$build" --target tess_dump >/dev/null
corpus="$top/fuzz/corpus/tess"
"$work/build/bench/tess_dump" $quick "$corpus" >"$work/base.txt" &
"$build/bench/tess_dump" $quick "$corpus" >"$work/tree.txt"
wait
total=$(wc -l <"$work/tree.txt")
if cmp -s "$work/base.txt" "$work/tree.txt"; then
  echo "tess-compare: $total polygons, none differs from ${rev:0:12}"
  exit 0
fi
diff "$work/base.txt" "$work/tree.txt" | head -40
echo "tess-compare: $(diff "$work/base.txt" "$work/tree.txt" | grep -c '^>') of $total polygons differ from ${rev:0:12}"
exit 1
