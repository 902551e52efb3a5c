#!/usr/bin/env bash
# Checks that the shipped tool and libobjtable.a hold the structural reader
# and none of the reference (node) reader, which only tests, fuzzers and
# benchmarks link.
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
exit "$status"
