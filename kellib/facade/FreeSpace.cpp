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

KelLib::StringBase<char> GetVmString(const std::string* str) {
  if (str == nullptr) return KelLib::StringBase<char>("", -1, KelLib::ECodePage::Default);
  return GetVmString(*str);
}

std::string GetManagedStringA(const KelLib::StringBase<char>& str) {
  const std::string_view chars = str.View();
  const std::size_t zero = chars.find('\0');
  return std::string(zero == std::string_view::npos ? chars : chars.substr(0, zero));
}

void Convert(std::unique_ptr<HeightSlice>& ms, KelLib::HeightMapSlice& ns, bool b2to1,
             int /*level*/) {
  if (b2to1) {
    std::string text = GetManagedStringA(ns.type);
    if (ms == nullptr) ms = std::make_unique<HeightSlice>();
    ms->type = std::move(text);
    ms->pos = ns.pos;
    ms->size = ns.size;
  } else {
    // The runtime reports a null record as a caller error; here it is an
    // exception rather than a null dereference.
    if (ms == nullptr) throw std::invalid_argument("ms");
    KelLib::StringBase<char> type = GetVmString(ms->type);
    ns.type = std::move(type);
    ns.pos = ms->pos;
    ns.size = ms->size;
  }
}

// --------------------------------------------------------------- FreeSpace

void FreeSpace::specifySlice(signed char type, std::int64_t pos, std::int64_t size) {
  fsno().specifySlice(static_cast<char>(type), pos, size);
}

std::vector<FreeSpace_Slice> FreeSpace::GetSlices() {
  const auto& slices = fsno().slices();
  std::vector<FreeSpace_Slice> list;
  list.reserve(slices.Length());
  for (const auto& slice : slices) {
    FreeSpace_Slice record;
    record.type = static_cast<signed char>(slice.type);
    record.pos = slice.pos;
    record.size = slice.size;
    list.push_back(record);
  }
  return list;
}

// --------------------------------------------------------- HeightFreeSpace

void HeightFreeSpace::specifySlice(const std::string& type, double pos, double size) {
  NativeMap& map = fsno();
  map.specifySlice(GetVmString(type), pos, size);
}

void HeightFreeSpace::specifySlice(const std::string* type, double pos, double size) {
  NativeMap& map = fsno();
  map.specifySlice(GetVmString(type), pos, size);
}

std::vector<HeightSlice> HeightFreeSpace::GetSlices() {
  const auto& slices = fsno().slices();
  std::vector<HeightSlice> list;
  list.reserve(slices.Length());
  for (const auto& slice : slices) {
    std::unique_ptr<HeightSlice> record;
    // Convert only reads the native slice in this direction; the map's own
    // slice is not a const object, so handing it over unchanged is sound.
    Convert(record, const_cast<KelLib::HeightMapSlice&>(slice), true, -1);
    list.push_back(std::move(*record));
  }
  return list;
}

}  // namespace KelLibNet
