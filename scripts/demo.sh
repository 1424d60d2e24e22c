#!/usr/bin/env bash
# Builds and runs the demo program in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kellib_demo
./build/default/examples/kellib_demo
