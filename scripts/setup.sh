#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine. Safe to run again: it only
# calls apt-get when a package is missing, and runs `apt-get update` at most once.
set -euo pipefail

packages=(
  cmake g++ make googletest libgtest-dev libbenchmark-dev zlib1g-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-i686
  g++-i686-linux-gnu qemu-user-static libc6-i386
  wine wine64 xvfb fonts-wqy-microhei locales
  chromium chromium-driver python3-selenium
  python3 unzip nodejs
  libfuse3-dev fuse3 pkg-config
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  # No recommends: the wine package would otherwise ask for the 32-bit wine32, which this
  # machine can neither install nor run.
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Chinese locale that the Wine prefix is created under (code page 936 for the window tests).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
