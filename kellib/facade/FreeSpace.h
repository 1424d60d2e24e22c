#pragma once
// Facade free-space maps: FreeSpace over the integer map (one-character
// types, 64-bit positions) and HeightFreeSpace over the height map (text
// types, double positions), with their slice records and the string
// conversions the height map needs.
//
// Each object owns at most one native map in `freespace`. The map is created
// on first use (every member but Dispose goes through fsno()) and released
// by Dispose() or the destructor; a disposed object can be used again and
// starts empty. OutOfMemoryException when the map cannot be created; native
// failures (KelExpRange for a negative size or a position or size that is
// not a number, KelExpNoMem) pass through unchanged, and the map is then as
// it was before the call.
//
//   KelLibNet::FreeSpace fs;
//   fs.specifySlice('f', 0, 10000);
//   fs.specifySlice('a', 1000, 1000);
//   for (const FreeSpace_Slice& s : fs.GetSlices()) ...  // ('f', 0, 1000), ...
//
// The objects are not copyable (one map, one owner); they can be moved.
#include <kellib/datastruct/StringBase.h>
#include <kellib/facade/Runtime.h>
#include <kellib/freespace/FreeSpace.h>

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace KelLibNet {

// One slice of a FreeSpace, copied out of the map.
class KELLIB_API FreeSpace_Slice : public Object {
 public:
  FreeSpace_Slice() = default;

  std::int64_t size = 0;
  std::int64_t pos = 0;
  signed char type = 0;
};

// One slice of a HeightFreeSpace, copied out of the map.
class KELLIB_API HeightSlice : public Object {
 public:
  HeightSlice() = default;

  double size = 0.0;
  double pos = 0.0;
  std::string type;
};

// Host text to a native string: the narrow text up to its first zero
// character, code page 0. A null string gives the empty text.
KELLIB_API KelLib::StringBase<char> GetVmString(const std::string& str);
KELLIB_API KelLib::StringBase<char> GetVmString(const std::string* str);

// A native string to host text: its characters up to the first zero
// character (the text AsCharPtr gives), read without writing to the string.
KELLIB_API std::string GetManagedStringA(const KelLib::StringBase<char>& str);

// Copies between a facade record and a native height slice; `level` is not
// used. b2to1 true: native to facade (creates the record when `ms` is null;
// `ns` is only read). b2to1 false: facade to native (a null `ms` raises
// std::invalid_argument); the slice's type is replaced only once its copy is made.
KELLIB_API void Convert(std::unique_ptr<HeightSlice>& ms, KelLib::HeightMapSlice& ns, bool b2to1,
             int level);
// Native to facade from a slice as the map shows it.
KELLIB_API void Convert(std::unique_ptr<HeightSlice>& ms, const KelLib::HeightFreeSpaceMap::Ref& ns);

// What FreeSpace and HeightFreeSpace share: the lazily created map, the
// self-check, the debug flag and the disposable lifecycle.
template <class Map>
class FreeSpaceMapOwner : public Object, public IDisposable {
 public:
  using NativeMap = Map;

  // Replays the built-in scenarios on this object's map (its slices are
  // replaced by those of the last scenario); true when all pass. With
  // bDoDebug set, the trace and reports go to standard output.
  bool RunSelfTest() { return fsno().RunSelfTest(); }

  bool get_bDoDebug() { return fsno().bDoDebug; }
  void set_bDoDebug(bool value) { fsno().bDoDebug = value; }

  // Releases the map; harmless when there is none. Nothing needs telling a
  // finalizer: the destructor is the only other release.
  void Dispose() override { Dispose(true); }

 protected:
  // Creates no native map.
  FreeSpaceMapOwner() noexcept = default;
  FreeSpaceMapOwner(const FreeSpaceMapOwner&) = delete;
  FreeSpaceMapOwner& operator=(const FreeSpaceMapOwner&) = delete;
  FreeSpaceMapOwner(FreeSpaceMapOwner&&) noexcept = default;
  FreeSpaceMapOwner& operator=(FreeSpaceMapOwner&&) noexcept = default;
  // Destroying the map destroys its slices (and their type texts) with it.
  ~FreeSpaceMapOwner() override = default;

  // disposing true: releases the map as the destructor does. False: only
  // the root class's finalization, which has nothing to do here.
  virtual void Dispose(bool disposing) {
    if (disposing) freespace.reset();
  }

  // The map, created on first use; a refused request leaves the object
  // without one and raises the runtime's out-of-memory error.
  NativeMap& fsno() {
    if (freespace == nullptr) freespace.reset(new (std::nothrow) NativeMap());
    if (freespace == nullptr) throw OutOfMemoryException();
    return *freespace;
  }

 private:
  std::unique_ptr<NativeMap> freespace;
};

class KELLIB_API FreeSpace : public FreeSpaceMapOwner<KelLib::IntFreeSpaceMap> {
 public:
  FreeSpace() noexcept = default;

  // Writes the range [pos, pos + size) with `type`.
  void specifySlice(signed char type, std::int64_t pos, std::int64_t size);
  // A snapshot of the slices in map order.
  std::vector<FreeSpace_Slice> GetSlices();

  // Queries of the native map (see freespace/FreeSpace.h), results copied:
  // the slice holding pos, or none;
  std::optional<FreeSpace_Slice> TypeAt(std::int64_t pos);
  // the slices overlapping [pos, pos + size), in map order;
  std::vector<FreeSpace_Slice> SlicesIn(std::int64_t pos, std::int64_t size);
  // the first slice of `type` with size >= minSize starting at or after
  // `from`, or none ("where is the first free range of 4096");
  std::optional<FreeSpace_Slice> FindFirst(signed char type, std::int64_t minSize,
                                           std::int64_t from);
  // the sum of the sizes of the slices of `type`.
  std::uint64_t TotalSize(signed char type);
};

class KELLIB_API HeightFreeSpace : public FreeSpaceMapOwner<KelLib::HeightFreeSpaceMap> {
 public:
  HeightFreeSpace() noexcept = default;

  // The type text is converted with GetVmString; a null type writes the
  // empty text.
  void specifySlice(const std::string& type, double pos, double size);
  void specifySlice(const std::string* type, double pos, double size);
  // A snapshot of the slices in map order, each made by Convert.
  std::vector<HeightSlice> GetSlices();

  // The queries of FreeSpace over heights; a null type is the empty text.
  std::optional<HeightSlice> TypeAt(double pos);
  std::vector<HeightSlice> SlicesIn(double pos, double size);
  std::optional<HeightSlice> FindFirst(const std::string& type, double minSize, double from);
  std::optional<HeightSlice> FindFirst(const std::string* type, double minSize, double from);
  double TotalSize(const std::string& type);
  double TotalSize(const std::string* type);
};

// Text of a record, as the native slices print: Slice('a', 1000, 1000).
KELLIB_API std::ostream& operator<<(std::ostream& os, const FreeSpace_Slice& s);
KELLIB_API std::ostream& operator<<(std::ostream& os, const HeightSlice& s);

}  // namespace KelLibNet
