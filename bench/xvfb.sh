# Sourced by the benchmark scripts that need an X display: start_xvfb starts an Xvfb of its own
# on the first free display number from 201, exports DISPLAY and sets xvfb_pid (to kill after).
start_xvfb() {
  xvfb_pid=
  for n in $(seq 201 300); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  echo "Xvfb did not start" >&2
  return 1
}
