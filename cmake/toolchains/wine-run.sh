#!/bin/sh
# wine-run.sh PROGRAM [ARGS...]: runs a Windows program under wine64,
# headless, with the mingw-w64 runtime DLLs on its search path. The wine
# prefix lives beside the build (first start takes some seconds).
set -eu
runtime="/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
export WINEPATH="$runtime${WINEPATH:+;$WINEPATH}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/volkit/wine64}"
mkdir -p "$WINEPREFIX"
# A program started just as the wine server quits (3 s after its last
# program) loses its connection before it runs ("wine client error"); it is
# started once more then, which is safe since nothing of it has run.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
/usr/lib/wine/wine64 "$@" 2>"$errors" || status=$?
if [ "$status" -ne 0 ] && grep -q '^wine client error' "$errors"; then
  status=0
  /usr/lib/wine/wine64 "$@" 2>"$errors" || status=$?
fi
cat "$errors" >&2
exit "$status"
