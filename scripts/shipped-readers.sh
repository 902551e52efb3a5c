#!/usr/bin/env bash
# Checks that the shipped tool and libobjtable.a hold the structural reader
# and none of the reference (node) reader, which only tests, fuzzers and
# benchmarks link: by their symbols and by what the build put into them.
#   bash scripts/shipped-readers.sh [BUILD_DIR]   (default build-check)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-check}
reference='ElementReader|XmlNode|exportObjectTable|parseDeclaration|TextCursor'
status=0
for binary in "$build/objtable" "$build/src/library/libobjtable.a"; do
  symbols=$(nm -C "$binary")
  if ! grep -q 'scanObjectTable' <<<"$symbols"; then
    echo "$binary: no structural reader (scanObjectTable) found: is this the right file?" >&2
    status=1
  fi
  if grep -E "$reference" <<<"$symbols" >&2; then
    echo "$binary holds the reference reader's symbols above" >&2
    status=1
  else
    echo "$binary: structural reader only"
  fi
done
# Inlined code leaves no symbol, so also ask the build what went into each:
# no source or object of the reference reader's folder.
for target in objtable src/library/libobjtable.a; do
  if ninja -C "$build" -t inputs "$target" | grep -E '(^|/)src/reference/' >&2; then
    echo "$target is built from the reference reader's files above" >&2
    status=1
  else
    echo "$target: built from none of the reference reader's files"
  fi
done
exit "$status"
