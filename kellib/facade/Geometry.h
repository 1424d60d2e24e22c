#pragma once
// The abstract base of the facade geometry classes, and the result
// enumerations shared with the core.
//
// How a facade class is written (Point3d and Line are the models to copy):
//
// - It derives from Geometry (or from Object when it is no geometry) and
//   from the runtime interfaces it implements (ICloneable, IEnumerable, ...).
// - It owns exactly one native object through one std::unique_ptr field
//   with the class's field name (`p`, `l`, `a`, `c`, `freespace`). Every
//   constructor allocates a new native object; constructors taking another
//   facade object or a native object copy it. Copy construction and copy
//   assignment make a new native copy, never share one. A moved-from object
//   holds nothing; destroying it, or assigning to it, is fine.
// - WrappedObj() returns a reference to the owned native object, never a copy.
//   Arguments are taken as `const T&` and reach the native call through
//   their WrappedObj(): nothing is copied on the way in.
// - Every geometry result is a new facade value wrapping a new native copy;
//   changing it never changes the object that produced it. Numbers and
//   result codes (PointContainment, LineSide) pass through unchanged.
// - Properties are get_Name() / set_Name(value); indexed properties are
//   get_NameAt(idx) / set_NameAt(idx, value). Managed `ref`/`out` arguments
//   are C++ references; a managed reference that may be null is a pointer.
// - Equals(const Object*) answers false for null and for other classes.
//   `==` and `!=` follow the null rules through the static
//   op_Equality(const T*, const T*) / op_Inequality (both null: equal; one
//   null: unequal); the value operators call them. GetHashCode stays the
//   identity hash, because tolerant equality is not transitive.
// - Clone() returns std::unique_ptr<Object> holding a copy.
// - The two helpers below give every class the same copy and
//   moved-from behaviour: CopyOwned in the copy constructor and assignment,
//   Owned behind WrappedObj().
// - The facade catches nothing: native KelExp* failures and std::bad_alloc
//   pass through. It throws ArgumentOutOfRangeException (with the parameter
//   name) only for the indexes it checks itself.
#include <kellib/GeomEnts/Containment.h>
#include <kellib/facade/Runtime.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace KelLibNet {

// One set of numbers for core and facade: no mapping between them.
using KelLib::LineSide;
using KelLib::PointContainment;

class KELLIB_API Geometry : public Object {
 public:
  Geometry() = default;
  ~Geometry() override = default;

  // Sets the height of every point of the geometry to z.
  virtual void SetZ(double z) = 0;

 protected:
  Geometry(const Geometry&) = default;
  Geometry(Geometry&&) noexcept = default;
  Geometry& operator=(const Geometry&) = default;
  Geometry& operator=(Geometry&&) noexcept = default;
};

// The native object a facade object owns. A moved-from facade object owns
// none; using it is a caller error, reported as std::logic_error rather than
// left undefined.
template <class Native>
Native& Owned(const std::unique_ptr<Native>& owned, const char* facadeClass) {
  if (!owned)
    throw std::logic_error(std::string("KelLibNet::") + facadeClass +
                           ": the object owns no native object (it was moved from)");
  return *owned;
}

// A new native copy for a copied facade object; copying a moved-from object
// gives another empty one.
template <class Native>
std::unique_ptr<Native> CopyOwned(const std::unique_ptr<Native>& from) {
  return from ? std::make_unique<Native>(*from) : nullptr;
}

}  // namespace KelLibNet
