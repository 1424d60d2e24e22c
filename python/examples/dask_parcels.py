"""Which cadastral parcel holds each survey point, for point clouds larger
than one machine: Dask spreads the blocks of points over workers, each
worker gets the prepared parcels once, and kellib classifies a block in
native code.

    python3 python/examples/dask_parcels.py [--points 2e7] [--workers 1 2 3 4]

prints the time of the classification on a local cluster of 1, 2, 3 and 4
worker processes (one thread each) and checks every answer against the
single-process call. On a real cluster, give distributed.Client the
scheduler's address instead of a LocalCluster; nothing else changes.
"""
from __future__ import annotations

import argparse
import time

import dask.array as da
import numpy as np

import kellib

# Survey grid: eastings near 5e5, northings near 5.4e6 (metres).
ORIGIN = (512000.0, 5432000.0)


def make_parcels(per_side: int = 8, size: float = 100.0) -> list[kellib.PolyLine]:
    """A per_side x per_side block of square parcels, each with a notch so
    that no parcel is just its bounding box."""
    x0, y0 = ORIGIN
    parcels = []
    for i in range(per_side):
        for j in range(per_side):
            x, y = x0 + i * size, y0 + j * size
            parcels.append(kellib.PolyLine([
                (x, y), (x + size, y), (x + size, y + size), (x + size / 2, y + size * 0.6),
                (x, y + size), (x, y)]))
    return parcels


def parcel_of(points: np.ndarray, *parcels: kellib.PreparedPolyLine) -> np.ndarray:
    """The index of the parcel that holds each point (boundary included), or
    -1. Each parcel first narrows the points to its bounds (NumPy), then
    classifies those in native code (on one thread: Dask runs the blocks in
    parallel)."""
    out = np.full(len(points), -1, dtype=np.int32)
    x, y = points[:, 0], points[:, 1]
    for index, parcel in enumerate(parcels):
        minx, miny, maxx, maxy = parcel.chain.bounds
        near = np.flatnonzero((x >= minx) & (x <= maxx) & (y >= miny) & (y <= maxy))
        if near.size == 0:
            continue
        codes = parcel.contains(points[near], on_boundary=True, threads=1)
        out[near[codes != kellib.PointContainment.Outside]] = index
    return out


def survey_points(count: int, chunk: int = 1_000_000, seed: int = 2027) -> da.Array:
    """count points over the parcels and around them, as a chunked array
    whose blocks are made where they are needed (never on the client)."""
    extent = 8 * 100.0
    rng = da.random.RandomState(seed)
    x = rng.uniform(ORIGIN[0] - 20, ORIGIN[0] + extent + 20, size=count, chunks=chunk)
    y = rng.uniform(ORIGIN[1] - 20, ORIGIN[1] + extent + 20, size=count, chunks=chunk)
    return da.stack([x, y], axis=1).rechunk((chunk, 2))


def classify(client, points: da.Array, parcels: list[kellib.PolyLine]) -> np.ndarray:
    """parcel_of over every block of points, on the client's workers. The
    prepared parcels are pickled once and sent to every worker ahead
    (client.scatter); each block's task refers to them."""
    prepared = [kellib.PreparedPolyLine(p) for p in parcels]
    shipped = client.scatter(prepared, broadcast=True)
    labels = points.map_blocks(parcel_of, *shipped, dtype=np.int32, drop_axis=1)
    return labels.compute()


def main() -> None:
    from distributed import Client, LocalCluster

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=float, default=2e7)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 3, 4])
    args = parser.parse_args()
    count = int(args.points)
    parcels = make_parcels()
    points = survey_points(count)
    start = time.perf_counter()
    local = parcel_of(points.compute(), *[kellib.PreparedPolyLine(p) for p in parcels])
    print(f"single process, points made and classified: {time.perf_counter() - start:.2f} s")
    base = None
    print("| workers | seconds | speed-up |")
    print("|---:|---:|---:|")
    for n in args.workers:
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            classify(client, survey_points(count // 10), parcels)  # warm the workers
            start = time.perf_counter()
            labels = classify(client, points, parcels)
            seconds = time.perf_counter() - start
        assert np.array_equal(labels, local)
        base = base or seconds
        print(f"| {n} | {seconds:.2f} | {base / seconds:.2f} |")


if __name__ == "__main__":
    main()
