#include <kellib/datastruct/Array.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace KelLib {

namespace {

// Test hook state, per thread: requests made, and how many more may succeed
// before one is refused (negative: disarmed).
thread_local std::uint64_t requestCount = 0;
thread_local std::int64_t succeedBeforeFailure = -1;

}  // namespace

bool ArrayAllocator::ShouldFail() noexcept {
  ++requestCount;
  if (succeedBeforeFailure < 0) return false;
  if (succeedBeforeFailure == 0) {
    succeedBeforeFailure = -1;  // one refused request, then normal service
    return true;
  }
  --succeedBeforeFailure;
  return false;
}

void* ArrayAllocator::Allocate(std::size_t bytes, std::size_t, std::size_t) noexcept {
  if (ShouldFail()) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void ArrayAllocator::Free(void* block, std::size_t, std::size_t) noexcept { std::free(block); }

void* ArrayAllocator::Reallocate(void* block, std::size_t newBytes, std::size_t,
                                 std::size_t) noexcept {
  if (ShouldFail()) return nullptr;
  // realloc keeps the old block intact when it fails.
  return std::realloc(block, newBytes == 0 ? 1 : newBytes);
}

void ArrayAllocator::FailAfter(unsigned succeeding) noexcept {
  succeedBeforeFailure = static_cast<std::int64_t>(succeeding);
}

void ArrayAllocator::ResetFailure() noexcept { succeedBeforeFailure = -1; }

std::uint64_t ArrayAllocator::RequestCount() noexcept { return requestCount; }

void FormatArrayNoMemMessage(char (&buffer)[300], bool reallocate, unsigned elementSize,
                             unsigned count, unsigned oldCount) {
  // The byte counts are 64-bit products: 32-bit ones wrap for blocks of
  // 2 GiB and more, which an array of large elements reaches well within
  // its int element count.
  const char* routine = reallocate ? "_ReAllocate" : "_Allocate";
  const char* call = reallocate ? "realloc" : "malloc";
  const unsigned long long size = elementSize;
  const unsigned long long oldBytes = size * oldCount;
  if (count > static_cast<unsigned>(INT_MAX)) {
    std::snprintf(buffer, sizeof buffer,
                  "Out of memory in KelLib::Array::%s().\n"
                  "%u elements of %llu bytes asked for: an array holds at most %i.\n"
                  "Old size was %llu bytes.",
                  routine, count, size, INT_MAX, oldBytes);
  } else {
    std::snprintf(buffer, sizeof buffer,
                  "Out of memory in KelLib::Array::%s().\n"
                  "%s() trying to allocate %llu*%u = %llu bytes.\nOld size was %llu bytes.",
                  routine, call, size, count, size * count, oldBytes);
  }
  buffer[sizeof buffer - 1] = '\0';
}

void ThrowArrayNoMem(bool reallocate, unsigned elementSize, unsigned count, unsigned oldCount,
                     int line, const char* file) {
  char buffer[300];
  FormatArrayNoMemMessage(buffer, reallocate, elementSize, count, oldCount);
  throw KelExpNoMem(buffer, line, file);
}

}  // namespace KelLib
