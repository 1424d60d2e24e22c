/*
 * Gives the facade's root type its default equality, text and hash, renders doubles as text and
 * composes the out-of-range message. The static equality settles identity and null first and only
 * then calls the virtual one, so from there an override sees two distinct, non-null objects.
 * Number text starts from the shortest scientific digits and then just places the point, exponent
 * and zeros, so nothing is rounded.
 */
#include <kellib/facade/Runtime.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

namespace KelLibNet {

bool Object::Equals(const Object* obj) const { return obj == this; }

bool Object::Equals(const Object* one, const Object* other) {
  if (one == other) return true;
  if (one == nullptr || other == nullptr) return false;
  return one->Equals(other);
}

std::string Object::ToString() const {
  // Object is polymorphic, so typeid names the dynamic class here, not Object.
  const char* raw = typeid(*this).name();
#if defined(__GNUG__)
  int status = 0;
  // The demangler returns a malloc'ed buffer, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  return raw;
}

int Object::GetHashCode() const {
  const std::size_t h = std::hash<const void*>{}(static_cast<const void*>(this));
  return static_cast<int>(static_cast<std::uint32_t>(h ^ (h >> 32)));
}

std::string DoubleToString(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0.0) return "0";  // negative zero too
  // Shortest round-trip digits, then laid out as the managed runtime does:
  // plain notation for decimal exponents -4 to 14, otherwise "d.dddE+XX".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string sci(buf, res.ptr);
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] >= '0' && sci[i] <= '9') digits += sci[i];
  // 1500 arrives as "1.5e+03", which gives the digits "15" and the exponent 3.
  const int exponent = std::stoi(sci.substr(e + 1));
  // Built with append only: GCC 12 at -O3 reports a false -Wrestrict on
  // operator+ of a literal and a temporary string.
  std::string text;
  if (value < 0) text.push_back('-');
  if (exponent >= 15 || exponent < -4) {
    text.push_back(digits[0]);
    if (digits.size() > 1) text.append(1, '.').append(digits, 1, std::string::npos);
    const int mag = exponent < 0 ? -exponent : exponent;
    text.append(exponent < 0 ? "E-" : "E+");
    if (mag < 10) text.push_back('0');
    text.append(std::to_string(mag));
  } else if (exponent >= 0) {
    // For 1500 four integer digits are due and two exist, so two zeros follow; 12.5 has digits
    // "125" and exponent 1, so the point goes after "12".
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      text.append(digits).append(intDigits - digits.size(), '0');
    } else {
      text.append(digits, 0, intDigits).append(1, '.').append(digits, intDigits, std::string::npos);
    }
  } else {
    // 0.05 has exponent -2, so one zero stands between the point and the 5.
    text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
  }
  return text;
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName)
    : ArgumentOutOfRangeException(paramName,
                                  "Specified argument was out of the range of valid values.") {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName,
                                                         std::string message)
    : paramName_(std::move(paramName)), message_(std::move(message)) {
  // what() returns this joined text; an empty name adds no second line.
  if (!paramName_.empty()) message_.append("\nParameter name: ").append(paramName_);
}

}  // namespace KelLibNet
