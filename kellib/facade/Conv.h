#pragma once
// Conversions of native result arrays into what facade callers receive:
// facade points (Point3d::Conv, declared with Point3d) and boxed segment
// indexes appended to the caller's list (Conv below).
#include <kellib/datastruct/Array.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/Runtime.h>

namespace KelLibNet {

// Appends every element of `ar`, in order, to `res` as a boxed int, after
// what `res` already holds. A null `res` means the caller wants no indexes:
// nothing happens.
KELLIB_API void Conv(const KelLib::Array<int>& ar, ArrayList* res);

}  // namespace KelLibNet
