#!/usr/bin/env bash
# Installs the build tools and libraries kellib needs, when any is missing.
# Usage: scripts/deps.sh [bench|clang|fuzz]   ("bench" adds Google Benchmark,
# Boost and GEOS, "clang" and "fuzz" Debian's clang 16 with its sanitizer and libFuzzer
# runtimes)
set -euo pipefail
need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
have_cmd g++ || need+=(g++)
have_cmd cmake || need+=(cmake)
have_cmd ninja || need+=(ninja-build)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
# The Python module and its test suite (scripts/test.sh runs it).
for p in pybind11-dev python3-dev python3-numpy python3-pytest python3-shapely python3-mypy \
         python3-dask python3-distributed; do
  have_pkg "$p" || need+=("$p")
done
# The clang build and the libFuzzer targets (scripts/test.sh clang / fuzz).
if [ "${1:-}" = clang ] || [ "${1:-}" = fuzz ]; then
  have_cmd clang++-16 || need+=(clang-16)
  have_pkg libclang-rt-16-dev || need+=(libclang-rt-16-dev)
fi
# The format module and its tests (kellib/io, tools/kellib).
for p in libpugixml-dev nlohmann-json3-dev libgeos-dev zlib1g-dev librsvg2-bin python3-ezdxf gdal-bin \
         libproj-dev; do
  have_pkg "$p" || need+=("$p")
done
if [ "${1:-}" = bench ]; then
  have_pkg libbenchmark-dev || need+=(libbenchmark-dev)
  have_pkg libboost-dev || need+=(libboost-dev)
  have_pkg libgeos-dev || need+=(libgeos-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
