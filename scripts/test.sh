#!/usr/bin/env bash
# Builds and runs the whole test suite (default preset; "asan" as the first
# argument runs it under AddressSanitizer and UndefinedBehaviorSanitizer,
# "clang" with Debian's clang 16 as a shared library, "fuzz" runs every fuzz
# target for a minute, see fuzz/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/deps.sh "$preset"
if [ "$preset" = fuzz ]; then exec fuzz/run.sh; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
