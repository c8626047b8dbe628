#!/usr/bin/env bash
# Runs the Kiosk show: installs what is missing, builds qvkiosk, lays out a demo folder and starts the
# show there until Esc. With no display it runs under a virtual one (Xvfb) and saves a screenshot
# every few seconds instead, for the given number of seconds (Ctrl+C ends the show sooner, as Esc does).
# Environment: QV_DEMO_DIR (default demo/ in the repository), QV_SHOT_SECONDS (5),
# QV_DEMO_SECONDS (120, only without a display).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="${QV_DEMO_DIR:-$root/demo}"
build_dir="${BUILD_DIR:-$root/build}"
shot_seconds="${QV_SHOT_SECONDS:-5}"
run_seconds="${QV_DEMO_SECONDS:-120}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build_dir" --target qvkiosk --parallel "$(nproc)"
"$root/scripts/make-demo-folder.sh" "$demo" "$build_dir/kiosk"

if [ -n "${DISPLAY:-}" ]; then
  echo "run-demo: starting $demo/qvkiosk (Esc ends the show)"
  exec "$demo/qvkiosk"
fi

shots="$demo/Screenshots/$(date +%Y-%m-%d_%H-%M-%S)"
mkdir -p "$shots"
stop="$shots/.stop"
echo "run-demo: no display; running under Xvfb for ${run_seconds} s"
echo "run-demo: a screenshot every ${shot_seconds} s goes to $shots"

# Runs inside the virtual display: the show in the background, a screenshot every few seconds, then
# Esc through the X server so that the program ends as it would for a person. The stop file ends the
# run early the same way.
inside_xvfb() {
  local demo="$1" shots="$2" shot_seconds="$3" run_seconds="$4" stop="$5"
  "$demo/qvkiosk" &
  local kiosk=$!
  trap 'kill "$kiosk" 2>/dev/null || true' EXIT
  local started=$SECONDS shot=0 next=$((SECONDS + shot_seconds))
  while kill -0 "$kiosk" 2>/dev/null && [ $((SECONDS - started)) -lt "$run_seconds" ] && [ ! -e "$stop" ]; do
    sleep 0.2
    if [ "$SECONDS" -ge "$next" ]; then
      next=$((next + shot_seconds))
      shot=$((shot + 1))
      import -silent -window root "$(printf '%s/shot-%04d.png' "$shots" "$shot")" 2>/dev/null || true
    fi
  done
  local window
  window="$(xdotool search --name '^QV Kiosk$' 2>/dev/null | head -1 || true)"
  if [ -n "$window" ]; then
    xdotool windowfocus "$window" key Escape 2>/dev/null || true
  fi
  for _ in $(seq 1 50); do
    kill -0 "$kiosk" 2>/dev/null || break
    sleep 0.2
  done
  kill "$kiosk" 2>/dev/null || true
  wait "$kiosk" 2>/dev/null || true
}
# Ctrl+C reaches every process of the terminal's group; the X server would die first and take the show
# down with a broken connection and a cut log. So the server runs in a session of its own, and the
# interrupt only asks the show to end as Esc does, after which the server goes.
trap 'touch "$stop"' INT TERM
# xvfb-run starts its command through sh, which drops exported functions: the function goes along as text.
setsid --wait xvfb-run -a -s "-screen 0 1280x720x24" bash -c "$(declare -f inside_xvfb)"'; inside_xvfb "$@"' _ \
  "$demo" "$shots" "$shot_seconds" "$run_seconds" "$stop" &
runner=$!
# A trapped signal interrupts wait; wait again until the run has really ended.
until wait "$runner"; do
  kill -0 "$runner" 2>/dev/null || break
done
trap - INT TERM
rm -f "$stop"
echo "run-demo: $(find "$shots" -name '*.png' | wc -l) screenshots in $shots; the log is in $demo/Logs"
