#pragma once
// The Python holders of chains (PolyLine, PolyArc) and their NumPy views,
// shared by the binding files that return chains.
#include "Support.h"
#include "Stations.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>
#include <kellib/GeomStructs/Station.h>
#include <kellib/datastruct/Array.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kellib_python {

// A chain held for Python. The vertices are shared copy-on-write with the
// NumPy views handed out by `vertices` and with queries running without the
// GIL: an edit first gives the chain storage of its own when anyone else
// still holds the current one, so a view never changes or dangles and a
// running query never sees an edit. Every use_count test and copy happens
// with the GIL held.
template <class Chain>
class SharedChain {
 public:
  SharedChain() : chain_(std::make_shared<Chain>()) {}
  explicit SharedChain(Chain&& chain) : chain_(std::make_shared<Chain>(std::move(chain))) {}

  const Chain& Get() const noexcept { return *chain_; }
  // The chain for an edit, unshared first.
  Chain& Edit() {
    if (chain_.use_count() > 1) chain_ = std::make_shared<Chain>(*chain_);
    return *chain_;
  }
  // A reference that keeps the current vertices alive and unchanged.
  std::shared_ptr<const Chain> Share() const { return chain_; }

 private:
  std::shared_ptr<Chain> chain_;
};

// A read-only (n, 3) view of the chain's vertices; its base keeps them
// alive.
template <class Chain>
py::array VerticesView(const SharedChain<Chain>& self) {
  auto keep = std::make_unique<std::shared_ptr<const Chain>>(self.Share());
  const Chain& chain = **keep;
  const auto n = static_cast<py::ssize_t>(chain.Length());
  py::array view;
  if (n == 0) {
    view = NewPointArray(0);
  } else {
    const double* data = reinterpret_cast<const double*>(chain.Data());
    py::capsule base(keep.get(),
                     [](void* p) { delete static_cast<std::shared_ptr<const Chain>*>(p); });
    keep.release();
    view = py::array_t<double>({n, py::ssize_t{3}},
                               {py::ssize_t{sizeof(KelLib::Point3d)}, py::ssize_t{sizeof(double)}},
                               data, base);
  }
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

// The arc as chords whose sagitta stays within `sagitta` (a positive
// length), appended to `out` (its first point skipped when `out` already
// ends there). ValueError for a sagitta that is not a positive number.
void StrokeArc(const KelLib::Arc& arc, double sagitta, KelLib::PolyLine& out);
// The coordinate list of a __geo_interface__ from a chain's vertices.
py::list GeoCoordList(const KelLib::Point3d* points, std::size_t count);

// (station, offset, segment, foot, perpendicular) of a stationing answer.
inline py::tuple StationTuple(const KelLib::StationOffsetResult& r) {
  return py::make_tuple(r.Station, r.Offset, r.Segment, r.Foot, r.Perpendicular);
}

// The docstrings of station_offset and point_at, shared by the chains and
// the prepared polyline.
inline constexpr const char* StationOffsetDoc =
    "(station, offset, segment, foot, perpendicular): plan chainage of the foot point, signed "
    "plan offset (positive right of travel), the segment, the foot with its interpolated "
    "height, and whether the foot is a perpendicular one (False at a corner's dead zone or "
    "beyond an open end, where the offset is the distance to the vertex).";
inline constexpr const char* PointAtDoc =
    "The plan point at a chainage, moved exactly |offset| perpendicular (positive right), "
    "height along the chain. A station off the chain raises ValueError unless extend "
    "continues along the end tangents.";

// Row i of a (k, 3) array as a point.
inline KelLib::Point3d Point3dAt(const py::array_t<double>& points, std::size_t i) {
  const double* row = points.data() + 3 * i;
  return {row[0], row[1], row[2]};
}

// A new (k, 3) array holding the points.
py::array_t<double> PointsArray(const KelLib::Point3d* points, std::size_t count);
inline py::array_t<double> PointsArray(const KelLib::Array<KelLib::Point3d>& points) {
  return PointsArray(points.Data(), points.Length());
}
// A new int64 array holding the numbers.
py::array_t<std::int64_t> IndexArray(const KelLib::Array<int>& indices);

// PolyArc equality: vertices equal as the polyline's, curvatures within 1e-6.
bool SameArcs(const KelLib::PolyArc& a, const KelLib::PolyArc& b);

// A chain's (plain or prepared) crossing points with a line, in the
// polyline's form: a (k, 3) array, or (points, segment numbers) when asked.
template <class Chain>
py::object LineCrossings(const Chain& chain, const KelLib::Line& l, bool want_on_boundaries,
                         int interpolate_from, bool with_indices) {
  KelLib::Array<int> indices;
  const auto points =
      chain.CrossingPoints(l, with_indices ? &indices : nullptr, want_on_boundaries, interpolate_from);
  if (!with_indices) return PointsArray(points);
  return py::make_tuple(PointsArray(points), IndexArray(indices));
}

// ---- shared by the chain bindings (GeomStructs.cpp) ------------------------

// A Python index as the native int; IndexError beyond its range.
int NativeIndex(py::ssize_t index);
// ValueError unless every coordinate is a finite number.
void CheckFinite(const KelLib::Point3d& p);
// A polyline from a block of points in one copy-and-check pass; ValueError
// for a coordinate that is not finite (a chain with a NaN vertex has no
// length, area or inside).
KelLib::PolyLine FromBlock(const PointBlock& block);
// Vertices from any accepted source: a PolyLine (copied), a sequence of
// Point3d, or an (n, 2) / (n, 3) array-like of numbers.
KelLib::PolyLine VerticesFrom(py::handle source);
// Vertices of a GeoJSON LineString, LinearRing or hole-free Polygon.
KelLib::PolyLine VerticesFromGeo(py::handle obj);

// Threads for a query over `rows` rows: `threads` when given (at least 1),
// else one per hardware thread, at most one per RowsPerThread rows.
constexpr std::size_t RowsPerThread = 16384;
unsigned ThreadCount(Threads threads, std::size_t rows);

// Runs rows(begin, end) over [0, k) without the GIL, split over `threads`
// threads. The queries it runs only read the chain (its extents cache is
// filled before), and `keep` holds the vertices unchanged for the whole
// call: an edit from another Python thread meanwhile works on a copy.
template <class Chain, class Rows>
void ForRowsWithoutGil(const std::shared_ptr<const Chain>& keep, std::size_t k,
                       Threads threads, Rows&& rows) {
  (void)keep;
  const unsigned n = ThreadCount(threads, k);
  py::gil_scoped_release release;
  if (n == 1) {
    rows(std::size_t{0}, k);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(n - 1);
  const std::size_t chunk = (k + n - 1) / n;
  // A failure in any chunk is raised once all threads have finished.
  std::vector<std::exception_ptr> failures(n);
  auto run = [&rows, &failures](std::size_t slot, std::size_t begin, std::size_t end) {
    try {
      rows(begin, end);
    } catch (...) {
      failures[slot] = std::current_exception();
    }
  };
  std::size_t begin = chunk;  // the first chunk runs on this thread
  try {
    for (std::size_t slot = 1; begin < k; begin += chunk, ++slot)
      workers.emplace_back(run, slot, begin, std::min(k, begin + chunk));
  } catch (const std::system_error&) {
    // No more threads: this thread does the rest after its own chunk.
  }
  run(0, 0, std::min(k, chunk));
  if (begin < k) run(0, begin, k);
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}

// The prepared form of a chain type: the same answers through an index.
template <class Chain>
struct PreparedOf;
template <>
struct PreparedOf<KelLib::PolyLine> {
  using type = KelLib::PreparedPolyLine;
};
template <>
struct PreparedOf<KelLib::PolyArc> {
  using type = KelLib::PreparedPolyArc;
};

// Many points against a long chain: an index built for the one call (in
// O(n log n)) pays for itself once the points are a few hundred, and its
// answers are the chain's own.
inline bool WorthPreparing(std::size_t points, unsigned vertices) noexcept {
  return points >= 256 && vertices >= 64;
}

// Calls query(q) for the chain itself or for a prepared form of it, which
// answers alike.
template <class Chain, class Query>
void WithQueryForm(const Chain& chain, std::size_t points, Query&& query) {
  if (WorthPreparing(points, chain.Length())) {
    const typename PreparedOf<Chain>::type prepared(chain);
    query(prepared);
  } else {
    query(chain);
  }
}

// PointInPoly(p, true, on_boundary) of each row as int8 codes.
template <class Chain>
py::array_t<std::int8_t> ContainsQuery(const SharedChain<Chain>& self, py::handle points,
                                       bool on_boundary, Threads threads) {
  const PointBlock block(points, "points");
  const auto keep = self.Share();
  keep->CalcExtents();  // a cache write, so before other threads may read it
  auto result = NewArray<std::int8_t>(block.Count());
  std::int8_t* out = result.mutable_data();
  WithQueryForm(*keep, block.Count(), [&](const auto& form) {
    ForRowsWithoutGil(keep, block.Count(), threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i)
        out[i] = static_cast<std::int8_t>(form.PointInPoly(block.At(i), true, on_boundary));
    });
  });
  return result;
}

