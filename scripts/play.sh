#!/usr/bin/env bash
# Builds the door, its set-up program and the door's manual page, and starts
# the door in local mode, in this terminal, on a scratch copy of the sample
# door directory (nothing in the checkout is written). The scratch directory
# is removed when the game ends, unless --keep is given.
#   scripts/play.sh [--keep] [DOOR_DIR]   DOOR_DIR defaults to the shipped data/door
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep=0
if [ "${1:-}" = "--keep" ]; then
  keep=1
  shift
fi
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVELL_TESTS=OFF -DTROVELL_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target trovell dalvset sample_data manual_pages >/dev/null

source_dir=${1:-$root/data/door}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trovell-door.XXXXXX")
if [ "$keep" -eq 1 ]; then
  trap 'echo "Door directory kept: $scratch"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
cp -R "$source_dir"/. "$scratch"/
mkdir -p "$scratch/TROVELL"
[ -f "$scratch/TROVELL/TROVELL.DAT" ] || cp "$root/build/sample/TROVELL/TROVELL.DAT" "$scratch/TROVELL/"
echo "Door directory: $scratch"
cd "$scratch"
status=0
DALVANE="$scratch/DALVANE.INI" "$root/build/trovell" NODE=1 LOCAL || status=$?
cd /
exit "$status"
