# Sourced by the scripts that run Windows programs: wine's own diagnostics
# would land on the programs' standard error, and wine reads arguments in
# the locale's character set, which must be UTF-8. The prefix lives in the
# Windows build folder ($1), made once, outside any test.
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX=${WINEPREFIX:-$PWD/$1/wineprefix}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait  # the prefix is complete only once its server has finished
fi
