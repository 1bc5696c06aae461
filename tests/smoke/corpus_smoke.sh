#!/usr/bin/env bash
# Runs the console driver over every scene of the shared corpus. Each file must end in a written
# ".vek7q" (exit 0) or in a clear message with its code text (exit 1): never a crash, a hang or a
# sanitizer report. Usage: corpus_smoke.sh CONVERTER CORPUS_DIR
set -u
converter=$1
corpus=$2
if [ ! -d "$corpus" ]; then
  echo "corpus not found at $corpus: nothing to run (skipped)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A sanitizer report must not pass for an ordinary "not written".
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:exitcode=99:detect_leaks=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:halt_on_error=1:exitcode=99:print_stacktrace=1"
passed=0
failed=0
written=0
refused=0
while IFS= read -r -d '' src; do
  rel=${src#"$corpus"/}
  copy="$work/$(printf '%s' "$rel" | tr '/' '_')"
  cp "$src" "$copy"
  out="${copy%???}vek7q"
  timeout 60 "$converter" -q "$copy" >"$work/stdout" 2>"$work/stderr"
  rc=$?
  ok=0
  if [ $rc -eq 0 ] && [ -s "$out" ]; then
    ok=1; written=$((written + 1))
  elif [ $rc -eq 1 ] && grep -q '^vek7q-convert: Cannot import ' "$work/stderr"; then
    ok=1; refused=$((refused + 1))
  fi
  if [ $ok -eq 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $rel (exit $rc)"
    head -c 2000 "$work/stderr"
  fi
  rm -f "$copy" "$out"
done < <(find "$corpus" -name '*.wrl' -type f -print0 | sort -z)
echo "corpus: $written written, $refused refused with a message"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
