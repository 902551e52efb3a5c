# The consumer project (examples/consumer) built against an installed or
# unpacked objtable and run on the sample. Sourced by the scripts that
# check an installation (consumer.sh, packages.sh), from the project's root.

# consumer_build DIR CMAKE_ARGUMENTS...: configures and builds the consumer
# in DIR, the arguments saying where objtable is (and any toolchain).
consumer_build() {
  local dir=$1
  shift
  cmake -S examples/consumer -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}

# consumer_check COMMAND...: runs COMMAND (a consumer program, after any
# runner such as wine) on the sample; it must succeed and print
# examples/consumer/expected.txt, with CR LF line ends for a .exe.
consumer_check() {
  local expected=examples/consumer/expected.txt
  local output
  output=$(mktemp)
  "$@" examples/sample.qzf >"$output" || { rm -f "$output"; return 1; }
  local status=0
  if [[ ${*: -1} == *.exe ]]; then
    sed 's/$/\r/' "$expected" | cmp - "$output" || status=$?
  else
    diff "$output" "$expected" || status=$?
  fi
  rm -f "$output"
  return "$status"
}
