# Sourced by the scripts that check many things and report each failure, then a summary:
# each check says what it expected and what it found.
checks_passed=0
checks_failed=0
check_log=$(mktemp)
on_exit rm -f "$check_log"

pass() {
  checks_passed=$((checks_passed + 1))
}

fail() {  # fail DESCRIPTION DETAIL...
  checks_failed=$((checks_failed + 1))
  echo "FAILED: $1"
  shift
  printf '  %s\n' "$@"
}

# Passes when the command succeeds; else shows what it printed.
check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@" >"$check_log" 2>&1; then pass; else
    local lines
    mapfile -t lines <"$check_log"
    fail "$description" "${lines[@]}"
  fi
}

expect() {  # expect DESCRIPTION EXPECTED FOUND
  if [ "$2" = "$3" ]; then pass; else fail "$1" "expected: $2" "found:    $3"; fi
}

expect_same() {  # expect_same DESCRIPTION EXPECTED-FILE FOUND-FILE: a diff shows both
  check "$1" diff -u --label expected --label found "$2" "$3"
}

# Prints the summary; fails when any check failed.
checks_summary() {  # checks_summary [MORE...]
  echo "$checks_passed passed, $checks_failed failed${1:+, $*}"
  [ "$checks_failed" -eq 0 ]
}
