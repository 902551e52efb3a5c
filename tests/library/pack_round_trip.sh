#!/usr/bin/env bash
# The round trip of the document out and in on every case table's container
# and every fuzz seed and regression:
#   bash tests/library/pack_round_trip.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash tests/support/case_containers.sh "$build" "$scratch"
"$build/tests/pack_round_trip" "$scratch"/cases/*
