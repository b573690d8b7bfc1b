#!/bin/sh
# The folders of src/ stack: a folder includes only the folders below it, so
# none of them can be understood, built or tested without the ones on top.
# From the bottom:
#
#   hw       the operating system (the only code that calls it)
#   door     the door's terminal I/O on the caller's line and the local screen
#   quizdb   the question file and its editor
#   setup    the command line, the configuration and the drop-file readers
#   game     the quiz, its screens and scores, and the door's entry point
#   dalvset  the sysop's set-up program
#
# Inside hw the parts stack the same way, parts on one level side by side
# (neither includes the other):
#
#   host            the host machine: clock, files, processes, signals
#   line  console   the caller's line; the sysop's screen and keyboard
#   io    watch     what joins line and console (SENDTEXT, the waits); the
#                   watchers of the local screen
#
# Prints every #include that points upwards or sideways (or to a folder not
# in the list) and fails if there is one. Run by the test suite; usage:
# check-layers.sh [SRC]
set -eu

src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}
layers="hw door quizdb setup game dalvset"

rank() {
  i=0
  for layer in $layers; do
    [ "$layer" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  echo -1
}

cd "$src"
status=0
for from in $layers; do
  own=$(rank "$from")
  # Every quoted include of a folder's own files, as "file:line:folder".
  hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$from" |
         sed -E 's@^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)/.*@\1:\2@' || true)
  for hit in $hits; do
    to=${hit##*:}
    [ "$to" = "$from" ] && continue
    other=$(rank "$to")
    if [ "$other" -lt 0 ] || [ "$other" -gt "$own" ]; then
      echo "upward include: ${hit%:*} ($from includes $to)"
      status=1
    fi
  done
done

# The level of a part of hw, or -1 for one not in the map.
hw_level() {
  case $1 in
    host) echo 0 ;;
    line | console) echo 1 ;;
    io | watch) echo 2 ;;
    *) echo -1 ;;
  esac
}

for from in $(ls hw); do
  [ -d "hw/$from" ] || continue
  own=$(hw_level "$from")
  hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"hw/[^"/]+/' "hw/$from" |
         sed -E 's@^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"hw/([^"/]+)/.*@\1:\2@' || true)
  for hit in $hits; do
    to=${hit##*:}
    [ "$to" = "$from" ] && continue
    other=$(hw_level "$to")
    if [ "$own" -lt 0 ] || [ "$other" -lt 0 ] || [ "$other" -ge "$own" ]; then
      echo "include against the order of hw: ${hit%:*} (hw/$from includes hw/$to)"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "every include between folders runs downwards ($layers; inside hw: host, line and console, io and watch)"
exit $status
