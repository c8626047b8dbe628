#!/usr/bin/env bash
# Builds (if needed) and runs every benchmark program under a virtual display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
[ -d "$build_dir" ] || "$root/scripts/build.sh"
cmake --build "$build_dir"
for program in "$build_dir"/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  xvfb-run -a -s "-screen 0 1600x1200x24" "$program" "$@"
done
