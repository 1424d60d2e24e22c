#!/usr/bin/env bash
# Builds the Python module (bench preset, Release) and runs its speed
# figures against Shapely and the native loops, in one run:
# bench/python_speed.py [--points N] [--vertices N] [--repeat N].
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j 6 --target kellib_python kellib_speed_baseline
env_file=build/bench/python/pytest.env
py="$(sed -n 's/^KELLIB_PYTHON=//p' "$env_file")"
module_dir="$(sed -n 's/^KELLIB_PYTHONPATH=//p' "$env_file")"
PYTHONPATH="$module_dir" "$py" bench/python_speed.py "$@"