// Distance of one point (a float) or of each row (an array).
template <class Chain>
py::object DistanceQuery(const SharedChain<Chain>& self, py::handle points,
                         Threads threads) {
  if (py::isinstance<KelLib::Point3d>(points) || py::isinstance<py::tuple>(points))
    return py::float_(self.Get().Distance(points.cast<KelLib::Point3d>()));
  const PointBlock block(points, "points");
  const auto keep = self.Share();
  auto result = NewArray<double>(block.Count());
  double* out = result.mutable_data();
  WithQueryForm(*keep, block.Count(), [&](const auto& form) {
    ForRowsWithoutGil(keep, block.Count(), threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) out[i] = form.Distance(block.At(i));
    });
  });
  return result;
}

// A (k, 3) array of point(in[i]) over the k stations, without the GIL;
// ValueError when a point comes out not finite (an offset so large that the
// computation overflowed).
template <class Keep, class PointOf>
py::array_t<double> PointsAlong(const Keep& keep, const double* in, std::size_t k, Threads threads,
                                PointOf&& point) {
  auto result = NewPointArray(k);
  double* out = result.mutable_data();
  ForRowsWithoutGil(keep, k, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const KelLib::Point3d p = point(in[i]);
      out[3 * i] = p.X;
      out[3 * i + 1] = p.Y;
      out[3 * i + 2] = p.Z;
    }
  });
  for (std::size_t i = 0; i < 3 * k; ++i)
    if (!std::isfinite(out[i])) throw py::value_error("offset is too large: the result overflows");
  return result;
}

