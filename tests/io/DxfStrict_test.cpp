// DXF files that crashed, hung or lost data through the old reader and
// writer, each as a tiny file: refused with the line and what was expected,
// or read with every entity in world coordinates.
#include <kellib/io/Dxf.h>
#include <kellib/io/detail/DxfStream.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

// An ENTITIES section around `body`, with a header when `header` is given.
std::string File(const std::string& body, const std::string& header = "") {
  std::string s;
  if (!header.empty()) s += "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

// The message, the same whether the text is read whole or in small pieces
// (a boundary inside the lines that break).
std::string Refusal(const std::string& text) {
  std::string whole = "(read without error)", inPieces = whole;
  try {
    ReadDxf(std::string_view(text));
  } catch (const FormatError& e) {
    whole = e.what();
  }
  std::istringstream in(text);
  try {
    detail::ReadDxfInPieces(in, text.size(), {}, 7);
  } catch (const FormatError& e) {
    inPieces = e.what();
  }
  EXPECT_EQ(inPieces, whole);
  return whole;
}

const std::string Line400 = [] {
  std::string b;
  for (int i = 0; i < 400; ++i) b += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n1\n21\n1\n";
  return File(b);
}();

TEST(DxfStrict, MalformedFilesAreRefusedWithLineAndReason) {
  const struct {
    const char* what;
    std::string text;
    const char* message;  // must appear in the FormatError
  } cases[] = {
      // Group codes: digits only, right-aligned.
      {"signed count code (heap overflow)", "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n+90\n1073741824\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n",
       "line 7: expected a group code"},
      {"vertical tab before a code", File("0\nLWPOLYLINE\n\v90\n1\n10\n1\n20\n2\n"), "line 7: expected a group code"},
      {"signed entity code", File("+0\nLINE\n"), "line 5: expected a group code"},
      {"blank after a code", File("0 \nLINE\n"), "line 5: expected a group code"},
      {"blank inside a code", File("0\nLINE\n1 0\n5\n"), "line 7: expected a group code"},
      {"code out of range", File("0\nLINE\n1072\n5\n"), "line 7: expected a group code"},
      {"tab before a code", File("\t0\nLINE\n"), "line 5: expected a group code"},
      // Values parse whole, finite, in range.
      {"nan", File("0\nPOINT\n10\nnan\n20\n0\n"), "line 8: expected a finite number for group 10"},
      {"inf", File("0\nPOINT\n10\ninf\n20\n0\n"), "line 8: expected a finite number"},
      {"empty number", File("0\nPOINT\n10\n\n20\n0\n"), "line 8: expected a finite number"},
      {"letters", File("0\nPOINT\n10\nabc\n"), "line 8: expected a finite number"},
      {"trailing letters", File("0\nPOINT\n10\n12abc\n"), "line 8: expected a finite number"},
      {"overflowing number", File("0\nPOINT\n10\n1e309\n"), "line 8: expected a finite number"},
      {"integer out of range", File("0\nLWPOLYLINE\n70\n99999\n"), "line 8: expected an integer -32768 ... 32767"},
      {"real for an integer", File("0\nLWPOLYLINE\n70\n1.5\n"), "line 8: expected an integer"},
      // Counts agree with what follows.
      {"fewer vertices announced", File("0\nLWPOLYLINE\n90\n2\n10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n2\n"),
       "line 5: LWPOLYLINE announces 2 vertices (group 90) but has 3"},
      {"more vertices announced", File("0\nLWPOLYLINE\n90\n1073741824\n10\n1\n20\n2\n"), "announces 1073741824 vertices"},
      {"vertex without Y", File("0\nLWPOLYLINE\n10\n1\n10\n2\n20\n2\n"), "line 7: LWPOLYLINE vertex without its Y"},
      // Sections and the file end.
      {"empty file", "", "line 1: expected 0 SECTION or 0 EOF, found the end of the file"},
      {"garbage", "hello world\n", "line 1: expected a group code"},
      {"NUL bytes (a sparse file)", std::string(1 << 20, '\0'), "line 1: expected a group code"},
      {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "binary DXF"},
      {"CR-only line ends", "0\rSECTION\r2\rENTITIES\r0\rENDSEC\r0\rEOF\r", "line 1: a carriage return inside the line"},
      {"code without its value", "0\nSECTION\n2\nENTITIES\n0", "line 6: expected the value of group 0"},
      {"no EOF", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", "line 7: expected 0 SECTION or 0 EOF, found the end"},
      {"no ENDSEC", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n0\nEOF\n", "section ENTITIES from line 1 has no end"},
      {"400-LINE file cut after 200", Line400.substr(0, Line400.find("0\nLINE\n", Line400.size() / 2)),
       "section ENTITIES from line 1 has no end"},
      {"400-LINE file cut inside a pair", Line400.substr(0, Line400.size() / 2 + 1), "found the end of the file"},
      {"polyline without SEQEND", File("0\nPOLYLINE\n70\n8\n0\nVERTEX\n10\n1\n0\nLINE\n"), "ends without SEQEND"},
      {"block without ENDBLK", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n0\nENDSEC\n0\nEOF\n", "ends without ENDBLK"},
      // Geometry the entity cannot have.
      {"zero extrusion", File("0\nCIRCLE\n40\n1\n210\n0\n220\n0\n230\n0\n"), "line 5: the extrusion direction"},
      {"zero radius", File("0\nCIRCLE\n10\n1\n40\n0\n"), "line 5: CIRCLE needs a positive radius"},
      {"arc without radius", File("0\nARC\n10\n1\n"), "ARC needs a positive radius"},
      {"zero INSERT scale", File("0\nINSERT\n2\nB\n41\n0\n"), "INSERT with a zero scale"},
      // Text the file's encoding does not define.
      {"byte outside cp1252", File("0\nPOINT\n8\nA\x81\n", "9\n$ACADVER\n1\nAC1015\n"),
       "line 18: byte 0x81 has no character in code page ANSI_1252"},
      {"invalid UTF-8 in R2018", File("0\nPOINT\n8\nA\xC3(\n", "9\n$ACADVER\n1\nAC1032\n"), "line 18: invalid UTF-8"},
      {"lone surrogate escape", File("0\nPOINT\n8\nA\\U+DC00\n"), "lone low surrogate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = Refusal(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// A stream is read in pieces, never whole: with a boundary anywhere (in a
// code, a value, a CR LF, a long name) the drawing is the one of the text.
TEST(DxfStrict, FilesReadInPiecesReadAsWhole) {
  std::vector<std::pair<std::string, std::string>> files;
  const auto corpus = std::filesystem::path(KELLIB_IO_TEST_DIR) / ".." / ".." / "fuzz" / "corpus" / "fuzz_dxf_reader";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream f(entry.path(), std::ios::binary);
    files.emplace_back(entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(f), {}));
  }
  ASSERT_GE(files.size(), 4u);
  files.emplace_back("400 lines", Line400);
  // CR LF line ends after a byte order mark, layer names far longer than a
  // piece, blocks inserted on them with attributes.
  std::string longName(3000, 'L');
  std::string crlf = "\xEF\xBB\xBF" "0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nBLOCK\r\n2\r\nB\r\n10\r\n0\r\n20\r\n0\r\n"
                     "0\r\nPOINT\r\n8\r\n0\r\n10\r\n1.25\r\n20\r\n2.5\r\n0\r\nENDBLK\r\n0\r\nENDSEC\r\n"
                     "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
  for (int i = 0; i < 40; ++i)
    crlf += "0\r\nINSERT\r\n8\r\n" + longName + std::to_string(i % 3) + "\r\n2\r\nB\r\n66\r\n1\r\n10\r\n" +
            std::to_string(512345 + i) + ".5\r\n20\r\n5432109.25\r\n70\r\n2\r\n44\r\n10\r\n"
            "0\r\nATTRIB\r\n2\r\nCODE\r\n1\r\nK" + std::to_string(i) + "\r\n0\r\nSEQEND\r\n";
  files.emplace_back("CR LF, long names, inserts", crlf + "0\r\nENDSEC\r\n0\r\nEOF");  // no line end at the end
  for (const auto& [name, text] : files) {
    const Drawing whole = ReadDxf(std::string_view(text));
    for (const std::size_t piece : {1, 7, 64, 1000}) {
      SCOPED_TRACE(name + " in pieces of " + std::to_string(piece));
      std::istringstream in(text);
      const Drawing d = detail::ReadDxfInPieces(in, text.size(), {}, piece);
      ASSERT_EQ(d.shapes.size(), whole.shapes.size());
      for (std::size_t i = 0; i < d.shapes.size(); ++i) {
        IoTest::ExpectSameShape(d.shapes[i], whole.shapes[i]);  // bit for bit
        EXPECT_EQ(d.shapes[i].layer, whole.shapes[i].layer);
        EXPECT_EQ(d.shapes[i].attributes(), whole.shapes[i].attributes());
      }
      EXPECT_EQ(d.skipped, whole.skipped);
      EXPECT_EQ(d.notes, whole.notes);
    }
  }
  // Two columns of the block for each INSERT.
  const Drawing inserts = ReadDxf(std::string_view(files.back().second));
  ASSERT_EQ(inserts.shapes.size(), 80u);
  EXPECT_EQ(inserts.shapes[2].layer, longName + "1");
  EXPECT_EQ(std::get<std::string>(inserts.shapes[79].attributes().at("CODE")), "K39");
}

TEST(DxfStrict, ForgedBlocksCannotExhaustMemoryOrRecurse) {
  const std::string blocks = "0\nSECTION\n2\nBLOCKS\n"
                             "0\nBLOCK\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nENDBLK\n"
                             "0\nBLOCK\n2\nDOT\n0\nPOINT\n10\n1\n0\nENDBLK\n"
                             "0\nBLOCK\n2\nTEXTONLY\n0\nTEXT\n1\nx\n0\nENDBLK\n0\nENDSEC\n";
  auto withInsert = [&](const std::string& insert) {
    return blocks + "0\nSECTION\n2\nENTITIES\n" + insert + "0\nENDSEC\n0\nEOF\n";
  };
  EXPECT_NE(Refusal(withInsert("0\nINSERT\n2\nSELF\n")).find("nested deeper than 16"), std::string::npos);
  // 32767 x 32767 copies from a few bytes: refused once the copies pass
  // what the file could justify, also when every copy is skipped.
  for (const char* block : {"DOT", "TEXTONLY"}) {
    SCOPED_TRACE(block);
    const std::string m = Refusal(withInsert(std::string("0\nINSERT\n2\n") + block + "\n70\n32767\n71\n32767\n"));
    EXPECT_NE(m.find("expand to more than"), std::string::npos) << m;
  }
  // A modest array reads, with every copy.
  const Drawing d = ReadDxf(std::string_view(withInsert("0\nINSERT\n2\nDOT\n70\n3\n71\n2\n44\n10\n45\n100\n")));
  ASSERT_EQ(d.shapes.size(), 6u);
  EXPECT_EQ(d.shapes[5].point.X, 21);
  EXPECT_EQ(d.shapes[5].point.Y, 100);
  EXPECT_EQ(d.skipped.count("INSERT of an undefined block"), 0u);
  EXPECT_EQ(ReadDxf(std::string_view(withInsert("0\nINSERT\n2\nNONE\n"))).skipped.at("INSERT of an undefined block"), 1u);
}

TEST(DxfStrict, UnequalInsertScalesMakeEllipsesOfCircles) {
  // A unit circle inserted at grid coordinates with x scaled by 2: the
  // ellipse (x/2)^2 + y^2 = 1 around the insertion point, as chords.
  const std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nC\n0\nCIRCLE\n40\n1\n0\nENDBLK\n0\nENDSEC\n"
                           "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nC\n10\n512345.678\n20\n5432109.876\n41\n2\n"
                           "0\nENDSEC\n0\nEOF\n";
  const Drawing d = ReadDxf(std::string_view(text));
  ASSERT_EQ(d.shapes.size(), 1u);
  ASSERT_EQ(d.shapes[0].kind, ShapeKind::Chain);
  EXPECT_EQ(d.notes.size(), 1u);
  const PolyArc& e = d.shapes[0].chain();
  EXPECT_GT(e.Length(), 50u);
  for (unsigned i = 0; i < e.Length(); ++i) {
    const double x = (e[i].X - 512345.678) / 2, y = e[i].Y - 5432109.876;
    EXPECT_NEAR(x * x + y * y, 1, 1e-8);  // the grid offset costs digits
  }
}

TEST(DxfStrict, EntityCoordinateSystemsGiveWorldCoordinates) {
  // A mirrored CIRCLE: OCS x = -world x.
  const Drawing c = ReadDxf(std::string_view(File("0\nCIRCLE\n10\n-512345.678\n20\n5432109.876\n30\n0\n40\n2\n210\n0\n220\n0\n230\n-1\n")));
  ASSERT_EQ(c.shapes.size(), 1u);
  EXPECT_EQ(c.shapes[0].circle().Center().X, 512345.678);
  EXPECT_EQ(c.shapes[0].circle().Center().Y, 5432109.876);
  // A mirrored ARC from 0 to 90 degrees in its OCS runs clockwise in plan
  // from (-x0 - r, y0) to (-x0, y0 + r).
  const Drawing a = ReadDxf(std::string_view(File("0\nARC\n10\n-100\n20\n50\n40\n2\n50\n0\n51\n90\n230\n-1\n")));
  ASSERT_EQ(a.shapes[0].kind, ShapeKind::Arc);
  EXPECT_EQ(a.shapes[0].arc().X1, 98);
  EXPECT_NEAR(a.shapes[0].arc().X2, 100, 1e-13);
  EXPECT_NEAR(a.shapes[0].arc().Y2, 52, 1e-13);
  EXPECT_GT(a.shapes[0].arc().Curvature(), 0);  // clockwise: bows left
  EXPECT_NEAR(a.shapes[0].arc().Radius(), 2, 1e-12);
  // A mirrored LWPOLYLINE with elevation: x and z flip, the bulge turns.
  const Drawing p = ReadDxf(std::string_view(File("0\nLWPOLYLINE\n90\n2\n38\n5\n10\n1\n20\n0\n42\n1\n10\n3\n20\n0\n230\n-1\n")));
  const PolyArc& ch = p.shapes[0].chain();
  EXPECT_EQ(ch[0], Point3d(-1, 0, -5));
  EXPECT_EQ(ch[1], Point3d(-3, 0, -5));
  EXPECT_EQ(ch.CurvatureAt(0), -CurvatureFromBulge(1, ch[0], ch[1]));
  // A circle tilted 45 degrees about Y is an ellipse in plan: chords on
  // the circle in space, within the sagitta, and a note says so.
  const double h = std::sqrt(0.5);
  const Drawing e = ReadDxf(std::string_view(File("0\nCIRCLE\n10\n0\n20\n0\n30\n0\n40\n10\n210\n" + std::to_string(h) +
                                                  "\n220\n0\n230\n" + std::to_string(h) + "\n")));
  ASSERT_EQ(e.shapes[0].kind, ShapeKind::Chain);
  ASSERT_EQ(e.notes.size(), 1u);
  EXPECT_NE(e.notes[0].find("ellipses in plan"), std::string::npos);
  const PolyArc& el = e.shapes[0].chain();
  EXPECT_TRUE(el.IsClosed());
  double maxX = 0, maxY = 0;
  for (unsigned i = 0; i + 1 < el.Length(); ++i) {
    EXPECT_NEAR(std::sqrt(el[i].X * el[i].X + el[i].Y * el[i].Y + el[i].Z * el[i].Z), 10, 1e-12);
    const Point3d m((el[i].X + el[i + 1].X) / 2, (el[i].Y + el[i + 1].Y) / 2, (el[i].Z + el[i + 1].Z) / 2);
    EXPECT_LE(10 - std::sqrt(m.X * m.X + m.Y * m.Y + m.Z * m.Z), 0.001);
    maxX = std::max(maxX, std::fabs(el[i].X));
    maxY = std::max(maxY, std::fabs(el[i].Y));
  }
  EXPECT_NEAR(maxY, 10, 0.01);
  EXPECT_NEAR(maxX, 10 * h, 0.01);  // the short axis
}

TEST(DxfStrict, WhatTheOldReaderLostIsRead) {
  // R12 contours: the POLYLINE's elevation is the height of its vertices.
  const Drawing c = ReadDxf(std::string_view(File(
      "0\nPOLYLINE\n66\n1\n10\n0\n20\n0\n30\n100.5\n70\n0\n0\nVERTEX\n10\n1\n20\n2\n0\nVERTEX\n10\n3\n20\n4\n0\nSEQEND\n")));
  ASSERT_EQ(c.shapes.size(), 1u);
  EXPECT_EQ(c.shapes[0].chain()[1], Point3d(3, 4, 100.5));
  // Paper space is counted, not merged, and read when asked for.
  const std::string paper = File("0\nLINE\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n0\nPOINT\n10\n5\n20\n5\n");
  const Drawing m = ReadDxf(std::string_view(paper));
  EXPECT_EQ(m.shapes.size(), 1u);
  EXPECT_EQ(m.skipped.at("paper space LINE"), 1u);
  DxfReadOptions withPaper;
  withPaper.paperSpace = true;
  EXPECT_EQ(ReadDxf(std::string_view(paper), withPaper).shapes.size(), 2u);
  // An LWPOLYLINE without its count has the vertices it has, none from the
  // one before.
  const Drawing g = ReadDxf(std::string_view(File("0\nLWPOLYLINE\n90\n3\n10\n0\n20\n0\n10\n1\n20\n0\n10\n2\n20\n0\n"
                                                  "0\nLWPOLYLINE\n10\n7\n20\n7\n10\n8\n20\n8\n")));
  ASSERT_EQ(g.shapes.size(), 2u);
  ASSERT_EQ(g.shapes[1].chain().Length(), 2u);
  EXPECT_EQ(g.shapes[1].chain()[0], Point3d(7, 7, 0));
  // Right-aligned codes and padded values as writers put them; comments;
  // a 5000-character TEXT value (the old reader looped on 1024).
  const Drawing r = ReadDxf(std::string_view(File("999\na comment\n  0\nTEXT\n  1\n" + std::string(5000, 'x') +
                                                  "\n  0\nPOINT\n 10\n   1.5\n 20\n  -2\n 70\n     1\n")));
  ASSERT_EQ(r.shapes.size(), 1u);
  EXPECT_EQ(r.shapes[0].point, Point3d(1.5, -2, 0));
  EXPECT_EQ(r.skipped.at("TEXT"), 1u);
}

TEST(DxfStrict, LayerNamesDecodeToUtf8) {
  const struct {
    const char* what;
    std::string header, layer, want;
  } cases[] = {
      {"R2000 without a code page: cp1252", "9\n$ACADVER\n1\nAC1015\n", "Stra\xDF" "e", "Straße"},
      {"R2000 cp1252", "9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n", "\x80 \x9A", "€ š"},
      {"R2000 cp1251", "9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nansi_1251\n", "\xC4\xEE\xF0", "Дор"},
      {"R2000 cp1250", "9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1250\n", "\xB9", "ą"},
      {"escapes", "9\n$ACADVER\n1\nAC1015\n", "\\U+0414\\U+D83D\\U+DE00", "Д😀"},
      {"R2018 UTF-8", "9\n$ACADVER\n1\nAC1032\n9\n$DWGCODEPAGE\n3\nANSI_1252\n", "Straße", "Straße"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Drawing d = ReadDxf(std::string_view(File("0\nPOINT\n8\n" + c.layer + "\n10\n1\n", c.header)));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_EQ(d.shapes[0].layer, c.want);
  }
}

TEST(DxfStrict, WriterKeepsEveryDigitAndNeverWritesHalfAFile) {
  Drawing d;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> grid(-1.0, 1.0);
  for (double v : {1e300, -1e300, 5e-18, 4.9e-324, 1.7976931348623157e308, 512345.678, 5432109.876, 0.1}) {
    Shape s;
    s.point = {v, 1, -v};
    d.shapes.push_back(s);
  }
  for (int i = 0; i < 200; ++i) {
    Shape s;
    s.point = {IoTest::Grid.X + grid(rng) * 1e3, IoTest::Grid.Y + grid(rng) * 1e3, grid(rng) * 1e2};
    d.shapes.push_back(s);
  }
  // A tiny chord with a huge bulge (a fixed buffer overflowed on these).
  Shape tight;
  tight.kind = ShapeKind::Chain;
  tight.chain().Append({0, 0, 0}, 0, false);
  tight.chain().Append({1e-12, 0, 0}, 1e280, false);
  d.shapes.push_back(tight);
  std::string text;
  WriteDxf(d, text);
  const Drawing back = ReadDxf(std::string_view(text));
  ASSERT_EQ(back.shapes.size(), d.shapes.size());
  for (std::size_t i = 0; i + 1 < d.shapes.size(); ++i) EXPECT_EQ(back.shapes[i].point, d.shapes[i].point) << i;
  EXPECT_EQ(back.shapes.back().chain().CurvatureAt(0), 1e280);

  // A layer name far beyond any line buffer reads back whole.
  Drawing longName;
  Shape named;
  named.layer = std::string(3000, 'L');
  longName.shapes.push_back(named);
  WriteDxf(longName, text);
  EXPECT_EQ(ReadDxf(std::string_view(text)).shapes.at(0).layer, named.layer);

  // A layer name with a line break would inject groups: refused, and the
  // file is not created.
  Drawing bad;
  Shape s;
  s.layer = "a\n0\nCIRCLE\n40\n1e6";
  bad.shapes.push_back(s);
  const auto path = IoTest::Scratch("not_written.dxf");
  std::filesystem::remove(path);
  try {
    WriteDxfFile(bad, path.string());
    ADD_FAILURE() << "a name with a line break was written";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("control character U+000A"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // Neither a non-finite coordinate.
  Drawing inf;
  Shape p;
  p.point = {HUGE_VAL, 0, 0};
  inf.shapes.push_back(p);
  EXPECT_THROW(WriteDxfFile(inf, path.string()), FormatError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DxfStrict, ToolRefusesWithExitOne) {
  IoTest::WriteFile(IoTest::Scratch("p.dxf"),
                    "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n+90\n1073741824\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n");
  IoTest::WriteFile(IoTest::Scratch("paper.dxf"), File("0\nLINE\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n"));
  IoTest::WriteFile(IoTest::Scratch("a.wkt"), "POINT (1e300 1)\n");
  const struct {
    std::string args;
    int status;
    const char* output;
  } cases[] = {
      {"info " + IoTest::Quote(IoTest::Scratch("p.dxf").string()), 1, "line 7: expected a group code"},
      {"info " + IoTest::Quote(IoTest::Scratch("paper.dxf").string()), 3, "paper space LINE 1"},
      {"info --paper-space " + IoTest::Quote(IoTest::Scratch("paper.dxf").string()), 0, "LINE         1"},
      {"convert " + IoTest::Quote(IoTest::Scratch("a.wkt").string()) + " " + IoTest::Quote(IoTest::Scratch("a.dxf").string()), 0, ""},
      {"info " + IoTest::Quote(IoTest::Scratch("a.dxf").string()), 0, "entities: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    const int status = IoTest::Run(std::string(KELLIB_TOOL) + " " + c.args + " 2>&1", &out);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
  }
}

}  // namespace
