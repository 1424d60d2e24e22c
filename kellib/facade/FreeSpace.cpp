/*
 * Lets facade callers use the native free-space maps, one keyed by a character and integer
 * positions, the other by text and double positions. Each member turns its arguments into native
 * values, calls the map that fsno() returns and copies the answer into facade records. Records
 * handles lists and Optional handles single answers; both pick the record type through the Record
 * overloads. Text passes through GetVmString on the way in and GetManagedStringA on the way out,
 * and both stop at the first zero character.
 */
#include <kellib/facade/FreeSpace.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace KelLibNet {

// ------------------------------------------------------------ conversions

KelLib::StringBase<char> GetVmString(const std::string& str) {
  // Narrow text passes through unchanged; the string takes it up to its
  // first zero character, as from a zero-terminated copy.
  return KelLib::StringBase<char>(str.c_str(), -1, KelLib::ECodePage::Default);
}

// Null is handled before the dereference, so the pointer overloads further down can pass their
// argument on unchecked.
KelLib::StringBase<char> GetVmString(const std::string* str) {
  if (str == nullptr) return KelLib::StringBase<char>("", -1, KelLib::ECodePage::Default);
  return GetVmString(*str);
}

// Cuts at the first zero character, matching GetVmString: the five characters a, b, zero, c, d
// come back as "ab". Text without a zero is copied whole.
std::string GetManagedStringA(const KelLib::StringBase<char>& str) {
  const std::string_view chars = str.View();
  const std::size_t zero = chars.find('\0');
  return std::string(zero == std::string_view::npos ? chars : chars.substr(0, zero));
}

// Reuses the caller's record when there is one and allocates only for null. The text is converted
// first, so if that throws, ms is still as it was.
void Convert(std::unique_ptr<HeightSlice>& ms, const KelLib::HeightFreeSpaceMap::Ref& ns) {
  std::string text = GetManagedStringA(ns.type);
  if (ms == nullptr) ms = std::make_unique<HeightSlice>();
  ms->type = std::move(text);
  ms->pos = ns.pos;
  ms->size = ns.size;
}

// The flag picks the direction: true copies ns into ms, creating the record if needed; false
// copies ms into ns and needs an existing record.
void Convert(std::unique_ptr<HeightSlice>& ms, KelLib::HeightMapSlice& ns, bool b2to1,
             int /*level*/) {
  if (b2to1) {
    // Ref is filled in the order size, pos, type, unlike the pos, size order of the member
    // functions' parameters; both are doubles, so a swap would compile unnoticed.
    Convert(ms, KelLib::HeightFreeSpaceMap::Ref{ns.size, ns.pos, ns.type});
  } else {
    // The runtime reports a null record as a caller error; here it is an
    // exception rather than a null dereference.
    if (ms == nullptr) throw std::invalid_argument("ms");
    // Converted into a local before ns is touched, so a throw here leaves the slice unchanged.
    KelLib::StringBase<char> type = GetVmString(ms->type);
    ns.type = std::move(type);
    ns.pos = ms->pos;
    ns.size = ms->size;
  }
}

namespace {

FreeSpace_Slice Record(const KelLib::IntFreeSpaceMap::Ref& slice) {
  FreeSpace_Slice record;
  // Plain char may be unsigned on some platforms; the cast gives the same signed value everywhere,
  // so byte 0xFF reads as -1.
  record.type = static_cast<signed char>(slice.type);
  record.pos = slice.pos;
  record.size = slice.size;
  return record;
}

// The pointer starts null, so Convert always allocates the record that is moved out here.
HeightSlice Record(const KelLib::HeightFreeSpaceMap::Ref& slice) {
  std::unique_ptr<HeightSlice> record;
  Convert(record, slice);
  return std::move(*record);
}

// Both Record overloads must stay above this template: their namespace is not that of the native
// Ref, so argument-dependent lookup would not find a later one.
template <class Range>
auto Records(const Range& range) {
  std::vector<decltype(Record(*range.begin()))> list;
  list.reserve(range.Length());
  for (const auto slice : range) list.push_back(Record(slice));
  return list;
}

// An empty optional stays empty. The dereference in the return type sits inside decltype and is
// never evaluated.
template <class Ref>
auto Optional(const std::optional<Ref>& slice) -> std::optional<decltype(Record(*slice))> {
  if (!slice) return std::nullopt;
  return Record(*slice);
}

}  // namespace

