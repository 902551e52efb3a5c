#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time from a
# seed corpus made by the project's own builder, as many at once as there
# are cores, so that the budget is the same on any machine.
#   bash fuzz/run.sh [SECONDS_PER_TARGET]   (default 120)
# Fails on any crash, leak, undefined behaviour or input slower than 1 s.
# A failing input is left in build-fuzz/artifacts/; copy it into
# fuzz/regressions/<target>/ so the test suite replays it for good.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}

bash scripts/install-deps.sh

build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build "$build" -j "$(nproc)"

targets="container document inflation inflater differential check edit"
for target in $targets; do mkdir -p "$build/seeds/$target" "$build/corpus/$target"; done
mkdir -p "$build/artifacts"
"$build/fuzz/make_seeds" "$build/seeds/container" "$build/seeds/document" "$build/seeds/inflation"
# The differential and check targets read documents as the document target
# does, and the inflater target payloads as the inflation target does.
cp "$build/seeds/document/"* "$build/seeds/differential/"
cp "$build/seeds/document/"* "$build/seeds/check/"
cp "$build/seeds/inflation/"* "$build/seeds/inflater/"
# The first byte picks the window (testing::WindowSizes): 9 the default,
# 4 one of 63 bytes, 0 one byte.
{ printf '\011'; cat examples/sample.qzf; } >"$build/seeds/container/sample-default-window"
{ printf '\000'; cat examples/sample.qzf; } >"$build/seeds/container/sample-one-byte-window"
{ printf '\011'; cat examples/sample.xml; } >"$build/seeds/document/sample-default-window"
{ printf '\000'; cat examples/sample.xml; } >"$build/seeds/document/sample-one-byte-window"
{ printf '\004'; cat examples/sample.xml; } >"$build/seeds/differential/sample-63-byte-window"
{ printf '\000'; cat examples/sample.xml; } >"$build/seeds/differential/sample-one-byte-window"
{ printf '\004'; cat examples/sample.xml; } >"$build/seeds/check/sample-63-byte-window"
# The edit target: a count of changes, the changes, then a document.
for seed in "$build/seeds/document/"*; do { printf '\000'; tail -c +2 "$seed"; } >"$build/seeds/edit/$(basename "$seed")"; done

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fuzz_one() {
  local target=$1 log="$build/$1.log" dict="fuzz/$1.dict"
  [ "$target" = inflater ] && dict=fuzz/inflation.dict
  "$build/fuzz/${target}_fuzzer" "$build/corpus/$target" "$build/seeds/$target" "fuzz/regressions/$target" \
    -dict="$dict" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1
}
declare -A running=()
status=0
finish() {  # waits for one target, reports it
  local pid target
  wait -n -p pid "${!running[@]}" && result=0 || result=$?
  target=${running[$pid]}
  unset "running[$pid]"
  log="$build/$target.log"
  if [ "$result" -ne 0 ]; then
    status=1
    echo "== $target failed"
    tail -n 60 "$log"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/$target: /" || true
}
jobs=$(nproc)
for target in $targets; do
  while [ "${#running[@]}" -ge "$jobs" ]; do finish; done
  echo "== fuzzing $target for ${seconds}s"
  fuzz_one "$target" &
  running[$!]=$target
done
while [ "${#running[@]}" -gt 0 ]; do finish; done
exit $status
