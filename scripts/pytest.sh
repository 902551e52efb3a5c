#!/usr/bin/env bash
# Runs a pytest suite with Debian's python3, quietly and leaving no cache or
# compiled files behind. A run that collects no tests (pytest's status 5: a
# path or a filter gone wrong) fails instead of passing unseen. The caller
# sets what the suite reads (OBJTABLE_BUILD, PYTHONPATH, OBJTABLE_PAGE, ...);
# OBJTABLE_PRELOAD, when set, is preloaded into python3 alone;
# OBJTABLE_PYTHON, when set, is the python3 to run (a venv's).
#   bash scripts/pytest.sh TIMEOUT_SECONDS PYTEST_ARGUMENTS...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=$1
shift
preload=()
if [ -n "${OBJTABLE_PRELOAD:-}" ]; then
  preload=(env LD_PRELOAD="$OBJTABLE_PRELOAD")
fi
status=0
PYTHONDONTWRITEBYTECODE=1 timeout "$seconds" "${preload[@]}" "${OBJTABLE_PYTHON:-/usr/bin/python3}" -m pytest -q -p no:cacheprovider "$@" || status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest collected no tests: $*" >&2
  exit 1
fi
exit "$status"
