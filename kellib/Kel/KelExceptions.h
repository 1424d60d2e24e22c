#pragma once
// The failure objects of the native core. They are thrown and caught by
// value, carry a bounded message, the raising module and its line, and own
// nothing, so raising one allocates nothing (out-of-memory stays reportable).
#include <kellib/Export.h>

#include <cstddef>

namespace KelLib {

// The part of a source path after its last "kellib/": the module path that
// raise points record, free of the build machine's directories.
consteval const char* ModulePath(const char* path) {
  const char* result = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (p[0] == 'k' && p[1] == 'e' && p[2] == 'l' && p[3] == 'l' && p[4] == 'i' && p[5] == 'b' &&
        p[6] == '/')
      result = p + 7;
  }
  return result;
}

// The module path of the current source file, for the `file` field.
#define KELLIB_FILE (::KelLib::ModulePath(__FILE__))

class KELLIB_API KelExpBase {
 public:
  static constexpr std::size_t MessageSize = 2048;  // text plus terminator

  char message[MessageSize];
  int line;
  const char* file;  // module path inside kellib/, static text

  // Copies at most MessageSize - 1 characters of `msg` (null counts as empty).
  KelExpBase(const char* msg, int line, const char* file) noexcept;
  KelExpBase(const KelExpBase&) noexcept = default;
  KelExpBase& operator=(const KelExpBase&) noexcept = default;
  virtual ~KelExpBase() = default;

  const char* Message() const noexcept { return message; }
  int Line() const noexcept { return line; }
  const char* File() const noexcept { return file; }
};

// Raised inside the library; every thrown class derives from it.
class KELLIB_API KelExpInternal : public KelExpBase {
 public:
  using KelExpBase::KelExpBase;
};

// Division by a quantity that is exactly zero (degenerate geometry).
class KELLIB_API KelExpDivZero : public KelExpInternal {
 public:
  using KelExpInternal::KelExpInternal;
};

// Storage is not available.
class KELLIB_API KelExpNoMem : public KelExpInternal {
 public:
  using KelExpInternal::KelExpInternal;
  virtual const char* Description() const noexcept { return "Out of memory"; }
};

// An index or index range outside an array.
class KELLIB_API KelExpRange : public KelExpInternal {
 public:
  using KelExpInternal::KelExpInternal;
};

// Throws KelExpDivZero (empty message, this module) when `divisor` is
// exactly zero; returns it otherwise.
KELLIB_API double CheckDivisor(double divisor);

// Prints the consistency report "Shouldn't happen <file>:<line>." to
// standard output; the caller then carries on with the result it has.
KELLIB_API void ReportShouldntHappen(const char* file, int line) noexcept;

}  // namespace KelLib
