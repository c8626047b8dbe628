#!/usr/bin/env bash
# Builds (if needed) and runs every benchmark program under a virtual display, with the machine's load
# average printed beside each run: on a shared machine a figure means little without it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
# The picture load benchmark reads the photographs of Debian's mate-backgrounds package.
if ! dpkg-query -W -f='${Status}' mate-backgrounds 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends mate-backgrounds ||
    echo "bench: mate-backgrounds is missing; the picture load benchmark has nothing to load"
fi
[ -d "$build_dir" ] || "$root/scripts/build.sh"
cmake --build "$build_dir"

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

run() {  # program [arguments...]
  echo "-- load average before: $(load_average)"
  xvfb-run -a -s "-screen 0 1600x1200x24" "$@"
  echo "-- load average after: $(load_average)"
}

for program in "$build_dir"/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  if [ "$(basename "$program")" = folder_load_bench ] && [ $# -eq 0 ]; then
    # Its memory figures are fair only with each benchmark in a process of its own: freed memory and
    # the workers' malloc arenas stay with a process and would skew the runs after the first.
    for name in $("$program" --benchmark_list_tests | sed 's|/iterations.*||' | sort -u); do
      run "$program" --benchmark_filter="^${name}/"
    done
  else
    run "$program" "$@"
  fi
done
