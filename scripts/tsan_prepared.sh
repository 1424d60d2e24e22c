#!/usr/bin/env bash
# Builds the library and the concurrent query tests (prepared chains, the
# shape index) with ThreadSanitizer (its own small build tree) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/tsan
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DKELLIB_BUILD_TESTS=ON -DKELLIB_BUILD_EXAMPLES=OFF -DKELLIB_TEST_INSTALL=OFF >/dev/null
cmake --build "$dir" -j4 --target GeomStructs_PreparedThreads_test drawing_ShapeIndexThreads_test
TSAN_OPTIONS="halt_on_error=1" "$dir/tests/GeomStructs_PreparedThreads_test"
TSAN_OPTIONS="halt_on_error=1" "$dir/tests/drawing_ShapeIndexThreads_test"
