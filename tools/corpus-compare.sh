#!/usr/bin/env bash
# Converts every scene of ../shared/corpus and the generated bench scenes, and writes one manifest line
# per file: exit status, a digest of the written ".vek7q" and the converter's messages. The manifest is
# compared with a saved one (tools/corpus-baseline.txt by default), so that a change shows every output
# byte and message it moves.
#
# usage: tools/corpus-compare.sh [--save] [--build DIR] [--baseline FILE] [--triangles N]
#   --save        write the manifest to the baseline instead of comparing with it
#   --build DIR   build directory holding app/vek7q-convert (default build/release)
#   --triangles N size of the bench scenes (default 1000000, as bench/e2e.sh); 0 leaves them out
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build/release"
baseline="$top/tools/corpus-baseline.txt"
triangles=1000000
save=0
while [ $# -gt 0 ]; do
  case "$1" in
    --save) save=1 ;;
    --build) build="$2"; shift ;;
    --baseline) baseline="$2"; shift ;;
    --triangles) triangles="$2"; shift ;;
    *) echo "usage: $0 [--save] [--build DIR] [--baseline FILE] [--triangles N]" >&2; exit 2 ;;
  esac
  shift
done
converter="$build/app/vek7q-convert"
corpus="$top/../shared/corpus"
[ -x "$converter" ] || { echo "no converter at $converter: build first" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }

# Bench scenes are generated once per size and generator version and kept beside the build.
scenes="$top/build/compare-scenes/$triangles-$(sha256sum "$top/bench/gen_scene.py" | cut -c1-12)"
if [ "$triangles" -gt 0 ] && [ ! -f "$scenes/done" ]; then
  mkdir -p "$scenes"
  for kind in triangles quads mixed shapes coords; do
    python3 "$top/bench/gen_scene.py" "$kind" "$triangles" "$scenes/$kind.wrl"
  done
  touch "$scenes/done"
fi

# Every input is converted from one fixed folder, so the messages name the same path on every run.
work="$top/build/compare-work"
rm -rf "$work"
mkdir -p "$work"
manifest="$(mktemp)"
trap 'rm -f "$manifest"; rm -rf "$work"' EXIT
convert_one() {  # NAME SOURCE
  local copy="$work/$1" rc digest
  cp "$2" "$copy"
  local out="${copy%???}vek7q"
  timeout 120 "$converter" -q "$copy" >"$work/stdout" 2>"$work/stderr" && rc=0 || rc=$?
  digest=-
  # The date line is the one part of the output that depends on the day of the run.
  [ -f "$out" ] && digest=$(sed -E 's#^Written [0-9]{4}/[0-9]{2}/[0-9]{2}$#Written DATE#' "$out" |
    sha256sum | cut -c1-16)
  printf '%s\t%s\t%s\t%s\n' "$1" "$rc" "$digest" \
    "$(sed "s#$work/##g" "$work/stderr" "$work/stdout" | tr '\n\t' '  ')" >>"$manifest"
  rm -f "$copy" "$out"
}
while IFS= read -r -d '' src; do
  rel=${src#"$corpus"/}
  convert_one "$(printf '%s' "$rel" | tr '/' '_')" "$src"
done < <(find "$corpus" -name '*.wrl' -type f -print0 | LC_ALL=C sort -z)
if [ "$triangles" -gt 0 ]; then
  for kind in triangles quads mixed shapes coords; do
    convert_one "bench-$kind.wrl" "$scenes/$kind.wrl"
  done
fi

if [ $save -eq 1 ]; then
  { echo "# name, exit status, output digest, messages (tools/corpus-compare.sh --triangles $triangles)"
    cat "$manifest"; } >"$baseline"
  echo "saved $(wc -l <"$manifest") files to $baseline"
  exit 0
fi
if diff <(grep -v '^#' "$baseline") "$manifest" >"$work/diff"; then
  echo "corpus comparison: $(wc -l <"$manifest") files, no output byte or message changed"
else
  cat "$work/diff"
  echo "corpus comparison: $(grep -c '^>' "$work/diff") of $(wc -l <"$manifest") files changed"
  exit 1
fi
