#pragma once
// The library's list of polylines: an array of pointers that owns the
// polylines it points to. A slot may be null (an owner that hands its
// polyline to someone else clears the slot); null slots are skipped wherever
// polylines are deleted or copied. Copies are deep: every polyline is copied.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

namespace KelLib {

class KELLIB_API PolyArray : public Array<PolyLine*> {
 public:
  // Empty; growth step max(enlargement, 5), and a non-zero enlargement
  // reserves that many slots. A negative enlargement counts as 0.
  explicit PolyArray(int enlargement = 0);
  // A new array whose element k is a new copy of the source's element k
  // (a null slot stays null).
  PolyArray(const PolyArray& other);
  // Deletes the own polylines, then takes the source's settings and new
  // copies of its polylines. On a storage failure this array is unchanged.
  PolyArray& operator=(const PolyArray& other);
  // Takes the pointers; the source is left empty.
  PolyArray(PolyArray&& other) noexcept;
  PolyArray& operator=(PolyArray&& other) noexcept;

  // Slot 1: deletes every polyline, frees the pointer storage.
  void Clear() override;
  // Slot 16: deletes every polyline, then the pointer storage.
  ~PolyArray() override;

  // Inserts new copies of all of other's polylines before slot `at`
  // (-1 appends, in order). KelExpRange when `at` names no position.
  void MergeAt(const PolyArray& other, int at);

  // Appends `pl` and takes ownership of it (on a storage failure `pl` is
  // deleted before the error propagates, so nothing leaks).
  int Adopt(PolyLine* pl);

 private:
  void DeleteAll() noexcept;
};

}  // namespace KelLib
