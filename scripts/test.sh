#!/usr/bin/env bash
# Builds and runs the whole test suite (default preset; "asan" as the first
# argument runs it under AddressSanitizer and UndefinedBehaviorSanitizer,
# "clang" with Debian's clang 16 as a shared library, "fuzz" runs every fuzz
# target for a minute, see fuzz/run.sh): the GoogleTest suite through ctest,
# then the Python module's pytest suite.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/deps.sh "$preset"
if [ "$preset" = fuzz ]; then exec fuzz/run.sh; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

# The Python suite runs against the module this preset built, with the
# interpreter it was built for (python/CMakeLists.txt records both).
env_file="build/$preset/python/pytest.env"
if [ ! -f "$env_file" ]; then
  echo "test.sh: the Python module was not configured (Python 3 headers or pybind11 missing)" >&2
  exit 1
fi
py="$(sed -n 's/^KELLIB_PYTHON=//p' "$env_file")"
module_dir="$(sed -n 's/^KELLIB_PYTHONPATH=//p' "$env_file")"
runner=(env "PYTHONPATH=$module_dir${PYTHONPATH:+:$PYTHONPATH}")
if [ "$preset" = asan ]; then
  # The interpreter is not instrumented: load the sanitizer runtimes first.
  # It keeps objects alive until exit on purpose, so leaks are not reported.
  runner+=("LD_PRELOAD=$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)"
           "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
           "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
fi
# pytest exits with 5 when it collected no tests; that fails here like any
# other non-zero status (set -e), so a missing suite cannot pass silently.
"${runner[@]}" "$py" -m pytest -q -p no:cacheprovider tests/python
