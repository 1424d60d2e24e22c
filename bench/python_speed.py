"""Speed of the Python module against its baselines, measured in one run.

    scripts/bench_python.sh      (builds the bench preset, then runs this)

Figures (best of --repeat runs each, ratios of those bests):
  * contains over 1,000,000 points on a 1,000-vertex outline, against the
    plain C++ loop over PointInPoly (same points, same process) and against
    Shapely's prepared contains (shapely.vectorized.contains, which prepares
    the polygon; plus, for scale, a sample of the per-point prepared loop);
  * distance of 1,000,000 points to the same outline, against Shapely's
    per-point distance (Shapely 1.8 has no vectorised distance; timed on a
    sample of 20,000 points and scaled);
  * interpolate of 1,000,000 stations along a 1,000-vertex chain, against
    Shapely's line_interpolate_point loop (LineString.interpolate per
    station, sampled as above) and against the plain C++ loop over
    InterpolateDist (which walks the chain for each station);
  * building a 1,000,000-vertex polyline from an (n, 3) float64 array,
    against a NumPy copy of the array and a memcpy of the same bytes into
    fresh storage.
The contains figures are given for the default (threads=None, one per
hardware thread) and for threads=1 (the binding overhead alone).
"""
import argparse
import math
import os
import sys
import time

import numpy as np

import _kellib_speed_baseline as baseline
import kellib

GRID = np.array([512345.678, 5432109.876])


def best(fn, repeat):
    times = []
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - start)
    return min(times), result


def outline(rng, n):
    ang = np.sort(rng.uniform(0.0, 2.0 * math.pi, n - 1))
    r = 100.0 * (0.6 + 0.4 * rng.uniform(size=n - 1))
    xy = np.c_[r * np.cos(ang), r * np.sin(ang)] + GRID
    return np.vstack([xy, xy[:1]])  # n vertices, closed


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--points", type=int, default=1_000_000)
    ap.add_argument("--vertices", type=int, default=1_000)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    rng = np.random.default_rng(14)

    xy = outline(rng, args.vertices)
    pl = kellib.PolyLine(xy)
    pts = rng.uniform(-110.0, 110.0, (args.points, 2)) + GRID
    print(f"contains: {args.points} points, {len(pl)}-vertex outline, "
          f"{os.cpu_count()} hardware threads")

    cpp_times = []
    for _ in range(args.repeat):
        seconds, cpp_codes = baseline.contains_loop(xy, pts)
        cpp_times.append(seconds)
    t_cpp = min(cpp_times)
    t_py, codes = best(lambda: pl.contains(pts), args.repeat)
    t_py1, codes1 = best(lambda: pl.contains(pts, threads=1), args.repeat)
    assert (codes == cpp_codes).all() and (codes1 == cpp_codes).all()

    try:
        import shapely
        import shapely.geometry as sg
        import shapely.vectorized as sv
        from shapely.prepared import prep
    except ImportError:
        shapely = None
    print(f"  C++ loop over PointInPoly      {t_cpp:8.4f} s")
    print(f"  kellib contains (threads=None) {t_py:8.4f} s   {t_py / t_cpp:5.2f}x the C++ loop")
    print(f"  kellib contains (threads=1)    {t_py1:8.4f} s   {t_py1 / t_cpp:5.2f}x the C++ loop")
    if shapely is not None:
        poly = sg.Polygon(xy)
        t_sh, inside = best(lambda: sv.contains(poly, pts[:, 0], pts[:, 1]), args.repeat)
        agree = np.mean((codes == 1) == inside)
        sample = pts[:20000]
        prepared = prep(poly)
        t_loop, _ = best(lambda: [prepared.contains(sg.Point(x, y)) for x, y in sample], 1)
        t_loop *= len(pts) / len(sample)
        print(f"  Shapely {shapely.__version__} vectorized contains {t_sh:8.4f} s   kellib/Shapely "
              f"{t_py / t_sh:5.2f}x (threads=1: {t_py1 / t_sh:5.2f}x); answers agree on "
              f"{agree:.6f}")
        print(f"  Shapely prepared contains, per-point loop (from 20,000) {t_loop:8.2f} s   "
              f"kellib/Shapely {t_py / t_loop:6.3f}x (threads=1: {t_py1 / t_loop:6.3f}x)")

        t_d, dist = best(lambda: pl.distance(pts), args.repeat)
        t_d1, dist1 = best(lambda: pl.distance(pts, threads=1), args.repeat)
        ring = poly.exterior
        sample = pts[:20000]
        t_dsh, dsh = best(lambda: [ring.distance(sg.Point(x, y)) for x, y in sample], 1)
        t_dsh *= len(pts) / len(sample)
        err = np.max(np.abs(dist[:20000] - np.array(dsh)))
        print(f"distance: {args.points} points to the outline")
        print(f"  kellib distance (threads=None) {t_d:8.4f} s   kellib/Shapely {t_d / t_dsh:6.3f}x")
        print(f"  kellib distance (threads=1)    {t_d1:8.4f} s   kellib/Shapely {t_d1 / t_dsh:6.3f}x")
        print(f"  Shapely per-point distance (from 20,000) {t_dsh:8.2f} s   largest difference "
              f"{err:.3g}")

        chain_xyz = np.c_[outline(rng, args.vertices)[:-1], rng.uniform(90, 110, args.vertices - 1)]
        chain = kellib.PolyLine(chain_xyz)
        stations = rng.uniform(0.0, chain.geom_length(), args.points)
        t_i, at = best(lambda: chain.interpolate(stations), args.repeat)
        t_i1, at1 = best(lambda: chain.interpolate(stations, threads=1), args.repeat)
        t_native, native = baseline.interpolate_loop(chain_xyz, stations)
        assert np.array_equal(at, native) and np.array_equal(at1, native)
        line3d = sg.LineString(chain_xyz)
        sample = stations[:20000]
        t_ish, ish = best(lambda: [line3d.interpolate(s) for s in sample], 1)
        t_ish *= len(stations) / len(sample)
        print(f"interpolate: {args.points} stations along a {len(chain)}-vertex chain (3-D lengths)")
        print(f"  C++ loop over InterpolateDist  {t_native:8.4f} s")
        print(f"  kellib interpolate (threads=None) {t_i:8.4f} s   {t_i / t_native:6.3f}x the C++ loop, "
              f"kellib/Shapely {t_i / t_ish:6.3f}x")
        print(f"  kellib interpolate (threads=1)    {t_i1:8.4f} s   {t_i1 / t_native:6.3f}x the C++ loop, "
              f"kellib/Shapely {t_i1 / t_ish:6.3f}x")
        print(f"  Shapely line_interpolate_point loop (from 20,000) {t_ish:8.2f} s")

    n = args.points
    data = rng.uniform(-1e3, 1e3, (n, 3)) + np.r_[GRID, 0.0]
    t_build, built = best(lambda: kellib.PolyLine(data), args.repeat)
    assert len(built) == n
    t_copy = min(baseline.memcpy_fresh(data) for _ in range(args.repeat))
    t_npcopy, _ = best(lambda: data.copy(), args.repeat)
    print(f"build: {n}-vertex polyline from an (n, 3) float64 array ({data.nbytes / 1e6:.0f} MB)")
    print(f"  memcpy into fresh storage      {t_copy:8.4f} s")
    print(f"  numpy copy (for scale)         {t_npcopy:8.4f} s")
    print(f"  kellib.PolyLine(array)         {t_build:8.4f} s   {t_build / t_copy:5.2f}x the memcpy, "
          f"{t_build / t_npcopy:5.2f}x the NumPy copy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
