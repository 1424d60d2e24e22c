// The exchange shape as a value: a point holds no body, the others a block
// per member they hold, which copies deeply and moves without copying;
// members made in any order keep each other; reading points from any
// format allocates no body.
#include <kellib/io/Files.h>
#include <kellib/io/Wkb.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

Shape Polygon() {
  Shape s;
  s.kind = ShapeKind::Polygon;
  s.layer = "PARCELS";
  PolyArc ring;
  ring.Append(IoTest::Grid, 0.0, false);
  ring.Append(IoTest::Grid + Point3d(10, 0, 0), -1.5, false);
  ring.Append(IoTest::Grid + Point3d(0, 10, 0), 0.0, false);
  ring.Append(IoTest::Grid, 0.0, false);
  s.rings().push_back(ring);
  s.attributes()["name"] = std::string("lot 7");
  Shape part;
  part.kind = ShapeKind::Chain;
  part.chain() = ring;
  s.parts().push_back(part);
  return s;
}

TEST(Shape, ReadingWithoutABodyGivesEmptyValuesAndAllocatesNone) {
  const Shape p;
  EXPECT_FALSE(p.HasBody());
  EXPECT_EQ(p.chain().Length(), 0u);
  EXPECT_TRUE(p.rings().empty());
  EXPECT_TRUE(p.parts().empty());
  EXPECT_TRUE(p.attributes().empty());
  EXPECT_EQ(p.circle().Radius(), 0.0);
  EXPECT_EQ(p.arc().Curvature(), 0.0);
  EXPECT_FALSE(p.HasBody());
  // Copies and moves of a point stay without one.
  Shape q = p;
  Shape r = std::move(q);
  EXPECT_FALSE(r.HasBody());
  // Writing through an accessor creates it.
  r.attributes()["code"] = 3.0;
  EXPECT_TRUE(r.HasBody());
}

TEST(Shape, CopiesAreDeepAndMovesTakeTheBody) {
  const Shape original = Polygon();
  Shape copy = original;
  copy.rings()[0][1] = Point3d(0, 0, 0);
  copy.parts()[0].chain().SetCurvatureAt(0, 2.0);
  copy.attributes()["name"] = std::string("lot 8");
  EXPECT_EQ(original.rings()[0][1], IoTest::Grid + Point3d(10, 0, 0));
  EXPECT_EQ(original.parts()[0].chain().CurvatureAt(0), -1.5);
  EXPECT_EQ(std::get<std::string>(original.attributes().at("name")), "lot 7");

  // Assignment over a shape with a body, over one without, and to itself.
  Shape target = Polygon();
  target = copy;
  EXPECT_EQ(std::get<std::string>(target.attributes().at("name")), "lot 8");
  Shape point;
  point = original;
  IoTest::ExpectSameShape(point, original);
  const Shape& alias = point;
  point = alias;
  IoTest::ExpectSameShape(point, original);
  point = Shape();
  EXPECT_FALSE(point.HasBody());
  EXPECT_EQ(point.kind, ShapeKind::Point);

  Shape moved = std::move(copy);
  EXPECT_EQ(moved.rings().size(), 1u);
  EXPECT_FALSE(copy.HasBody());  // NOLINT(bugprone-use-after-move): a moved-from shape holds nothing
}

