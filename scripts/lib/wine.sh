# Sourced by the scripts that run Windows programs under wine: a prefix and wine's
# environment for the run, and for runs of programs side by side one wineserver kept
# running throughout. Without it each program that starts after the last has ended
# meets a server that is going away or starts one of its own, and of two started at
# once (ctest -j) one can meet a server that is just ending.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

wine_environment() {  # wine_environment PREFIX: exports WINEPREFIX and the rest
  export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all}
  # No .NET or HTML engine to install, and no Linux menu entries for Start menu ones.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
}

# Makes the prefix if it is new. On exit every program of it ends, and its server.
wine_prefix() {
  [ "${VELKOR_WINE_SESSION:-}" = "$WINEPREFIX" ] || on_exit wine_end
  [ ! -f "$WINEPREFIX/system.reg" ] || return 0
  "$wine" wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1 ||
    { cat "$WINEPREFIX/wineboot.log" >&2; die "wineboot could not make the prefix $WINEPREFIX"; }
}

# The environment, the prefix and its persistent server. A script run by one that holds
# the session joins it rather than ending it.
wine_session() {  # wine_session PREFIX
  wine_environment "$1"
  [ "${VELKOR_WINE_SESSION:-}" = "$WINEPREFIX" ] || wine_server_start
  wine_prefix
  export VELKOR_WINE_SESSION=$WINEPREFIX
}

# One already running (status 2) may be a passing one left by a program that just
# ended: that one is waited out; one that stays is someone else's, used and left running.
wine_server_start() {
  local status=0
  "$wineserver" -p || status=$?
  if [ "$status" -eq 2 ]; then
    timeout 30 "$wineserver" -w 2>/dev/null || true
    status=0
    "$wineserver" -p || status=$?
    [ "$status" -ne 2 ] || return 0
  fi
  [ "$status" -eq 0 ] || die "the wineserver for $WINEPREFIX did not start (status $status)"
}

# Without a persistent server: waits until every program of the prefix has ended, and
# with them the server, which writes the registry to its files as it goes.
wine_programs_end() {  # wine_programs_end SECONDS
  timeout "$1" "$wineserver" -w
}

# Ends every program of the prefix and the server, and waits until the server is gone:
# only then may the prefix be deleted.
wine_end() {
  "$wineserver" -k 2>/dev/null || true
  timeout 60 "$wineserver" -w 2>/dev/null || true
}
