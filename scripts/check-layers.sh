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
# Prints every #include that points upwards (or to a folder not in the list)
# and fails if there is one. Run by the test suite; usage: check-layers.sh [SRC]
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
[ $status -eq 0 ] && echo "every include between folders runs downwards ($layers)"
exit $status
