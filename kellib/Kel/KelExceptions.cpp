#include <kellib/Kel/KelExceptions.h>

#include <cstdio>
#include <cstring>

namespace KelLib {

KelExpBase::KelExpBase(const char* msg, int line_, const char* file_) noexcept
    : message{}, line(line_), file(file_) {
  if (msg == nullptr) return;
  // Bounded copy: always terminated, at most MessageSize - 1 characters.
  const std::size_t n = strnlen(msg, MessageSize - 1);
  std::memcpy(message, msg, n);
  message[n] = '\0';
}

double CheckDivisor(double divisor) {
  if (divisor == 0.0) throw KelExpDivZero("", __LINE__, KELLIB_FILE);
  return divisor;
}

void ReportShouldntHappen(const char* file, int line) noexcept {
  // The file is passed as an argument, never used as the format.
  std::printf("Shouldn't happen %s:%i.\n", file, line);
  std::fflush(stdout);
}

}  // namespace KelLib
