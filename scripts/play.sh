#!/usr/bin/env bash
# Builds the door and starts it in local mode, in this terminal, on a scratch
# copy of the sample door directory (nothing in the checkout is written).
#   scripts/play.sh [DOOR_DIR]   DOOR_DIR defaults to the shipped data/door
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVELL_TESTS=OFF -DTROVELL_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target trovell sample_data >/dev/null

source_dir=${1:-$root/data/door}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovell-door.XXXXXX")
cp -R "$source_dir"/. "$scratch"/
mkdir -p "$scratch/TROVELL"
[ -f "$scratch/TROVELL/TROVELL.DAT" ] || cp "$root/build/sample/TROVELL/TROVELL.DAT" "$scratch/TROVELL/"
echo "Door directory: $scratch"
cd "$scratch"
DALVANE="$scratch/DALVANE.INI" "$root/build/trovell" NODE=1 LOCAL
