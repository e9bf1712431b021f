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
exec /usr/lib/wine/wine64 "$@"
