#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all, or those named, then
# prints one table of every comparison: workload, size, kellib, peer, ratio
# (kellib / peer; below 1 kellib is faster), goal, and how fresh the data are.
# Each program's results are kept as JSON in build/bench/results/.
#   scripts/bench.sh                      all programs
#   scripts/bench.sh bench_array bench_io only these
#   BENCH_ARGS=--benchmark_filter=Sort scripts/bench.sh bench_array
#                                         extra arguments for every program
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench
results=build/bench/results
mkdir -p "$results"
ran=()
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "$name"; then
    echo "== $name"
    rm -f "$results/$name.json"
    "$b" --benchmark_counters_tabular=true --benchmark_out="$results/$name.json" \
      --benchmark_out_format=json ${BENCH_ARGS:-}
    ran+=("$results/$name.json")
  fi
done
[ ${#ran[@]} -gt 0 ] || exit 0

python3 - "${ran[@]}" <<'EOF'
import json, os, re, sys

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# Comparisons reported as two separate benchmarks of one program:
# (program, kellib benchmark, peer benchmark, workload, goal[, size, data]).
PAIRS = [
    ("bench_prepared", "BM_KellibPointInPoly", "BM_GeosPreparedContains",
     "prepared PointInPoly vs GEOS prepared contains (1e6 queries)", "-"),
    ("bench_prepared", "BM_KellibDistance", "BM_GeosPreparedDistance",
     "prepared Distance vs GEOSPreparedDistance (1e6 queries)", "<= 0.5"),
    ("bench_prepared", "BM_KellibBuild", "BM_GeosBuild",
     "prepared build vs GEOS prepare + first query", "<= 1.0"),
    ("bench_prepared", "BM_KellibArcPointInPoly", "BM_GeosPreparedContains",
     "prepared polyarc PointInPoly vs GEOS contains on chords", "<= 0.5"),
    ("bench_prepared", "BM_KellibArcDistance", "BM_GeosPreparedDistance",
     "prepared polyarc Distance vs GEOSPreparedDistance", "-"),
    ("bench_prepared", "BM_KellibArcBuild", "BM_GeosBuild",
     "prepared polyarc build vs GEOS prepare + first query", "<= 1.0"),
    ("bench_io", "BM_WktRead", "BM_GeosWktRead", "WKT read vs GEOS WKT reader", "-"),
    ("bench_io", "BM_GeoJsonRead", "BM_WktRead", "GeoJSON read vs kellib WKT read", "<= 1.5"),
    ("bench_io", "BM_GeoJsonWrite", "BM_WktWrite", "GeoJSON write vs kellib WKT write", "<= 1.5"),
    ("bench_arc", "BM_Split", "BM_CosSinLoop", "Arc Split vs plain cos/sin loop", "<= 1.5"),
    # The drawing's shape index (1e6 segments); the program's own closing
    # ratio lines go to the console only, so its times come from the JSON.
    ("bench_drawing", "BM_KellibBuild/iterations:3", "BM_BoostBuild/iterations:3",
     "drawing index bulk build vs Boost rtree packing", "<= 1.0", "1e6",
     "fresh shapes each repetition (made untimed)"),
    ("bench_drawing", "BM_KellibBuildChains/iterations:3", "BM_BoostBuild/iterations:3",
     "drawing index build as 1,000 chains vs Boost rtree packing", "-", "1e6",
     "fresh shapes each repetition (made untimed)"),
    ("bench_drawing", "BM_KellibWindow", "BM_BoostWindow",
     "drawing index window vs Boost rtree intersects", "<= 1.0", "1e6",
     "same 10,000 windows every repetition"),
    ("bench_drawing", "BM_KellibWindow", "BM_GeosWindow",
     "drawing index window vs GEOS STRtree query", "<= 0.5", "1e6",
     "same 10,000 windows every repetition"),
    ("bench_drawing", "BM_KellibNearest10", "BM_BoostNearest10",
     "drawing index 10-nearest vs Boost rtree nearest", "<= 1.0", "1e6",
     "same 10,000 points every repetition"),
    ("bench_drawing", "BM_KellibNearest1", "BM_GeosNearest1",
     "drawing index nearest vs GEOS STRtree nearest", "-", "1e6",
     "same 10,000 points every repetition"),
    ("bench_drawing", "BM_KellibUpdate", "BM_KellibBuild/iterations:3",
     "drawing index update of one chain vs its rebuild", "<= 0.01", "1e6",
     "a different vertex moved each iteration"),
]
# Goals of comparisons that report a bare `ratio` counter, by name prefix.
GOALS = {
    "bench_polyline/BM_Ratio_PointInPoly": "<= 1.2",
    "bench_polyline_ops/BM_Ratio_Crossings": "<= 1.0",
    "bench_polyline_ops/BM_Ratio_Simplify": "none: equal tolerance (see Douglas-Peucker row)",
}

rows = []
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    program = os.path.basename(path)[:-5]
    with open(path) as f:
        data = json.load(f)
    runs = [r for r in data.get("benchmarks", [])
            if r.get("run_type", "iteration") == "iteration" and not r.get("error_occurred")]
    times = {r["name"]: r["real_time"] * UNIT.get(r.get("time_unit", "ns"), 1e-9) for r in runs}
    for r in runs:
        label = r.get("label", "")
        if label.startswith("row|"):
            _, workload, size, goal, fresh = (label.split("|") + [""] * 5)[:5]
            rows.append((workload, size, r["kellib_us"] * 1e-6, r["peer_us"] * 1e-6,
                         r["ratio"], goal, fresh))
        elif "ratio" in r and not program.startswith("bench_prepared"):
            name = r["name"]
            goal = next((g for k, g in GOALS.items() if f"{program}/{name}".startswith(k)), "-")
            k = r.get("kellib_ms")
            p = r.get("baseline_ms")
            rows.append((f"{program} {name}", "-", k * 1e-3 if k else None,
                         p * 1e-3 if p else None, r["ratio"], goal, "see program legend"))
        # Ratios named kellib/<peer>, with times per operation <name>_ns.
        for key, value in r.items():
            m = re.fullmatch(r"kellib/(\w+)", key)
            if not m or label.startswith("row|"):
                continue
            peer_ns = next((v for k2, v in r.items()
                            if k2.startswith(m.group(1) + "_") and k2.endswith("_ns")), None)
            k_ns = r.get("kellib_ns")
            rows.append((f"{program} {r['name']} vs {m.group(1)}", "-",
                         k_ns * 1e-9 if k_ns else None, peer_ns * 1e-9 if peer_ns else None,
                         value, "-", "see program legend"))
    if program == "bench_prepared":
        # Heap bytes the prepared forms hold after a query of each kind.
        bpv = {r["name"]: r.get("bytes_per_vertex") for r in runs}
        for mine, what in (("BM_KellibBuild", "polyline"), ("BM_KellibArcBuild", "polyarc")):
            k, g = bpv.get(mine), bpv.get("BM_GeosBuild")
            if k and g:
                rows.append((f"prepared {what} heap bytes per vertex vs GEOS", "1e5",
                             f"{k:.1f} B", f"{g:.1f} B", k / g, "<= 1.0", "see program legend"))
    for prog, mine, peer, workload, goal, *where in PAIRS:
        size, fresh = (where + ["-", "see program legend"][len(where):])[:2]
        if prog == program and mine in times and peer in times and times[peer] > 0:
            rows.append((workload, size, times[mine], times[peer], times[mine] / times[peer],
                         goal, fresh))

def fmt_time(s):
    if s is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if s >= scale:
            return f"{s / scale:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"

head = ("workload", "size", "kellib", "peer", "ratio", "goal", "data")
def fmt(v):
    return v if isinstance(v, str) else fmt_time(v)

def fmt_ratio(r):
    # Two decimals, or two digits for ratios far below one (update vs rebuild).
    return "-" if r is None else (f"{r:.2f}" if r >= 0.01 else f"{r:.2g}")

table = [head] + [(w, s, fmt(k), fmt(p), fmt_ratio(r), g, d)
                  for w, s, k, p, r, g, d in rows]
widths = [max(len(str(row[i])) for row in table) for i in range(len(head))]
print()
print("== comparisons (ratio = kellib time / peer time; below 1 kellib is faster)")
for i, row in enumerate(table):
    print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    if i == 0:
        print("  ".join("-" * w for w in widths))
EOF
