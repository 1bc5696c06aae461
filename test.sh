#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: a normal build with
# -Werror, a build under AddressSanitizer and UBSan, and a clang build with -Werror.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
status=0
run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== ctest in $dir"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600) || status=1
}
run_build build/release -DCMAKE_BUILD_TYPE=Release -DVEK_WERROR=ON
run_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_WERROR=ON -DVEK_SANITIZE=address,undefined \
  -DVEK_BUILD_BENCH=OFF
run_build build/clang -DCMAKE_BUILD_TYPE=Release -DVEK_WERROR=ON -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVEK_BUILD_BENCH=OFF
exit $status
