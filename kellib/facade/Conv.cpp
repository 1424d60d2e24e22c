/*
 * Turns native result arrays into what callers hold: points become a new vector, while indexes
 * join a list the caller supplies.
 */
#include <kellib/facade/Conv.h>

namespace KelLibNet {

std::vector<Point3d> Point3d::Conv(const KelLib::Array<KelLib::Point3d>& ar) {
  std::vector<Point3d> result;
  result.reserve(ar.Amount());
  for (unsigned i = 0; i < ar.Amount(); ++i) result.emplace_back(ar[i]);
  return result;
}

void Conv(const KelLib::Array<int>& ar, ArrayList* res) {
  if (res == nullptr) return;
  for (unsigned i = 0; i < ar.Amount(); ++i) res->Add(ar.At(i));
}

}  // namespace KelLibNet
