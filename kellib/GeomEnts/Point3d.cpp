/*
 * Turns numbers into text in a stack buffer and writes it to the stream, points going coordinate
 * by coordinate through the double overload.
 */
#include <kellib/GeomEnts/Point3d.h>

#include <charconv>
#include <ostream>
#include <system_error>

namespace KelLib {

namespace {
template <class Float>
std::ostream& WriteShortestOf(std::ostream& os, Float value) {
  char text[64];  // the longest shortest form of a double is 24 characters
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  // to_chars adds no terminating null, so the length comes from r.ptr.
  return os.write(text, r.ptr - text);
}
}  // namespace

std::ostream& WriteShortest(std::ostream& os, double value) { return WriteShortestOf(os, value); }
// Kept apart from double: 0.1f prints as 0.1, but widened first it would print
// 0.10000000149011612.
std::ostream& WriteShortest(std::ostream& os, float value) { return WriteShortestOf(os, value); }

std::ostream& operator<<(std::ostream& os, const Point3d& p) {
  os << '(';
  WriteShortest(os, p.X) << ", ";
  WriteShortest(os, p.Y) << ", ";
  return WriteShortest(os, p.Z) << ')';
}

}  // namespace KelLib
