#!/bin/sh
# The code's map in three figures, for comparing one state of the repository
# with another on the same machine:
#
#   scripts/code-map.sh mutable BUILD   the mutable file-scope and static-local
#                                       objects in BUILD's objects, by folder
#   scripts/code-map.sh arrows          the #include arrows between src folders
#   scripts/code-map.sh suite BUILD [N] the whole suite's wall time in BUILD,
#                                       with ctest -jN (default 15), twice
#
# mutable counts the objects the compiler put in a writable section (.data,
# .bss and their thread-local forms, not .data.rel.ro) of the door's and
# dalvset's objects, each name once (an inline variable is in every object
# that uses it). Left out: guard variables, the runtime's own symbols, and
# constants with a run-time initialiser (a `const std::string`), which land in
# .bss only to be filled before main. Use a Release build, where nothing the
# optimiser folds away is counted:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DTROVELL_TESTS=OFF -DTROVELL_BENCH=OFF
#   cmake --build build-rel --target trovell_core dalvset_core
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)

writable_objects() {
  build=$1
  find "$build/CMakeFiles/trovell_core.dir/src" "$build/CMakeFiles/dalvset_core.dir/src" -name '*.o' | sort |
  while read -r object; do
    source=${object#*/src/}
    # An object whose source has moved away is left over from an older tree.
    [ -f "$here/src/${source%.o}" ] || continue
    objdump -t -C "$object" | awk -v src="${source%.o}" '
      / O / {
        for (i = 2; i <= NF; i++) if ($i ~ /^\./) break
        if ($i !~ /^\.(bss|data|tbss|tdata)($|\.)/ || $i ~ /^\.data\.rel\.ro/) next
        name = $(i + 2)
        for (j = i + 3; j <= NF; j++) name = name " " $j
        print src "\t" name
      }'
  done | grep -v -e 'guard variable for' -e 'DW\.ref\.' -e 'std::__ioinit' | sort -t "$(printf '\t')" -k2,2 -u |
  while IFS="$(printf '\t')" read -r source name; do
    # The object's own name: behind the last ::, a static local's behind its
    # function's parameter list.
    short=$(printf '%s\n' "$name" | sed -e 's/.*)::\([A-Za-z_0-9]*\)$/\1/' -e 's/.*:://')
    if grep -Eq "(^|[^A-Za-z_0-9])const[^;*]*[^A-Za-z_0-9*]$short[[:space:]]*[=({]" "$here/src/$source"; then continue; fi
    printf '%s\t%s\n' "$source" "$name"
  done | sort
}

case "${1:-}" in
  mutable)
    list=$(writable_objects "${2:?the build directory}")
    printf '%s\n' "$list"
    echo
    printf '%s\n' "$list" | cut -f1 | sed 's|/[^/]*$||' | sort | uniq -c
    printf '%s\n' "$list" | wc -l | sed 's/^ */total /'
    ;;
  arrows)
    cd "$here/src"
    folders="hw door quizdb setup game dalvset"
    for from in $folders; do
      for to in $folders; do
        [ "$from" = "$to" ] && continue
        n=$(grep -rhE "^#include \"$to/" "$from" | wc -l)
        [ "$n" -gt 0 ] && printf '%-8s -> %-8s %3d\n' "$from" "$to" "$n"
      done
    done
    echo
    echo "inside hw:"
    for from in host line console io watch; do
      for to in host line console io watch; do
        [ "$from" = "$to" ] && continue
        n=$(grep -rhE "^#include \"hw/$to/" "hw/$from" | wc -l)
        [ "$n" -gt 0 ] && printf '  hw/%-8s -> hw/%-8s %3d\n' "$from" "$to" "$n"
      done
    done
    ;;
  suite)
    build=${2:?the build directory}
    jobs=${3:-15}
    cd "$build"
    for run in 1 2; do
      start=$(date +%s.%N)
      ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest -j"$jobs" >/dev/null 2>&1 || echo "run $run: some tests failed"
      end=$(date +%s.%N)
      echo "run $run: $(echo "$end - $start" | bc) s wall, ctest -j$jobs, load $(cut -d' ' -f1-3 /proc/loadavg)"
    done
    ;;
  *)
    sed -n '2,12p' "$0"
    exit 2
    ;;
esac
