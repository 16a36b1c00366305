#!/usr/bin/env bash
# Cross-builds for 64-bit Windows (scripts/build-windows.sh, into build-windows/ or
# $BUILD_DIR) and runs the tests under wine64 in a wine prefix of their own, thrown
# away afterwards, with one wineserver for the whole run: every suite, the window's
# suites on Qt's offscreen platform, then the demo's first view against the Linux
# build's (scripts/test-windows-look.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/base.sh
. scripts/lib/wine.sh
scripts/install-deps.sh wine64

# A prefix made for this run: nothing a user's wine holds changes what the tests see.
# Made first, so that the build's one step under wine (the programs' icon) uses it too.
prefix=$(mktemp -d)
on_exit rm -rf "$prefix"
wine_session "$prefix"

scripts/build-windows.sh
build_dir=$(cd "${BUILD_DIR:-build-windows}" && pwd)
# A suite that wine ended before it printed anything is run once more
# (cmake/run-under-wine.sh); each such run is told here, whether the second passed or not.
export VELKOR_WINE_RETRY_LOG="$prefix.retries"
on_exit rm -f "$VELKOR_WINE_RETRY_LOG"
status=0
(cd "$build_dir" && ctest --output-on-failure -j2) || status=$?
[ ! -s "$VELKOR_WINE_RETRY_LOG" ] || sed 's/^/test-windows: /' "$VELKOR_WINE_RETRY_LOG"
[ "$status" -eq 0 ] || exit "$status"
scripts/test-windows-look.sh
