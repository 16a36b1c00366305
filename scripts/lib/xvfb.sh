# Sourced by the scripts that show windows: a virtual X display of their own. Xvfb
# chooses a free display number itself and writes it (-displayfd): two runs side by side
# never race for one, and nothing listens on TCP.
start_xvfb() {  # start_xvfb WxHxDEPTH [XVFB-OPTION...]: exports DISPLAY
  local folder
  folder=$(mktemp -d)
  on_exit rm -rf "$folder"
  in_background Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp "${@:2}" 3>"$folder/display" 2>"$folder/xvfb.log"
  if ! await 30 "Xvfb choosing a display" grep -q '^[0-9]\+$' "$folder/display"; then
    cat "$folder/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(cat "$folder/display")"
  export DISPLAY
}
