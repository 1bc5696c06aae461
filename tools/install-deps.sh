#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, only where something is missing.
set -euo pipefail
# libgtk2.0-0: the GTK file chooser that the toolkit loads at run time, for the gui test's run with
# the default chooser.
pkgs=(g++ clang cmake ninja-build libgtest-dev libgmock-dev googletest libbenchmark-dev
      libfltk1.3-dev libx11-dev xvfb xdotool time libgtk2.0-0)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
