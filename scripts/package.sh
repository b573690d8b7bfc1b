#!/usr/bin/env bash
# Builds a release of the door and its Debian package, trovell_<version>_<arch>.deb,
# in build-release/ (or BUILD_DIR), for:
#   sudo apt install ./build-release/trovell_<version>_<arch>.deb
# The programs are built with the flags Debian builds its packages with
# (dpkg-buildflags, every hardening feature on: stack protector, FORTIFY,
# PIE, RELRO and BIND_NOW).
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" package
build=$(realpath -m "${1:-$root/build-release}")
cd "$root"    # dpkg-buildflags maps this directory out of the debug paths
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTROVELL_SANITIZE=OFF \
      -DTROVELL_TESTS=OFF -DTROVELL_BENCH=OFF -DTROVELL_FUZZ=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/trovell_*.deb
(cd "$build" && cpack -G DEB -B "$build" >/dev/null)
ls "$build"/trovell_*.deb
