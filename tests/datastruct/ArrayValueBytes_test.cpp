// The bytewise default order and hash of arrays read an element's value,
// never its vtable pointer; element types without value bytes use their own
// order or ask for one.
#include <gtest/gtest.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

using KelLib::Array;
using KelLib::ArrayTraits;
using KelLib::Line;

// A value derived from Line, as Arc is: another vtable, the same chord.
class BentLine final : public Line {
 public:
  using Line::Line;
  double Length() const noexcept override { return 2.0 * Line::Length(); }
  double bend = 0.25;
};

// The default hash written out over the six coordinates in field order.
unsigned HashOfCoordinates(const Line& l) {
  const double v[6] = {l.X1, l.Y1, l.X2, l.Y2, l.Z1, l.Z2};
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, v, sizeof v);
  unsigned h = 0;
  for (unsigned k = 0; k < sizeof bytes; ++k) h += unsigned{bytes[k]} * (k + 1u) * 7u;
  return h;
}

TEST(ArrayValueBytes, LinesCompareAndHashTheirCoordinatesOnly) {
  const Line plain(1, 2, 3, 4, 5, 6);
  const BentLine bent(1, 2, 3, 4, 5, 6);
  // Same coordinates, different vtables: equal, same hash.
  EXPECT_EQ(ArrayTraits<Line>::Compare(plain, bent), 0);
  EXPECT_EQ(ArrayTraits<Line>::Hash(&plain), ArrayTraits<Line>::Hash(&bent));
  EXPECT_EQ(ArrayTraits<Line>::Hash(&plain), HashOfCoordinates(plain));

  // The order is that of the coordinate bytes in field order: X1 decides
  // first, and only through its bytes (little-endian: the low byte first).
  const Line x1Low(1.0, 9, 9, 9, 9, 9);
  const Line x1High(std::nextafter(1.0, 2.0), 0, 0, 0, 0, 0);
  EXPECT_EQ(ArrayTraits<Line>::Compare(x1Low, x1High), -1);
  EXPECT_EQ(ArrayTraits<Line>::Compare(x1High, x1Low), 1);

  Array<Line> lines(10);
  lines.Append(plain);
  EXPECT_EQ(lines.IndexOf(bent), 0);
  EXPECT_EQ(lines.HashValue(nullptr), HashOfCoordinates(plain) * 119u);
}

TEST(ArrayValueBytes, TypesWithoutValueBytesUseTheirOwnOrder) {
  Array<std::string> words;
  for (const char* w : {"pear", "apple", "fig"}) words.Append(w);
  words.Sort();
  EXPECT_EQ(words[0], "apple");
  EXPECT_EQ(words[2], "pear");
  EXPECT_EQ(words.IndexOf("fig"), 1);
}

struct Unordered {
  std::string text;
};

TEST(ArrayValueBytes, TypesWithoutAnyOrderAskForOne) {
  Array<Unordered> items;
  items.Append(Unordered{"a"});
  EXPECT_THROW(items.Contains(Unordered{"a"}), KelLib::KelExpInternal);
  EXPECT_THROW(items.HashValue(nullptr), KelLib::KelExpInternal);
  items.SetCompare([](const Unordered& x, const Unordered& y) { return x.text.compare(y.text); });
  EXPECT_TRUE(items.Contains(Unordered{"a"}));
}

TEST(ArrayValueBytes, OwnedLinesAreFreedWholeThroughTheBasePointer) {
  // Under AddressSanitizer a wrong size or address in the release shows here.
  std::unique_ptr<Line> line = std::make_unique<Line>(0, 0, 0, 3, 4, 0);
  std::unique_ptr<Line> bent(new BentLine(0, 0, 0, 3, 4, 0));
  EXPECT_DOUBLE_EQ(line->Length(), 5.0);
  EXPECT_DOUBLE_EQ(bent->Length(), 10.0);
}

}  // namespace
