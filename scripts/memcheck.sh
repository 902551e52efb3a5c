#!/usr/bin/env bash
# valgrind memcheck over the sample and a large generated container: the
# success path must free everything it allocated and touch nothing it should
# not. (A failure ends the process at once by design.) "Still reachable" is
# not counted: the C++ runtime keeps its exception emergency pool for life.
#   bash scripts/memcheck.sh BUILD_DIR   (a build with tests, for make_container)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-check}
bash scripts/install-deps.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch/large.xml" <<'PY'
import sys
parts = ['<?xml version="1.0" encoding="utf-8"?>\n<Scenario>\n  <Info>\n    <Title>large</Title>\n  </Info>\n  <Objects>\n']
for i in range(50000):
    parts.append(f'    <Object><Type>T{i % 9}</Type><Position><X>{i}.5</X><Y>-{i}</Y></Position>'
                 f'<Orientation>{i % 360}</Orientation><H>1</H><Player>{i % 4}</Player><F a="1"></F>'
                 f'<Name>{"N" * (i % 40)}</Name></Object>\n')
parts.append('  </Objects>\n</Scenario>\n')
open(sys.argv[1], "w").write("".join(parts))
PY
"$build/tests/support/make_container" "$scratch/large.xml" "$scratch/large.qzf"

for input in examples/sample.qzf "$scratch/large.qzf"; do
  valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    "$build/objtable" "$input" >/dev/null
  echo "memcheck clean: $input"
done
