#!/usr/bin/env bash
# Installs whatever the builds, tests and benchmarks need and is not yet on this Debian machine.
# Safe to run again: packages already present are left alone.
#   install-deps.sh          what builds and tests need
#   install-deps.sh --bench  that and the benchmark's peers that only it uses
set -euo pipefail

want=(cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev libdivsufsort-dev
      g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb xdotool x11-utils imagemagick
      fonts-ipafont-gothic locales bzip2 xz-utils bzip3 time clang libclang-rt-dev valgrind musl-dev
      osslsigncode openssl)
[ "${1:-}" = --bench ] && want+=(7zip zstd)

missing=()
for p in "${want[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}" >&2
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
