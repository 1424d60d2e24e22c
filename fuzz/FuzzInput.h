#pragma once
// Reading a fuzz input as a stream of choices. Every read succeeds: past the
// end of the bytes it yields zeros, so any input is a complete program of
// operations. Coordinates come in the kinds a survey program meets (small
// grid values, grid coordinates near 5e5 / 5e6, tiny offsets, duplicates of
// a previous value) and in the kinds it must survive (NaN, infinities, huge
// values, arbitrary bit patterns).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kellib_fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

  bool Empty() const noexcept { return pos_ >= size_; }

  std::uint8_t Byte() noexcept { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint32_t U32() noexcept {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | Byte();
    return v;
  }

  // An integer in lo ... hi (inclusive), from as few bytes as the range needs.
  std::int64_t Int(std::int64_t lo, std::int64_t hi) noexcept {
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    std::uint64_t v = 0;
    for (std::uint64_t s = span; s != 0; s >>= 8) v = (v << 8) | Byte();
    if (span != std::numeric_limits<std::uint64_t>::max()) v %= span + 1;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + v);
  }

  double RawDouble() noexcept {
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | Byte();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // A coordinate; `previous` is offered for duplicates.
  double Coordinate(double previous = 0.0) noexcept {
    const std::uint8_t kind = Byte();
    switch (kind % 16) {
      case 0:
      case 1:
      case 2:
      case 3:
        return static_cast<double>(Int(-8, 8));  // small grid
      case 4:
      case 5:
        return static_cast<double>(Int(-1000, 1000)) * 0.25;
      case 6:
        return 512345.678 + static_cast<double>(Int(-2000, 2000)) * 0.125;  // easting
      case 7:
        return 5432109.876 + static_cast<double>(Int(-2000, 2000)) * 0.125;  // northing
      case 8:
        return previous;  // duplicate
      case 9:
        return previous + static_cast<double>(Int(-3, 3)) * 0.00005;  // near-duplicate
      case 10: {
        const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -0.0,
                                  1e300,
                                  -1e300,
                                  1e-300};
        return special[Byte() % (sizeof special / sizeof special[0])];
      }
      case 11:
        return static_cast<double>(Int(-100000, 100000)) * 1e-9;
      default:
        return RawDouble();
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A mismatch against the reference: say what differs and stop, so that the
// fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz mismatch: %s\n", what);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace kellib_fuzz
