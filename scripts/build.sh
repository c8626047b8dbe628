#!/usr/bin/env bash
# Configures and builds Quillvane with CMake and Ninja into build/ (Release unless BUILD_TYPE says otherwise).
# Extra arguments go to CMake's configure step, e.g. scripts/build.sh -DQV_SANITIZE=ON.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
