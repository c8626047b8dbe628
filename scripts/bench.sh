#!/usr/bin/env bash
# Builds (if needed) and runs every benchmark program under a virtual display.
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
for program in "$build_dir"/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  xvfb-run -a -s "-screen 0 1600x1200x24" "$program" "$@"
done
