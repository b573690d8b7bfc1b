#!/usr/bin/env bash
# The door's figures against their floors, measured side by side in one run:
# builds a release build in build/ and runs build/door_figures, which prints
# the table with the ratios and says whether each goal is met (exit status 0
# when all are). Takes a few minutes.
#   bench/figures.sh [TROVELL_BINARY]   without one, the release build's trovell
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVELL_TESTS=OFF -DTROVELL_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target door_figures trovell >/dev/null
exec "$root/build/door_figures" "$@"
