#pragma once
// The Python holders of chains (PolyLine, PolyArc) and their NumPy views,
// shared by the binding files that return chains.
#include "Support.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <memory>
#include <utility>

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

// A new (k, 3) array holding the points.
py::array_t<double> PointsArray(const KelLib::Point3d* points, std::size_t count);
inline py::array_t<double> PointsArray(const KelLib::Array<KelLib::Point3d>& points) {
  return PointsArray(points.Data(), points.Length());
}
// A new int64 array holding the numbers.
py::array_t<std::int64_t> IndexArray(const KelLib::Array<int>& indices);

}  // namespace kellib_python
