# Sourced first by every script: its name for messages, what it set up undone on exit
# (the last first), what to show when it fails, and waits that end and say what they
# waited for. Bash, with `set -euo pipefail` already in force.
script_name=$(basename "$0" .sh)
exit_steps=()
failure_steps=()

on_exit() {  # on_exit COMMAND ARGUMENT...: run on exit, whatever the status
  exit_steps+=("$(printf '%q ' "$@")")
}

on_failure() {  # on_failure COMMAND ARGUMENT...: run on exit after a failure, before on_exit's
  failure_steps+=("$(printf '%q ' "$@")")
}

run_exit_steps() {
  local status=$? i
  set +e
  if [ "$status" -ne 0 ]; then
    for i in "${!failure_steps[@]}"; do eval "${failure_steps[i]}" >&2; done
  fi
  for ((i = ${#exit_steps[@]} - 1; i >= 0; i--)); do eval "${exit_steps[i]}"; done
  return "$status"
}
trap run_exit_steps EXIT

die() {  # die MESSAGE
  echo "$script_name: $*" >&2
  exit 1
}

# Ends a background process of ours and waits for it, so that nothing it holds (a
# display, a port, a folder) outlives the script.
stop_process() {  # stop_process PID
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts a program of the script in the background, ended on exit; its pid in
# $background_pid. The caller redirects its output.
in_background() {  # in_background COMMAND...
  "$@" &
  background_pid=$!
  on_exit stop_process "$background_pid"
}

# Polls a command every 0.2 s until it succeeds or the deadline passes; on a timeout
# says what it waited for and returns 1.
await() {  # await SECONDS WHAT COMMAND...
  local seconds=$1 what=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$script_name: $what did not happen within $seconds s" >&2
      return 1
    fi
    sleep 0.2
  done
}
