#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test under a virtual display,
# first in the Release build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (QV_SKIP_SANITIZERS=1 skips that second pass). Extra arguments go to the Release configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

run_tests() {
  # GL tests need an X display; llvmpipe renders in software, so no GPU is needed.
  xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)"
}

build_dir="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build_dir" "$root/scripts/build.sh" "$@"
run_tests "$build_dir"

if [ "${QV_SKIP_SANITIZERS:-0}" != 1 ]; then
  sanitize_dir="${build_dir}-sanitize"
  BUILD_DIR="$sanitize_dir" BUILD_TYPE=Debug "$root/scripts/build.sh" \
    -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF
  run_tests "$sanitize_dir"
fi