// Each member made through its accessor, with a value of its own, and
// checked against that value and the address it was made at.
struct Member {
  const char* name;
  void (*make)(Shape&);
  const void* (*address)(const Shape&);
  const void* (*touch)(Shape&);  // the address the writing accessor gives
  bool (*holds)(const Shape&);  // the value `make` wrote
  bool (*absent)(const Shape&);  // the empty value of the const accessor
};
const Point3d kEnd = IoTest::Grid + Point3d(3, 4, 0);
const Member kMembers[] = {
    {"attributes", [](Shape& s) { s.attributes()["code"] = 7.0; },
     [](const Shape& s) -> const void* { return &s.attributes(); },
     [](Shape& s) -> const void* { return &s.attributes(); },
     [](const Shape& s) { return s.attributes().size() == 1 && std::get<double>(s.attributes().at("code")) == 7.0; },
     [](const Shape& s) { return s.attributes().empty(); }},
    {"arc", [](Shape& s) { s.arc() = Arc(-0.5, Line(IoTest::Grid, kEnd)); },
     [](const Shape& s) -> const void* { return &s.arc(); },
     [](Shape& s) -> const void* { return &s.arc(); },
     [](const Shape& s) { return s.arc().Curvature() == -0.5 && s.arc().Point2() == kEnd; },
     [](const Shape& s) { return s.arc().Curvature() == 0.0 && s.arc().Point2() == Point3d(); }},
    {"circle", [](Shape& s) { s.circle() = Circle(kEnd, 2.5); },
     [](const Shape& s) -> const void* { return &s.circle(); },
     [](Shape& s) -> const void* { return &s.circle(); },
     [](const Shape& s) { return s.circle().Radius() == 2.5 && s.circle().Center() == kEnd; },
     [](const Shape& s) { return s.circle().Radius() == 0.0; }},
    {"chain", [](Shape& s) { s.chain().Append(kEnd, 0.0, false); },
     [](const Shape& s) -> const void* { return &s.chain(); },
     [](Shape& s) -> const void* { return &s.chain(); },
     [](const Shape& s) { return s.chain().Length() == 1 && s.chain()[0] == kEnd; },
     [](const Shape& s) { return s.chain().Length() == 0; }},
    {"rings", [](Shape& s) { s.rings().resize(2); },
     [](const Shape& s) -> const void* { return &s.rings(); },
     [](Shape& s) -> const void* { return &s.rings(); },
     [](const Shape& s) { return s.rings().size() == 2; },
     [](const Shape& s) { return s.rings().empty(); }},
    {"parts", [](Shape& s) { s.parts().resize(3); },
     [](const Shape& s) -> const void* { return &s.parts(); },
     [](Shape& s) -> const void* { return &s.parts(); },
     [](const Shape& s) { return s.parts().size() == 3; },
     [](const Shape& s) { return s.parts().empty(); }},
};
constexpr std::size_t kMemberCount = std::size(kMembers);

// Every order of making the members (a shape may hold attributes and a
// geometry, and code may write a second geometry over a copy): each made
// member keeps its value and its address, the others stay empty, and
// copies and moves carry them all.
TEST(Shape, MembersMadeInAnyOrderKeepEachOtherAndTheirPlace) {
  std::array<std::size_t, kMemberCount> order;
  for (std::size_t i = 0; i < kMemberCount; ++i) order[i] = i;
  do {
    Shape s;
    s.layer = "ORDER";
    std::array<const void*, kMemberCount> at{};
    for (std::size_t step = 0; step < kMemberCount; ++step) {
      const Member& made = kMembers[order[step]];
      made.make(s);
      at[order[step]] = made.address(s);
      for (std::size_t k = 0; k < kMemberCount; ++k) {
        const bool done = std::find(order.begin(), order.begin() + step + 1, k) != order.begin() + step + 1;
        SCOPED_TRACE(std::string(made.name) + " made, checking " + kMembers[k].name);
        if (done) {
          ASSERT_TRUE(kMembers[k].holds(s));
          ASSERT_EQ(kMembers[k].address(s), at[k]);
          // Writing through the accessor again finds the same block.
          ASSERT_EQ(kMembers[k].touch(s), at[k]);
        } else {
          ASSERT_TRUE(kMembers[k].absent(s));
        }
      }
    }
    const Shape copy = s;
    Shape moved = std::move(s);
    for (std::size_t k = 0; k < kMemberCount; ++k) {
      SCOPED_TRACE(kMembers[k].name);
      EXPECT_TRUE(kMembers[k].holds(copy));
      EXPECT_NE(kMembers[k].address(copy), at[k]);  // deep
      EXPECT_EQ(kMembers[k].address(moved), at[k]);  // taken, not copied
    }
    EXPECT_EQ(copy.layer, "ORDER");
  } while (std::next_permutation(order.begin(), order.end()));
}

