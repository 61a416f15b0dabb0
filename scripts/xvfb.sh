# A private virtual display for drawing without a screen; sourced by the scripts that draw.
# quorvel_start_xvfb starts Xvfb on the first free display number, exports DISPLAY and stops it
# when the calling shell exits.
quorvel_start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    QUORVEL_XVFB_PID=$!
    trap 'kill "$QUORVEL_XVFB_PID" 2>/dev/null || true' EXIT
    local i
    for i in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$QUORVEL_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$QUORVEL_XVFB_PID" 2>/dev/null || true
  done
  echo "Could not start a virtual display (Xvfb)" >&2
  return 1
}
