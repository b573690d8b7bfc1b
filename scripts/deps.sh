#!/usr/bin/env bash
# Installs the Debian packages the door needs, when missing:
#   scripts/deps.sh           to build, test and package (every one below)
#   scripts/deps.sh package   only what building the Debian package needs
set -euo pipefail
# The package's build: the compiler, the libraries' -dev packages (libsodium
# through pkg-config for the league's Ed25519 signatures and zlib for its
# file echo's CRC-32, both in dalvset only), and dpkg-dev and file, with
# which cpack finds the package's Depends (dpkg-shlibdeps) and package.sh
# Debian's hardening flags (dpkg-buildflags).
package=(cmake g++ make libncurses-dev libtelnet-dev pkg-config libsodium-dev zlib1g-dev dpkg-dev file)
# The tests and benchmarks on top: GoogleTest, Google Benchmark, tmux for the
# tests that run the door in a real terminal, python3, man-db to render the
# manual pages, lintian to check the package in the install test, and
# Debian's FidoNet mailer and tosser, which the league's tests run on
# 127.0.0.1 as the boards' own.
tests=(googletest libgtest-dev libbenchmark-dev tmux python3 man-db lintian binkd crashmail)
case "${1:-all}" in
  package) needed=("${package[@]}") ;;
  all) needed=("${package[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/deps.sh [package]" >&2; exit 2 ;;
esac
missing=()
for pkg in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Not root and no sudo here: install them as root with apt-get install ${missing[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
