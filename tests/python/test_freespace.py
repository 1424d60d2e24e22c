"""FreeSpace and HeightFreeSpace: the map's writes read back in order, the
Python protocols and the refusal of bad writes."""
import copy
import math
import pickle

import pytest

from kellib import FreeSpace, FreeSpaceSlice, HeightFreeSpace, HeightSlice


def written(cls, *writes):
    m = cls()
    for w in writes:
        m.specify_slice(*w)
    return m


def triples(m):
    return [tuple(s) for s in m]


@pytest.mark.parametrize("writes, expected", [
    ([("a", 1000, 1000)], [("f", 0, 1000), ("a", 1000, 1000), ("f", 2000, 8000)]),
    ([("a", 1000, 1000), ("f", 1000, 1000)], [("f", 0, 10000)]),
    ([("a", 1000, 1000), ("a", 500, 100)],
     [("f", 0, 500), ("a", 500, 100), ("f", 600, 400), ("a", 1000, 1000), ("f", 2000, 8000)]),
    ([("a", 1000, 2000), ("a", 500, 4000)], [("f", 0, 500), ("a", 500, 4000), ("f", 4500, 5500)]),
    ([("a", 500, 0)], [("f", 0, 500), ("a", 500, 0), ("f", 500, 9500)]),
    ([("f", 20000, 5)], [("f", 0, 10000), ("f", 20000, 5)]),
])
def test_integer_map(writes, expected):
    m = written(FreeSpace, ("f", 0, 10000), *writes)
    assert triples(m) == expected
    assert len(m) == len(expected) and m[-1] == FreeSpaceSlice(*expected[-1])


def test_height_map():
    m = written(HeightFreeSpace, ("L2", 0, 8.6), ("M0", 8.6, 63.6), ("S1", 9, 10), ("S1", 10, 11))
    got = triples(m)
    assert [t[0] for t in got] == ["L2", "M0", "S1", "M0"]
    assert [t[1] for t in got] == pytest.approx([0, 8.6, 9, 21])
    assert [t[2] for t in got] == pytest.approx([8.6, 0.4, 12, 51.2])
    assert isinstance(m[0], HeightSlice) and m[0].type == "L2"


@pytest.mark.parametrize("cls, write, error", [
    (FreeSpace, ("a", 0, -1), ValueError),
    (FreeSpace, ("ab", 0, 1), ValueError),
    (FreeSpace, ("\u20ac", 0, 1), ValueError),
    (FreeSpace, (7, 0, 1), TypeError),
    (FreeSpace, ("a", 2**63 - 10, 100), ValueError),
    (HeightFreeSpace, ("L2", 0.0, -1.0), ValueError),
    (HeightFreeSpace, ("L2", math.nan, 1.0), ValueError),
    (HeightFreeSpace, ("L\0", 0.0, 1.0), ValueError),
])
def test_bad_writes_are_refused_and_change_nothing(cls, write, error):
    m = written(cls, ("f" if cls is FreeSpace else "S1", 0, 100))
    before = triples(m)
    with pytest.raises(error):
        m.specify_slice(*write)
    assert triples(m) == before


def test_protocols():
    m = written(FreeSpace, ("f", 0, 10000), ("a", 500, 0), ("\xff", 20000, 1))
    again = eval(repr(m), {"FreeSpace": FreeSpace, "FreeSpaceSlice": FreeSpaceSlice})
    assert triples(again) == triples(m)
    for other in (pickle.loads(pickle.dumps(m)), copy.copy(m), copy.deepcopy(m)):
        assert other == m and triples(other) == triples(m)  # zero-size slice kept
    h = written(HeightFreeSpace, ("L2", 0, 8.6), ("M0", 8.6, 63.6), ("S1", 9, 10), ("S1", 10, 11))
    assert triples(pickle.loads(pickle.dumps(h))) == triples(h)
    s = m[1]
    assert (s.type, s.pos, s.size) == ("a", 500, 0)
    assert pickle.loads(pickle.dumps(s)) == s and hash(s) == hash(FreeSpaceSlice("a", 500, 0))
    with pytest.raises(IndexError):
        m[4]
    assert m.slices() == list(m)
    m.clear()
    assert len(m) == 0


def test_self_test_passes_quietly(capfd):
    for cls in (FreeSpace, HeightFreeSpace):
        m = cls()
        assert m.run_self_test()
        assert not m.debug
    assert capfd.readouterr().out == ""
    m = written(FreeSpace, ("f", 0, 10))
    m.print_map()
    assert "Type   Start addr" in capfd.readouterr().out


def test_construction_from_slices():
    m = written(FreeSpace, ("f", 0, 10000), ("a", 1000, 1000))
    assert triples(FreeSpace(list(m))) == triples(m)
    assert triples(FreeSpace([("f", 0, 5), ("a", 5, 5)])) == [("f", 0, 5), ("a", 5, 5)]
    for bad in ([("f", 0, 5), ("f", 5, 5)],      # would be joined
                [("f", 0, 10), ("a", 5, 10)],    # overlap
                [("a", 5, 5), ("f", 0, 5)]):     # out of order
        with pytest.raises(ValueError):
            FreeSpace(bad)


def test_queries_answer_like_a_scan_of_the_slices():
    m = written(FreeSpace, ("f", 0, 10000), ("a", 1000, 1500), ("f", 4000, 100), ("a", 6000, 4096))
    slices = triples(m)
    assert triples([m.type_at(1200)]) == [("a", 1000, 1500)]
    assert m.type_at(-1) is None and m.type_at(10096) is None
    assert triples(m.slices_in(2400, 200)) == [s for s in slices if s[1] < 2600 and s[1] + s[2] > 2400]
    first = m.find_first("f", 3000, 0)
    assert triples([first]) == [next(s for s in slices if s[0] == "f" and s[2] >= 3000)]
    assert m.find_first("a", 5000) is None
    assert m.total_size("a") == sum(s[2] for s in slices if s[0] == "a")
    with pytest.raises(ValueError):
        m.slices_in(0, -1)
    h = written(HeightFreeSpace, ("L2", 0, 8.6), ("M0", 8.6, 63.6))
    assert triples([h.type_at(10.0)]) == [("M0", 8.6, 63.6)]
    assert h.total_size("L2") == 8.6