// One member alone, for each: the others read empty, and a copy and a
// copy assigned over a shape holding other members hold that member only.
TEST(Shape, ASingleMemberCopiesAlone) {
  for (std::size_t m = 0; m < kMemberCount; ++m) {
    SCOPED_TRACE(kMembers[m].name);
    Shape s;
    kMembers[m].make(s);
    Shape target = Polygon();
    target = s;
    for (const Shape* c : {&s, &target}) {
      ASSERT_TRUE(c->HasBody());
      for (std::size_t k = 0; k < kMemberCount; ++k)
        EXPECT_TRUE(k == m ? kMembers[k].holds(*c) : kMembers[k].absent(*c)) << kMembers[k].name;
    }
  }
}

// A curve stroked into a chain keeps the shape's layer, Z and attributes,
// and holds the chain only (the curve it replaced is gone, not left behind).
TEST(Shape, LinearizedCurvesHoldTheirChainOnly) {
  Shape arc;
  arc.kind = ShapeKind::Arc;
  kMembers[1].make(arc);
  Shape circle;
  circle.kind = ShapeKind::Circle;
  kMembers[2].make(circle);
  for (Shape* s : {&arc, &circle}) {
    s->layer = "CURVES";
    s->hasZ = true;
    kMembers[0].make(*s);
    const Shape out = Linearized(*s, 0.01);
    SCOPED_TRACE(KindName(s->kind));
    EXPECT_EQ(out.kind, ShapeKind::Chain);
    EXPECT_EQ(out.layer, "CURVES");
    EXPECT_TRUE(out.hasZ);
    EXPECT_GT(out.chain().Length(), 2u);
    for (std::size_t k = 1; k < kMemberCount; ++k) {
      if (k != 3) {  // all but the chain
        EXPECT_TRUE(kMembers[k].absent(out)) << kMembers[k].name;
      }
    }
    EXPECT_TRUE(kMembers[0].holds(out));
  }
}

// Points without names or properties, in every format that reads them.
TEST(Shape, PointsReadFromEveryFormatHaveNoBody) {
  Shape grid;
  grid.point = IoTest::Grid + Point3d(0.25, 0.5, 12.125);
  grid.hasZ = true;
  const std::vector<std::uint8_t> wkb = WriteWkb(grid);
  struct Case {
    const char* name;
    FileFormat format;
    std::string bytes;
  };
  const Case cases[] = {
      {"DXF", FileFormat::Dxf,
       "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nSURVEY\n10\n512345.928\n20\n5432110.376\n30\n12.125\n"
       "0\nPOINT\n8\nSURVEY\n10\n512346\n20\n5432110\n0\nENDSEC\n0\nEOF\n"},
      {"WKT", FileFormat::Wkt, "POINT Z (512345.928 5432110.376 12.125)\nPOINT (512346 5432110)\nPOINT EMPTY\n"},
      {"WKB", FileFormat::Wkb, std::string(wkb.begin(), wkb.end())},
      {"GeoJSON", FileFormat::GeoJson,
       R"({"type":"FeatureCollection","features":[)"
       R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[512345.928,5432110.376,12.125]}},)"
       R"({"type":"Feature","properties":null,"geometry":{"type":"Point","coordinates":[512346,5432110]}}]})"},
      {"GeoJSON geometry", FileFormat::GeoJson, R"({"type":"Point","coordinates":[512346,5432110]})"},
      {"LandXML", FileFormat::LandXml,
       "<LandXML><CgPoints><CgPoint>5432110.376 512345.928 12.125</CgPoint><CgPoint>5432110 512346</CgPoint>"
       "</CgPoints></LandXML>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawing d = ReadBytes(c.bytes, c.format, c.name);
    ASSERT_FALSE(d.shapes.empty());
    for (const Shape& s : d.shapes) {
      EXPECT_EQ(s.kind, ShapeKind::Point);
      EXPECT_FALSE(s.HasBody());
    }
  }
  // The parts of a multipoint are points without bodies too.
  const Drawing multi = ReadBytes("MULTIPOINT Z ((512345 5432109 1), (512346 5432110 2))", FileFormat::Wkt, "multi");
  ASSERT_EQ(multi.shapes.size(), 1u);
  ASSERT_EQ(multi.shapes[0].parts().size(), 2u);
  for (const Shape& part : multi.shapes[0].parts()) {
    EXPECT_TRUE(part.hasZ);
    EXPECT_FALSE(part.HasBody());
  }
}

}  // namespace
