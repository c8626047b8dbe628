#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every test under a virtual display,
# first in the Release build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (QV_SKIP_SANITIZERS=1 skips that second pass and the third), and finally the folder loader's tests,
# whose worker threads decode pictures, under ThreadSanitizer. Extra arguments go to the Release
# configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

# Every pass runs under Xvfb, so a test that cannot open graphics or its own X server fails here
# instead of skipping: a machine whose GL is broken must not pass with no rendering tested.
export QV_REQUIRE_GRAPHICS=1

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

  # Only the tests that run the decoding threads: the rest is single-threaded, and this keeps CI fast.
  tsan_dir="${build_dir}-tsan"
  tsan_tests=(core_decode_ahead_test core_folder_loader_test)
  cmake -S "$root" -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
  cmake --build "$tsan_dir" --parallel "$(nproc)" --target "${tsan_tests[@]}"
  TSAN_OPTIONS="halt_on_error=1" \
    xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --test-dir "$tsan_dir" --output-on-failure -R '^core/(decode_ahead|folder_loader)_test$'
fi
