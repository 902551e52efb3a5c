#!/usr/bin/env bash
# Every container of the case tables and the fuzz seeds and regressions,
# each as its own file in OUT_DIR/cases, for the runs that compare another
# reader or a round trip on all of them:
#   bash tests/support/case_containers.sh NATIVE_BUILD_DIR OUT_DIR
# The build must hold reference_test, library_test, make_seeds and
# fuzz_containers.
set -euo pipefail
cd "$(dirname "$0")/../.."
native=$1
inputs=$2
rm -rf "$inputs" && mkdir -p "$inputs"/{cases,seeds/container,seeds/document,seeds/inflation}
OBJTABLE_CASE_DIR="$inputs/cases" "$native/tests/reference_test" >/dev/null
OBJTABLE_CASE_DIR="$inputs/cases" "$native/tests/library_test" --gtest_filter='Library.OutcomesFromMemoryAndFromFiles' >/dev/null
"$native/fuzz/make_seeds" "$inputs/seeds/container" "$inputs/seeds/document" "$inputs/seeds/inflation"
for kind in container document inflation; do
  files=(fuzz/regressions/"$kind"/* "$inputs/seeds/$kind"/*)
  existing=()
  for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  "$native/tests/fuzz_containers" "$inputs/cases" "$kind" "${existing[@]}"
done
cp examples/sample.qzf "$inputs/cases/"
for f in fuzz/regressions/differential/*; do
  "$native/tests/fuzz_containers" "$inputs/cases" document "$f"
done
