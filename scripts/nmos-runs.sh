# Sourced by the scripts that run AMWA's testing tool against velkor-node in network
# namespaces of their own, several runs at once, after scripts/lib/base.sh and
# scripts/lib/netns.sh: the scratch folder, the namespaces and nodes cleaned away on
# exit, and the runs started and gathered; and the tool's packages, which test-nmos.sh
# needs too.
#
# After `nmos_runs_begin NAME`: $work is the scratch folder; a run NAME writes its
# summary to $work/NAME.out, and its node's log is expected in $work/NAME.log.

# The tool's Debian packages, as its runner lists them, installed here: its runner
# installs what it lacks, but inside the namespaces apt reaches no archive.
nmos_tool_packages() {  # nmos_tool_packages TOOL-FOLDER
  local packages
  packages=$(sed -n '/^for p in /,/; do$/p' "$1/run-suite.sh" | tr -d '\\' | sed 's/^for p in//; s/; do$//')
  [ -n "$packages" ] || die "no package list found in $1/run-suite.sh"
  # shellcheck disable=SC2086
  scripts/install-deps.sh $packages
}

nmos_runs_begin() {  # nmos_runs_begin SCRIPT-NAME
  nmos_script=$1
  work=$(mktemp -d "/var/tmp/velkor-$1.XXXX")
  on_exit rm -rf "$work"
  run_names=()
  run_pids=()
}

# Runs a command in the background as run NAME. The tool installs what it lacks with apt,
# which takes one caller at a time: this returns once the run's copy of the tool (in
# TOOL-WORK) is configured, or the run has ended.
nmos_start_run() {  # nmos_start_run NAME TOOL-WORK COMMAND...
  local name=$1 tool_work=$2
  shift 2
  "$@" >"$work/$name.out" 2>&1 &
  run_names+=("$name")
  run_pids+=($!)
  await 900 "the $name run's tool being configured" nmos_tool_ready "$tool_work" $!
}

nmos_tool_ready() {  # nmos_tool_ready TOOL-WORK RUN-PID: configured, or the run is over
  [ -f "$1/tool/nmostesting/UserConfig.py" ] || ! kill -0 "$2" 2>/dev/null
}

# Waits for every run and prints its summary, and the node's log after a run that did not
# pass. Returns 1 if any did not.
nmos_finish_runs() {
  local i name passed status=0
  for i in "${!run_names[@]}"; do
    name=${run_names[$i]}
    passed=yes
    wait "${run_pids[$i]}" || passed=no
    cat "$work/$name.out"
    if [ $passed = no ]; then
      status=1
      echo "$nmos_script: the $name run did not pass; the node's log:"
      tail -40 "$work/$name.log"
    fi
  done
  return $status
}
