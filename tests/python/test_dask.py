"""Beyond one machine: the documented Dask example classifies 1e7 points on
a cluster of two worker processes exactly as one process does."""
import pathlib
import sys

import numpy as np
import pytest

import kellib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python" / "examples"))
import dask_parcels  # noqa: E402

distributed = pytest.importorskip("distributed")


def test_parcels_survive_the_trip_to_the_workers():
    parcels = [kellib.PreparedPolyLine(p) for p in dask_parcels.make_parcels(2)]
    import pickle
    back = pickle.loads(pickle.dumps(parcels))
    probe = np.array([[512050.0, 5432010.0], [512050.0, 5432095.0], [512100.0, 5432050.0]])
    assert np.array_equal(dask_parcels.parcel_of(probe, *back), dask_parcels.parcel_of(probe, *parcels))
    # inside, in the notch, and on the edge shared with parcel 2 (the later parcel wins)
    assert list(dask_parcels.parcel_of(probe, *parcels)) == [0, -1, 2]


def test_cluster_of_two_workers_classifies_like_one_process():
    parcels = dask_parcels.make_parcels()
    points = dask_parcels.survey_points(10_000_000)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        labels = dask_parcels.classify(client, points, parcels)
        assert len(client.scheduler_info()["workers"]) == 2
    local = dask_parcels.parcel_of(points.compute(), *[kellib.PreparedPolyLine(p) for p in parcels])
    assert labels.dtype == np.int32 and len(labels) == 10_000_000
    assert np.array_equal(labels, local)
    # the points fall inside, outside and in every parcel
    assert (labels == -1).any() and set(np.unique(labels)) == set(range(-1, 64))
