#include <kellib/datastruct/Array.h>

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
  // The figures are reported as signed 32-bit values, products in 32-bit
  // arithmetic; unsigned products wrap without undefined behaviour and the
  // conversion to int is modular.
  const int size = static_cast<int>(elementSize);
  const int requested = static_cast<int>(count);
  const int bytes = static_cast<int>(count * elementSize);
  const int oldBytes = static_cast<int>(oldCount * elementSize);
  if (reallocate)
    std::snprintf(buffer, sizeof buffer,
                  "Out of memory in KelLib::Array::_ReAllocate().\n"
                  "realloc() trying to allocate %i*%i = %i bytes.\nOld size was %i bytes.",
                  size, requested, bytes, oldBytes);
  else
    std::snprintf(buffer, sizeof buffer,
                  "Out of memory in KelLib::Array::_Allocate().\n"
                  "malloc() trying to allocate %i*%i = %i bytes.\nOld size was %i bytes.",
                  size, requested, bytes, oldBytes);
  buffer[sizeof buffer - 1] = '\0';
}

void ThrowArrayNoMem(bool reallocate, unsigned elementSize, unsigned count, unsigned oldCount,
                     int line, const char* file) {
  char buffer[300];
  FormatArrayNoMemMessage(buffer, reallocate, elementSize, count, oldCount);
  throw KelExpNoMem(buffer, line, file);
}

}  // namespace KelLib
