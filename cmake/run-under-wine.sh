#!/usr/bin/env bash
# Runs a test suite built for Windows under wine: wine's loader (the first argument)
# with the suite and its arguments. A run that ends in under a second having written
# nothing at all is no suite of ours having run (every suite prints as it starts): it is
# made once more, and says so with the status the first run ended with, so that a fault
# of ours still fails. Only for suites: a program that may rightly print nothing is run
# by wine directly.
set -uo pipefail
loader=$1
shift
# Both streams as one, as ctest reads them, kept to see whether anything came.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  started=$EPOCHREALTIME
  "$loader" "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  elapsed=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  if [ "$attempt" -eq 2 ] || [ -s "$out" ] || awk -v t="$elapsed" 'BEGIN { exit !(t >= 1) }'; then
    exit "$status"
  fi
  note="run-under-wine: $(basename "$1") ended after $elapsed s with status $status and no output; running it once more"
  echo "$note" >&2
  # ctest shows a passing test's output to no one: the caller may ask for the note too.
  [ -z "${VELKOR_WINE_RETRY_LOG:-}" ] || echo "$note" >>"$VELKOR_WINE_RETRY_LOG"
done
