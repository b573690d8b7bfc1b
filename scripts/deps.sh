#!/usr/bin/env bash
# Installs the Debian packages the door needs to build and test, when missing.
set -euo pipefail
# dpkg-dev and man-db: the install test makes the Debian package and renders
# the manual pages. libsodium-dev (found through pkg-config): the league's
# Ed25519 signatures, in dalvset only.
needed=(cmake g++ make googletest libgtest-dev libbenchmark-dev libncurses-dev libtelnet-dev tmux python3
        dpkg-dev man-db pkg-config libsodium-dev)
# The league: zlib for the file echo's CRC-32, and Debian's FidoNet mailer and
# tosser, which the league's tests run on 127.0.0.1 as the boards' own.
needed+=(zlib1g-dev binkd crashmail)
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