// one(table, station) for a number (a Point3d) or each element of an array
// (a (k, 3) array), where the table is the chain's cumulative lengths
// (Stations.h), built once for the call. Stations must be finite numbers.
template <class Table, class Chain, class One>
py::object InterpolateQuery(const SharedChain<Chain>& self, py::handle stations, Threads threads,
                            One one) {
  const auto block = NumberBlock(stations, "stations");
  const auto k = static_cast<std::size_t>(block.size());
  const double* in = block.data();
  for (std::size_t i = 0; i < k; ++i)
    if (!std::isfinite(in[i]))
      throw py::value_error("stations must be finite numbers (station " + std::to_string(i) +
                            " is not)");
  const auto keep = self.Share();
  const Table table(*keep);
  auto result = PointsAlong(keep, in, k, threads, [&](double s) { return one(table, s); });
  if (py::array::ensure(stations).ndim() == 0) return py::cast(Point3dAt(result, 0));
  return result;
}

// form.PointAt(station, offset, extend) for a number (a Point3d) or each
// element of an array (a (k, 3) array); many stations on a plain chain go
// through a prepared form (the same answers, each found in O(log n)).
template <class Form>
KelLib::Point3d PointAtOne(const Form& form, double station, double offset, bool extend) {
  Finite(offset, "offset");
  const KelLib::Point3d p = form.PointAt(station, offset, extend);
  CheckResult(p, "offset");
  return p;
}
template <class Keep, class Form>
py::object PointAtMany(const Keep& keep, const Form& form, const double* in, std::size_t k,
                       double offset, bool extend, Threads threads) {
  return PointsAlong(keep, in, k, threads,
                     [&](double s) { return form.PointAt(s, offset, extend); });
}
template <class Chain>
py::object PointAtQuery(const SharedChain<Chain>& self, py::handle stations, double offset,
                        bool extend, Threads threads) {
  Finite(offset, "offset");
  if (py::isinstance<py::float_>(stations) || py::isinstance<py::int_>(stations))
    return py::cast(PointAtOne(self.Get(), stations.cast<double>(), offset, extend));
  const auto block = NumberBlock(stations, "stations");
  const auto keep = self.Share();
  const auto k = static_cast<std::size_t>(block.size());
  if (py::array::ensure(stations).ndim() == 0)
    return py::cast(PointAtOne(*keep, block.data()[0], offset, extend));
  py::object result;
  WithQueryForm(*keep, k, [&](const auto& form) {
    result = PointAtMany(keep, form, block.data(), k, offset, extend, threads);
  });
  return result;
}

// Runs the thinning on a copy, so that a failing can_remove callback leaves
// the chain as it was; the callback's exception is raised afterwards.
template <class Chain>
int SimplifyChain(SharedChain<Chain>& self, double max_declination, double max_len,
                  bool check_vertical, py::object can_remove) {
  Finite(max_declination, "max_declination");
  Finite(max_len, "max_len");
  Chain work(self.Get());
  struct Context {
    py::object fn;
    std::exception_ptr failure;
  } context{std::move(can_remove), nullptr};
  auto ask = [](const KelLib::Point3d& p, void* c) -> bool {
    auto* ctx = static_cast<Context*>(c);
    if (ctx->failure) return false;
    try {
      return ctx->fn(p).template cast<bool>();
    } catch (...) {
      ctx->failure = std::current_exception();
      return false;
    }
  };
  const bool hasCallback = !context.fn.is_none();
  const int n = work.Simplify(max_declination, max_len, check_vertical,
                              hasCallback ? +ask : nullptr, hasCallback ? &context : nullptr);
  if (context.failure) std::rethrow_exception(context.failure);
  self.Edit() = std::move(work);
  return n;
}


}  // namespace kellib_python