// --------------------------------------------------------------- FreeSpace

void FreeSpace::specifySlice(signed char type, std::int64_t pos, std::int64_t size) {
  // Reverses the cast in Record, so a type of -1 survives the round trip.
  fsno().specifySlice(static_cast<char>(type), pos, size);
}

std::vector<FreeSpace_Slice> FreeSpace::GetSlices() { return Records(fsno().slices()); }

std::optional<FreeSpace_Slice> FreeSpace::TypeAt(std::int64_t pos) {
  return Optional(fsno().TypeAt(pos));
}

std::vector<FreeSpace_Slice> FreeSpace::SlicesIn(std::int64_t pos, std::int64_t size) {
  return Records(fsno().SlicesIn(pos, size));
}

std::optional<FreeSpace_Slice> FreeSpace::FindFirst(signed char type, std::int64_t minSize,
                                                    std::int64_t from) {
  return Optional(fsno().FindFirst(static_cast<char>(type), minSize, from));
}

std::uint64_t FreeSpace::TotalSize(signed char type) {
  return fsno().TotalSize(static_cast<char>(type));
}

// --------------------------------------------------------- HeightFreeSpace

void HeightFreeSpace::specifySlice(const std::string& type, double pos, double size) {
  // The map is fetched before the text is converted, so an error from fsno() surfaces first; the
  // other text members keep this order.
  NativeMap& map = fsno();
  map.specifySlice(GetVmString(type), pos, size);
}

void HeightFreeSpace::specifySlice(const std::string* type, double pos, double size) {
  NativeMap& map = fsno();
  map.specifySlice(GetVmString(type), pos, size);
}

std::vector<HeightSlice> HeightFreeSpace::GetSlices() { return Records(fsno().slices()); }

std::optional<HeightSlice> HeightFreeSpace::TypeAt(double pos) {
  return Optional(fsno().TypeAt(pos));
}

std::vector<HeightSlice> HeightFreeSpace::SlicesIn(double pos, double size) {
  return Records(fsno().SlicesIn(pos, size));
}

std::optional<HeightSlice> HeightFreeSpace::FindFirst(const std::string& type, double minSize,
                                                      double from) {
  NativeMap& map = fsno();
  return Optional(map.FindFirst(GetVmString(type), minSize, from));
}

std::optional<HeightSlice> HeightFreeSpace::FindFirst(const std::string* type, double minSize,
                                                      double from) {
  NativeMap& map = fsno();
  return Optional(map.FindFirst(GetVmString(type), minSize, from));
}

double HeightFreeSpace::TotalSize(const std::string& type) {
  NativeMap& map = fsno();
  return map.TotalSize(GetVmString(type));
}

double HeightFreeSpace::TotalSize(const std::string* type) {
  NativeMap& map = fsno();
  return map.TotalSize(GetVmString(type));
}

// ---------------------------------------------------------------- printing

std::ostream& operator<<(std::ostream& os, const FreeSpace_Slice& s) {
  const char type = static_cast<char>(s.type);
  return os << KelLib::IntFreeSpaceMap::Ref{s.size, s.pos, type};
}

std::ostream& operator<<(std::ostream& os, const HeightSlice& s) {
  // Building the whole text first means a field width set on the stream applies to the slice as
  // one unit, not to its first part.
  std::string text;
  KelLib::detail::AppendSliceText(text, s.type, s.pos, s.size);
  return os << text;
}

}  // namespace KelLibNet
