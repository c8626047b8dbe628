#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test under a virtual display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$@"
build_dir="${BUILD_DIR:-$root/build}"
# GL tests need an X display; llvmpipe renders in software, so no GPU is needed.
xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
