// kellib: converts, inspects, offsets, thins and draws survey geometry files
// (DXF, WKT, WKB, GeoJSON, LandXML; SVG pictures).
//
// Exit status: 0 done; 1 a file could not be read or written; 2 bad
// arguments (an unknown command, option, format or extension, an output that
// is the input); 3 done, but entities were skipped (their counts are
// printed). Outputs are written whole or not at all.
#include <kellib/Kel/KelExceptions.h>
#include <kellib/io/Crs.h>
#include <kellib/io/Files.h>
#include <kellib/io/Regions.h>
#include <kellib/regions/Buffer.h>
#include <kellib/drawing/ShapeIndex.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

// Carries one command from the argument list to an exit status. main offers the arguments first to
// the shape-index path, which reads its own options, and then to Parse and Run. Run settles
// formats and options, reads the input into a Drawing, filters it by layer, fills a second Drawing
// for the chosen command, then reprojects, rounds and writes that one. The region commands work on
// pointers into the input's shapes, so the input must stay unchanged until they finish. Errors
// travel as exceptions that main turns into a status; skipped entities are counted in the drawings
// and raise the status to 3.
constexpr int ExitFailure = 1, ExitUsage = 2, ExitSkipped = 3;
// Files with more entities than this get a progress line on stderr.
constexpr std::size_t ProgressEvery = 100000;
// A double has no more decimals than this to give.
constexpr int MaxPrecision = 17;

// Deliberately no std::exception: the handlers for file errors let it pass, so it reaches its own
// handler in main and gives status 2. FormatOf and Run turn some FormatErrors into this type for
// the same reason.
struct UsageError {
  std::string message;
};

const char* const MainHelp =
    "usage: kellib COMMAND [OPTIONS] ARGS\n"
    "\n"
    "commands:\n"
    "  convert IN OUT            convert between formats (chosen by extension)\n"
    "  info FILE                 entity counts, lengths, areas and extents\n"
    "  offset --dist D IN OUT    parallel chains at distance D\n"
    "  simplify --tol T IN OUT   thin chains (one pass; --max-deviation D for a bound)\n"
    "  svg IN OUT.svg            draw the file as an SVG picture\n"
    "  query FILE --near X,Y [--k N] | --box MINX,MINY,MAXX,MAXY\n"
    "                            the nearest entities, or those meeting a box\n"
    "  info --index FILE         what a shape index over the file holds\n"
    "  union A B OUT             the areas of A and B together (intersection A B OUT:\n"
    "                            what they share; difference A B OUT: A less B)\n"
    "  dissolve [--by NAME] IN OUT\n"
    "                            the areas of each layer (or attribute value) merged\n"
    "  buffer --dist D IN OUT    the area within D of every shape (D < 0 shrinks areas)\n"
    "\n"
    "formats: .dxf .wkt (one geometry per line) .wkb .geojson/.json .xml/.landxml;\n"
    "         .svg (write only). '-' is standard input or output, with --from FORMAT\n"
    "         or --to FORMAT (dxf, wkt, wkb, geojson, xml, svg).\n"
    "'kellib COMMAND --help' describes a command; 'kellib --version' prints the\n"
    "version. Exit status: 0 done, 1 file error, 2 bad arguments, 3 done but\n"
    "entities were skipped.\n";

// Doubles as the list of commands Parse accepts: a name without an entry is reported as unknown.
// The three overlay commands map to null because they share OverlayHelp, which Run prints in place
// of a null text. A new command needs an entry here as well as in the option lists below.
const std::map<std::string, const char*> CommandHelp = {
    {"convert",
     "usage: kellib convert [--sagitta S] [--to-crs EPSG:N] IN OUT\n"
     "Reads IN and writes OUT, each in the format of its extension. Arcs written to\n"
     "GeoJSON become chords with sagitta at most S (default 0.01). --to-crs\n"
     "reprojects (arcs stroked within S first). GeoJSON is written in WGS 84\n"
     "longitude/latitude when the input's CRS is known.\n"},
    {"info",
     "usage: kellib info FILE\n"
     "Prints the entities by kind (the top-level ones, then the parts nested in\n"
     "multi-geometries and collections) and by layer, the total length of the chains,\n"
     "lines, arcs and circles, the area of closed chains, polygons and circles, and\n"
     "the extents, which follow the arcs (an arc bowing out reaches beyond its ends).\n"},
    {"offset",
     "usage: kellib offset --dist D [--sagitta S] IN OUT\n"
     "Writes the parallel of every chain, line, arc, circle and polygon ring at\n"
     "distance D: positive to the right of travel, outwards for closed chains and\n"
     "circles. Arcs stay arcs; self-crossings are trimmed and loops running the wrong\n"
     "way dropped (one chain may give several pieces). Points are skipped.\n"},
    {"simplify",
     "usage: kellib simplify (--tol T [--max-len L] | --max-deviation D) [--sagitta S] IN OUT\n"
     "--tol T: one pass along each chain. A vertex is dropped when the vertex after it\n"
     "lies within T sideways of the line through the last kept vertex and its\n"
     "successor, unless the chain turns back there (more than 90 degrees) or, with\n"
     "--max-len L, it lies more than L from the last kept vertex. This is not a bound:\n"
     "where a chain bends gently a dropped vertex can end farther than T from the\n"
     "result. A segment merged from several becomes straight.\n"
     "--max-deviation D: Douglas-Peucker on the plan. Every dropped vertex lies within\n"
     "D of the result; arcs are kept whole with their ends, and only the straight runs\n"
     "between them are thinned.\n"
     "Other entities are copied.\n"},
    {"union", nullptr},
    {"intersection", nullptr},
    {"difference", nullptr},
    {"dissolve",
     "usage: kellib dissolve [--by NAME] [--regions] IN OUT\n"
     "Merges the areas (polygons, circles, closed chains) of each layer into one region:\n"
     "edges that neighbouring parcels share vanish, arcs stay arcs. With --by NAME the\n"
     "groups are the values of the attribute NAME instead (shapes without it form one\n"
     "group of their own), and each result keeps its value. Other shapes are skipped.\n"},
    {"buffer",
     "usage: kellib buffer --dist D [--ends round|flat] [--joins round|mitre|bevel]\n"
     "                     [--mitre-limit M] [--regions] IN OUT\n"
     "Writes the region within D of every shape: areas (polygons, circles, closed\n"
     "chains) grow by D, or shrink by -D when D is negative (a setback); lines, arcs and\n"
     "open chains get a band of half-width D with round or flat ends. Corners are\n"
     "joined round (arcs about the vertex, the default), mitre (cut square at M times D\n"
     "from the vertex, default 5) or bevel. Round ends and joins are exact arcs. Each\n"
     "result keeps its shape's layer and attributes; points, and chains at D <= 0, are\n"
     "skipped.\n"},
    {"svg",
     "usage: kellib svg [--width PX] IN OUT.svg\n"
     "Draws IN: one colour per layer, polygons filled, y up, fitted to PX pixels\n"
     "wide (default 800).\n"},
};

const char* const OverlayHelp =
    "usage: kellib union|intersection|difference [--regions] A B OUT\n"
    "Reads the areas (polygons, circles, closed chains) of A and of B, each file's\n"
    "areas taken together (overlapping ones count once), and writes one region: their\n"
    "union, what they share, or A less B. Arcs stay arcs and shared edges vanish. Other\n"
    "shapes are skipped. A or B may be '-' (not both).\n";
const char* const RegionsHelp =
    "  --regions       read areas by layer: the closed chains, circles and polygons of\n"
    "                  each layer nested into one region by containment, so that a\n"
    "                  closed chain inside another is a hole (DXF has no polygons)\n";
const char* const CommonHelp =
    "\n"
    "Every command also takes:\n"
    "  --from FORMAT   read IN in this format (dxf wkt wkb geojson xml); needed for '-'\n"
    "  --layer NAME    only the entities of this layer (repeat for more layers)\n"
    "  --crs EPSG:N    the input's coordinate reference system (or WKT)\n"
    "  --max-chords N  LandXML: chords of one file's spirals in all (default 1000000)\n"
    "  --paper-space   DXF: read the paper-space entities too (model space only\n"
    "                  otherwise; those not read are counted as skipped)\n";
const char* const WritingHelp =
    "Commands that write also take:\n"
    "  --to FORMAT     write OUT in this format (dxf wkt wkb geojson xml svg); needed\n"
    "                  for '-'\n"
    "  --precision N   round coordinates (and sagittas) to N decimals before a text\n"
    "                  format is written; an arc written as three points has a middle\n"
    "                  point computed from them, which can carry more\n"
    "  --linear S      arcs and circles as chords within sagitta S, for readers\n"
    "                  without curves\n"
    "  --in-place      allow OUT to be IN (otherwise refused, exit 2); the new file is\n"
    "                  still written whole beside the old one and then replaces it (a\n"
    "                  symbolic link stays a link). With --in-place, OUT may be left\n"
    "                  out.\n"
    "OUT is written to a temporary file in its folder and renamed over OUT only when\n"
    "complete: on any failure the old OUT is as it was.\n";

// The options, and the commands that take them ("*": every command).
enum class OptionKind { Flag, Number, Text, Texts };
// One row of the option table. The kind decides how Parse reads and stores the option: a Flag
// takes no value, a Number must be finite and the last one given wins, a Text also keeps the last
// one, and Texts collects every value in order.
struct OptionSpec {
  const char* name;
  OptionKind kind;
  const char* commands;  // space-separated
};
// query is absent from these lists because ShapeIndexCommand handles it before the table is
// consulted. The same goes for info when --index is present.
const char* const AllCommands = "convert info offset simplify svg union intersection difference dissolve buffer";
const char* const WritingCommands = "convert offset simplify svg union intersection difference dissolve buffer";
const char* const RegionCommands = "convert svg union intersection difference dissolve buffer";
// Parse matches on name and command together, so an option given to a command outside its list is
// reported as unknown for that command rather than silently ignored.
const OptionSpec Options[] = {
    {"--sagitta", OptionKind::Number, "convert offset simplify"},
    {"--dist", OptionKind::Number, "offset buffer"},
    {"--ends", OptionKind::Text, "buffer"},
    {"--joins", OptionKind::Text, "buffer"},
    {"--mitre-limit", OptionKind::Number, "buffer"},
    {"--by", OptionKind::Text, "dissolve"},
    {"--regions", OptionKind::Flag, RegionCommands},
    {"--tol", OptionKind::Number, "simplify"},
    {"--max-len", OptionKind::Number, "simplify"},
    {"--max-deviation", OptionKind::Number, "simplify"},
    {"--width", OptionKind::Number, "svg"},
    {"--from", OptionKind::Text, AllCommands},
    {"--layer", OptionKind::Texts, AllCommands},
    {"--to", OptionKind::Text, WritingCommands},
    {"--precision", OptionKind::Number, WritingCommands},
    {"--in-place", OptionKind::Flag, WritingCommands},
    {"--crs", OptionKind::Text, AllCommands},
    {"--max-chords", OptionKind::Number, AllCommands},
    {"--linear", OptionKind::Number, WritingCommands},
    {"--to-crs", OptionKind::Text, "convert"},
    {"--paper-space", OptionKind::Flag, AllCommands},
};

// `list` (space-separated names) names the command.
bool Listed(const char* list, const std::string& command) {
  // Splitting on white space compares whole names, so a command cannot match just a part of a
  // longer name in the list.
  std::istringstream names(list);
  for (std::string c; names >> c;)
    if (c == command) return true;
  return false;
}

bool Takes(const OptionSpec& o, const std::string& command) { return Listed(o.commands, command); }

// The whole text must be a number. from_chars ignores the locale and stops at the first character
// it cannot use, so "12abc" fails the end test. Empty text and values out of range come back as an
// error code, and "inf" and "nan", which from_chars does read, fail the isfinite test. Callers can
// therefore compare the result without thinking of NaN.
double ParseNumber(const std::string& option, const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    throw UsageError{option + " needs a finite number, not \"" + text + "\""};
  return v;
}

// The parsed command line. Option names are stored with their leading dashes, and an option that
// was not given has no entry, so callers can tell a missing value from a zero. `files` holds the
// inputs first and the output last.
struct Args {
  std::string command;
  std::vector<std::string> files;
  std::map<std::string, double> numbers;
  std::map<std::string, std::vector<std::string>> texts;
  std::set<std::string> flags;
  bool help = false, version = false;

  bool Writes() const { return command != "info"; }
  // The files read: A and B for the overlay commands.
  std::size_t Inputs() const { return IsOverlay(command) ? 2 : 1; }
  // Meaningful just for commands that write: for info the last file is the input itself. Parse has
  // checked the number of files by then, so the list is not empty.
  const std::string& Output() const { return files.back(); }
  static bool IsOverlay(const std::string& c) { return c == "union" || c == "intersection" || c == "difference"; }
  // Null when the option was not given. The pointer leads into the map and holds as long as these
  // Args live unchanged. An entry has at least one value, because Parse appends right after
  // creating it, so back() is valid.
  const std::string* Text(const std::string& name) const {
    const auto it = texts.find(name);
    return it == texts.end() ? nullptr : &it->second.back();
  }
};

Args Parse(int argc, char** argv) {
  Args a;
  if (argc < 2) throw UsageError{"no command given"};
  a.command = argv[1];
  // Help and version requests return before the file count is checked, so they need no file names.
  // Clearing the command tells Run to print the main help instead of one command's.
  if (a.command == "--help" || a.command == "-h" || a.command == "help") {
    a.help = true;
    a.command.clear();
    return a;
  }
  if (a.command == "--version") {
    a.version = true;
    return a;
  }
  if (!CommandHelp.count(a.command)) throw UsageError{"unknown command \"" + a.command + "\""};
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      a.help = true;
      return a;
    }
    // Only a double dash marks an option here, so a lone "-5" counts as a file name. Negative
    // values still work, since the value after an option is taken without looking at its first
    // character.
    if (arg.rfind("--", 0) != 0) {
      a.files.push_back(arg);  // "-" too: standard input or output
      continue;
    }
    // Both "--dist=-2.5" and "--dist -2.5" are accepted. In the first, '=' is at position 6,
    // giving the name "--dist" and the value "-2.5". Without '=' find returns npos, and substr
    // then yields the whole argument as the name.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionSpec* spec = nullptr;
    for (const auto& o : Options)
      if (name == o.name && Takes(o, a.command)) spec = &o;
    if (spec == nullptr) throw UsageError{"unknown option " + name + " for " + a.command};
    if (spec->kind == OptionKind::Flag) {
      if (eq != std::string::npos) throw UsageError{name + " takes no value"};
      a.flags.insert(name);
      continue;
    }
    std::string value;
    if (eq != std::string::npos)
      value = arg.substr(eq + 1);
    else if (i + 1 < argc)
      value = argv[++i];
    else
      throw UsageError{arg + " needs a value"};
    if (spec->kind == OptionKind::Number) {
      a.numbers[name] = ParseNumber(name, value);
    } else {
      if (value.empty()) throw UsageError{name + " needs a value"};
      // Clearing first lets a repeated Text option replace the earlier value, while a Texts option
      // such as --layer keeps adding to its list.
      if (spec->kind == OptionKind::Text) a.texts[name].clear();
      a.texts[name].push_back(value);
    }
  }
  // With --in-place the output may be left out: it is the (first) input.
  const std::size_t want = a.Inputs() + (a.Writes() ? 1 : 0);
  if (a.Writes() && a.flags.count("--in-place") && a.files.size() + 1 == want) a.files.push_back(a.files[0]);
  if (a.files.size() != want)
    throw UsageError{a.command + " takes " + std::to_string(want) + (want == 1 ? " file" : " files") + ", got " +
                     std::to_string(a.files.size())};
  // Standard input can be read once, so a second "-" would find nothing left.
  if (a.Inputs() == 2 && a.files[0] == "-" && a.files[1] == "-")
    throw UsageError{a.command + ": A and B cannot both be standard input"};
  return a;
}

// Progress lines for long runs. Callers pass the number already done, counting from 1. A run of
// 250000 reports at 100000 and 200000; a run of exactly 100000 stays silent because the total must
// exceed the threshold. The label is kept as a bare pointer, so it must outlive the object, as
// string literals do.
class Progress {
 public:
  explicit Progress(std::size_t total, const char* what) : total_(total), what_(what) {}
  void Step(std::size_t done) const {
    if (total_ > ProgressEvery && done % ProgressEvery == 0)
      std::fprintf(stderr, "%s %zu of %zu entities\n", what_, done, total_);
  }

 private:
  std::size_t total_;
  const char* what_;
};

// ---- info ------------------------------------------------------------------------

struct Totals {
  // Top-level entities by kind, and the parts nested inside multi-geometries
  // and collections by kind.
  std::map<std::string, std::size_t> kinds, nested, layers;
  std::size_t nestedCount = 0;
  double length = 0, area = 0;
  // The box starts inside out, at plus infinity for the minima and minus infinity for the maxima,
  // so the first point sets both sides. If no point arrives, minX stays above maxX, which is how
  // Info knows there are no extents. The initialisers use minX, so it must remain declared before
  // the others.
  double minX = std::numeric_limits<double>::infinity(), minY = minX, minZ = minX;
  double maxX = -minX, maxY = -minX, maxZ = -minX;
  void Extend(const Point3d& p) {
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    minZ = std::min(minZ, p.Z), maxZ = std::max(maxZ, p.Z);
  }
  // A bent segment also reaches the points of its circle furthest east,
  // north, west and south that lie on it: those on the side of the chord the
  // arc bows to (positive curvature: the left).
  void ExtendArc(const Arc& arc) {
    // The sign of the cross product of the chord with a candidate point tells its side: positive
    // is left of travel. Take the half circle of radius 1 from (-1,0) to (1,0) with positive
    // curvature. The chord is (2,0) and the north point, relative to the start, is (1,1), giving
    // 2, so it counts; the south point gives -2 and does not. East and west give 0, but they are
    // the ends, which Chain has added already.
    const Point3d a = arc.Point1(), b = arc.Point2(), c = arc.Center();
    const double r = arc.Radius();
    const double cx = b.X - a.X, cy = b.Y - a.Y;
    for (const auto& [ux, uy] : {std::pair{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}}) {
      // Relative to the chord's start, so that grid coordinates keep digits.
      const double qx = (c.X - a.X) + r * ux, qy = (c.Y - a.Y) + r * uy;
      if ((cx * qy - cy * qx) * arc.Curvature() > 0) Extend(Point3d(a.X + qx, a.Y + qy, a.Z));
    }
  }
  // Vertices first, then the bulges of bent segments. Segment i runs from vertex i to i + 1;
  // testing i + 1 < Length() rather than subtracting 1 keeps an empty chain from wrapping the
  // unsigned count round to a huge number.
  void Chain(const PolyArc& c) {
    length += c.GeomLength();
    for (unsigned i = 0; i < c.Length(); ++i) Extend(c[i]);
    for (unsigned i = 0; i + 1 < c.Length(); ++i)
      if (c.IsBent(i)) ExtendArc(c.ArcAt(i));
  }
  // Recurses through multi-geometries and collections. The depth decides which table the kind is
  // counted in, but lengths, areas and extents add up over every level. A container itself
  // contributes nothing but its count, so no measure is taken twice.
  void Add(const Shape& s, int depth) {
    ++(depth == 0 ? kinds : nested)[KindName(s.kind)];
    if (depth > 0) ++nestedCount;
    switch (s.kind) {
      case ShapeKind::Point:
        if (!s.empty) Extend(s.point);
        break;
      case ShapeKind::Line:
      case ShapeKind::Arc: Chain(PolyArc(s.arc())); break;
      case ShapeKind::Circle:
        length += s.circle().Circumference();
        area += s.circle().Area();
        // The two opposite corners of the square around the circle are enough to set all four plan
        // limits. They are not points of the circle, and the height stays that of the centre.
        Extend(s.circle().Center() + Point3d(s.circle().Radius(), s.circle().Radius(), 0));
        Extend(s.circle().Center() - Point3d(s.circle().Radius(), s.circle().Radius(), 0));
        break;
      case ShapeKind::Chain:
        Chain(s.chain());
        if (s.chain().IsClosed()) area += s.chain().Area();
        break;
      // Ring 0 is the outline and later rings are holes. A 10 by 10 square with a 2 by 2 hole adds
      // 100 - 4 = 96 to the area, while the length counts both outlines, 40 + 8 = 48.
      case ShapeKind::Polygon:
        for (std::size_t i = 0; i < s.rings().size(); ++i) {
          Chain(s.rings()[i]);
          area += (i == 0 ? 1 : -1) * s.rings()[i].Area();  // holes are taken out
        }
        break;
      default:
        for (const auto& p : s.parts()) Add(p, depth + 1);
    }
  }
};

int Info(const Drawing& d) {
  Totals t;
  const Progress progress(d.shapes.size(), "measured");
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    t.Add(d.shapes[i], 0);
    // Layers are counted for top-level entities alone, so these counts add up to the number of
    // entities. The maps are ordered, which makes the printed lists come out sorted by name.
    ++t.layers[d.shapes[i].layer.empty() ? "(none)" : d.shapes[i].layer];
    progress.Step(i + 1);
  }
  std::printf("entities: %zu\n", d.shapes.size());
  for (const auto& [k, n] : t.kinds) std::printf("  %-12s %zu\n", k.c_str(), n);
  if (t.nestedCount > 0) {
    std::printf("parts inside multi-geometries and collections: %zu\n", t.nestedCount);
    for (const auto& [k, n] : t.nested) std::printf("  %-12s %zu\n", k.c_str(), n);
  }
  std::printf("layers: %zu\n", t.layers.size());
  for (const auto& [k, n] : t.layers) std::printf("  %-12s %zu\n", k.c_str(), n);
  std::printf("length: %.6f\narea: %.6f\n", t.length, t.area);
  if (t.minX <= t.maxX)
    std::printf("extents: x %.6f .. %.6f, y %.6f .. %.6f, z %.6f .. %.6f\n", t.minX, t.maxX, t.minY, t.maxY,
                t.minZ, t.maxZ);
  else
    std::printf("extents: none\n");
  return 0;
}

// ---- offset and simplify ----------------------------------------------------------

Shape ChainShape(PolyArc c, const Shape& from) {
  Shape s;
  s.kind = ShapeKind::Chain;
  s.layer = from.layer;
  s.hasZ = from.hasZ;
  s.chain() = std::move(c);
  return s;
}

// One shape can give several chains, and a chain several pieces; each piece becomes an entity of
// its own in `out`. A shape without chains, such as a point, is counted as skipped under its kind.
void OffsetShape(const Shape& s, double dist, Drawing& out) {
  std::vector<PolyArc> chains;
  AppendChains(s, chains);
  if (chains.empty()) {
    ++out.skipped[std::string(KindName(s.kind)) + " (nothing to offset)"];
    return;
  }
  // One rule for straight and curved chains alike: positive goes right of
  // travel, outward for closed ones.
  for (const PolyArc& c : chains)
    for (PolyArc& piece : c.Offset(dist, true))
      if (piece.Length() > 0) out.shapes.push_back(ChainShape(std::move(piece), s));
}

// How a chain is thinned: the one-pass thinning within a tolerance, or
// Douglas-Peucker with a bound.
struct Thinning {
  bool bounded = false;
  double tol = 0, maxLen = 0;
};

// Works on a copy, so layer, attributes and kinds that are not thinned come through as they were.
// Polygon rings are thinned one by one, without regard to each other, and containers recurse into
// their parts.
Shape SimplifyShape(const Shape& s, const Thinning& how) {
  Shape r = s;
  auto thin = [&](PolyArc& c) {
    if (how.bounded)
      c.SimplifyMaxDeviation(how.tol);
    else
      c.Simplify(how.tol, how.maxLen);
  };
  switch (s.kind) {
    case ShapeKind::Chain: thin(r.chain()); break;
    case ShapeKind::Polygon:
      for (auto& ring : r.rings()) thin(ring);
      break;
    case ShapeKind::MultiChain:
    case ShapeKind::MultiPolygon:
    case ShapeKind::Collection:
      for (auto& p : r.parts()) p = SimplifyShape(p, how);
      break;
    default: break;
  }
  return r;
}

// ---- regions: union, intersection, difference, dissolve, buffer ------------------

// Where shapes come from, for messages: the file and its shapes in order.
struct Source {
  const Drawing& drawing;
  const std::string& file;
};

// The region of an area shape; a ring it refuses is named by file and entity.
Region AreaOf(const Shape& s, const Source& from) {
  try {
    return ToRegion(s);
  } catch (const FormatError& e) {
    throw FormatError(from.file + ": entity " + std::to_string(&s - from.drawing.shapes.data() + 1) + ": " + e.what());
  }
}

// The shapes of each layer, layers in the order they first appear.
std::vector<std::vector<const Shape*>> ByLayer(const std::vector<const Shape*>& shapes) {
  std::vector<std::vector<const Shape*>> groups;
  std::map<std::string, std::size_t> place;
  for (const Shape* s : shapes) {
    const auto [it, added] = place.emplace(s->layer, groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(s);
  }
  return groups;
}

// The areas of one layer nested into one region by containment.
Region Gathered(const std::vector<const Shape*>& layer, const Source& from) {
  std::vector<Shape> shapes;
  for (const Shape* s : layer) shapes.push_back(*s);
  try {
    return GatherRegion(shapes);
  } catch (const FormatError& e) {
    throw FormatError(from.file + ": layer \"" + layer[0]->layer + "\": " + e.what());
  }
}

// Areas (polygons, circles, closed chains) as regions, one per shape; with
// `gather` the areas of each layer nested into one region by containment,
// so that a closed chain inside another is its hole. Other shapes are
// counted in `skipped`.
std::vector<Region> Areas(const std::vector<const Shape*>& shapes, bool gather, const Source& from,
                          Drawing& skipped) {
  std::vector<Region> out;
  std::vector<const Shape*> areas;
  for (const Shape* s : shapes) {
    if (!IsArea(*s)) ++skipped.skipped[std::string(KindName(s->kind)) + " (not an area)"];
    else if (!gather) out.push_back(AreaOf(*s, from));
    else areas.push_back(s);
  }
  // Without `gather` the list is still empty here and the loop does nothing, so the result holds
  // either one region per shape or one per layer.
  for (const auto& layer : ByLayer(areas)) out.push_back(Gathered(layer, from));
  return out;
}

// The pointers stay valid until the drawing's shapes are added to, removed or moved.
std::vector<const Shape*> All(const Drawing& d) {
  std::vector<const Shape*> all;
  for (const Shape& s : d.shapes) all.push_back(&s);
  return all;
}

Shape RegionShape(const Region& r, const std::string& layer) {
  Shape s = ToShape(r);
  s.layer = layer;
  return s;
}

// A result whose coordinates overflowed (a distance far beyond the data)
// is refused rather than written.
const Region& Finite(const Region& r, const char* what) {
  const PlanBox b = r.Bounds();
  if (!r.IsEmpty() && !(std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) && std::isfinite(b.MaxY)))
    throw FormatError(std::string(what) + ": the result overflows (coordinates beyond the range of a double)");
  return r;
}

// Each file's areas are merged first, so overlaps within one file count once before the two sides
// meet. Both sides report shapes that are no areas into the same `out`. One shape is written even
// if the result is empty, and it gets no layer because it can stem from several.
void Overlay(const std::string& command, const Source& a, const Source& b, bool gather, Drawing& out) {
  const Region ra = Region::UnionAll(Areas(All(a.drawing), gather, a, out));
  const Region rb = Region::UnionAll(Areas(All(b.drawing), gather, b, out));
  const Region r = command == "union" ? ra.Union(rb) : command == "intersection" ? ra.Intersection(rb) : ra.Difference(rb);
  out.shapes.push_back(RegionShape(Finite(r, command.c_str()), ""));
}

// A text form of the value in which the first letter gives the type, so the number 1 and the text
// "1" land in different groups ("n1" and "s1"). Seventeen significant digits are enough to keep
// two different doubles apart.
std::string AttributeKey(const AttributeValue& v) {
  if (const auto* d = std::get_if<double>(&v)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", *d);
    return std::string("n") + text;
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "btrue" : "bfalse";
  return "s" + std::get<std::string>(v);
}

// One region per layer, or per value of the attribute `by` (shapes without
// it are one group, written without it), in the order groups first appear.
void Dissolve(const Source& from, const std::string* by, bool gather, Drawing& out) {
  // `keys` keeps the order of first appearance, which the sorted map would lose. Shapes without
  // the attribute get the key "-", which cannot clash with a value because AttributeKey starts its
  // results with n, b or s.
  const Drawing& in = from.drawing;
  std::vector<std::string> keys;
  std::map<std::string, std::vector<const Shape*>> groups;
  for (const Shape& s : in.shapes) {
    std::string key = "l" + s.layer;
    if (by != nullptr) {
      const auto it = s.attributes().find(*by);
      key = it == s.attributes().end() ? std::string("-") : AttributeKey(it->second);
    }
    if (!groups.count(key)) keys.push_back(key);
    groups[key].push_back(&s);
  }
  const Progress progress(keys.size(), "dissolved");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::vector<const Shape*>& group = groups[keys[i]];
    const std::vector<Region> areas = Areas(group, gather, from, out);
    // Counted before the test for an empty group, so that groups without areas still move the
    // progress on.
    progress.Step(i + 1);
    if (areas.empty()) continue;
    Shape s = RegionShape(Region::UnionAll(areas), by == nullptr ? group[0]->layer : "");
    if (by != nullptr) {
      // The value is copied from the group's first shape rather than rebuilt from the key, so it
      // keeps its type. The group without the attribute finds nothing here and is written without
      // it. With --by the layer stays empty, as one value may occur on several layers.
      const auto it = group[0]->attributes().find(*by);
      if (it != group[0]->attributes().end()) s.attributes()[*by] = it->second;
    }
    out.shapes.push_back(std::move(s));
  }
}

// Options that are absent leave the defaults of BufferStyle in place. The joins must be read
// before the mitre limit, because a limit is accepted only when the joins are mitre. A limit of 0
// is allowed.
BufferStyle ParseBufferStyle(const Args& a) {
  BufferStyle style;
  if (const std::string* ends = a.Text("--ends")) {
    if (*ends == "round") style.Ends = BufferEnds::Round;
    else if (*ends == "flat") style.Ends = BufferEnds::Flat;
    else throw UsageError{"--ends takes round or flat, not \"" + *ends + "\""};
  }
  if (const std::string* joins = a.Text("--joins")) {
    if (*joins == "round") style.Joins = BufferJoins::Round;
    else if (*joins == "mitre") style.Joins = BufferJoins::Mitre;
    else if (*joins == "bevel") style.Joins = BufferJoins::Bevel;
    else throw UsageError{"--joins takes round, mitre or bevel, not \"" + *joins + "\""};
  }
  if (a.numbers.count("--mitre-limit")) {
    style.MitreLimit = a.numbers.at("--mitre-limit");
    if (!(style.MitreLimit >= 0)) throw UsageError{"--mitre-limit must not be negative"};
    if (style.Joins != BufferJoins::Mitre) throw UsageError{"--mitre-limit goes with --joins mitre"};
  }
  return style;
}

// Areas grow (or shrink), chains get a band; each result keeps its shape's
// layer and attributes.
void BufferShapes(const Source& from, double dist, const BufferStyle& style, bool gather, Drawing& out) {
  const Drawing& in = from.drawing;
  // Shared by areas, chains and gathered layers. An empty result, such as a parcel shrunk by more
  // than it can give, is counted as skipped instead of written. The inner `from` is the shape that
  // lends its layer and attributes, not the source file of the outer function.
  const auto add = [&](const Region& r, const Shape& from) {
    if (r.IsEmpty()) {
      ++out.skipped[std::string(KindName(from.kind)) + " (empty buffer)"];
      return;
    }
    Shape s = RegionShape(Finite(r, "buffer"), from.layer);
    s.attributes() = from.attributes();
    out.shapes.push_back(std::move(s));
  };
  std::vector<const Shape*> areas;
  const Progress progress(in.shapes.size(), "buffered");
  for (std::size_t i = 0; i < in.shapes.size(); ++i) {
    const Shape& s = in.shapes[i];
    progress.Step(i + 1);
    if (IsArea(s)) {
      // Gathered areas wait until the loop is over, since a hole may come later in the file than
      // its outline. Growing them one at a time would also grow the hole, whereas in the nested
      // region a positive distance narrows it.
      if (gather) areas.push_back(&s);
      else add(AreaOf(s, from).Buffer(dist, style), s);
      continue;
    }
    std::vector<PolyArc> chains;
    AppendChains(s, chains);
    if (chains.empty()) {
      ++out.skipped[std::string(KindName(s.kind)) + " (nothing to buffer)"];
      continue;
    }
    // The bands of one shape are united before they are added, so a shape of several chains gives
    // one result, with overlaps between its bands merged.
    std::vector<Region> bands;
    for (const PolyArc& c : chains) bands.push_back(Buffer(c, dist, style));
    add(Region::UnionAll(bands), s);
  }
  // One region per layer; it takes the layer's first shape's attributes.
  for (const auto& layer : ByLayer(areas)) add(Gathered(layer, from).Buffer(dist, style), *layer[0]);
}

// The areas of each layer as one region (convert and svg with --regions);
// the other shapes are kept as they are, before them.
void GatherByLayer(Drawing& d, const std::string& file) {
  const Source from{d, file};
  std::vector<Shape> kept;
  std::vector<const Shape*> areas;
  for (const Shape& s : d.shapes)
    if (IsArea(s)) areas.push_back(&s);
    else kept.push_back(s);
  for (const auto& layer : ByLayer(areas)) kept.push_back(RegionShape(Gathered(layer, from), layer[0]->layer));
  d.shapes = std::move(kept);
}

// ---- precision ----------------------------------------------------------------------

// v rounded to the decimals of `scale` (10^N); values whose every digit is
// already above that (or that the scaling would overflow) stay as they are.
double Round(double v, double scale) {
  const double scaled = v * scale;
  // From 2^52 on a double has no fraction bits, so there is nothing to round. With scale 100,
  // 512345.678 becomes 51234567.8, rounds to 51234568 and gives 512345.68. With scale 1e10,
  // 5432109.876 scales to about 5.4e16 and is returned untouched. The test is written as a
  // negation so that NaN, and an infinity from the scaling, also take the early return.
  if (!(std::fabs(scaled) < 0x1p52)) return v;
  return std::round(scaled) / scale;
}

Point3d Round(const Point3d& p, double scale) {
  return {Round(p.X, scale), Round(p.Y, scale), Round(p.Z, scale)};
}

void Round(PolyArc& c, double scale) {
  for (unsigned i = 0; i < c.Length(); ++i) c[i] = Round(c[i], scale);
  for (unsigned i = 0; i + 1 < c.Length(); ++i) c.SetCurvatureAt(i, Round(c.CurvatureAt(i), scale));
}

// Rounds the geometry in place, down to the parts of nested containers. A chain or ring rounds its
// vertices and the curvature of its segments, a circle its centre and radius.
void Round(Shape& s, double scale) {
  s.point = Round(s.point, scale);
  // Only the member the kind uses: touching the others would make them.
  switch (s.kind) {
    case ShapeKind::Point:
      return;
    case ShapeKind::Line:
    case ShapeKind::Arc:
      s.arc().SetStartPoint(Round(s.arc().Point1(), scale));
      s.arc().SetEndPoint(Round(s.arc().Point2(), scale));
      s.arc().SetCurvature(Round(s.arc().Curvature(), scale));
      return;
    case ShapeKind::Circle:
      s.circle().SetCenter(Round(s.circle().Center(), scale));
      s.circle().SetRadius(Round(s.circle().Radius(), scale));
      return;
    case ShapeKind::Chain:
      Round(s.chain(), scale);
      return;
    case ShapeKind::Polygon:
      for (auto& r : s.rings()) Round(r, scale);
      return;
    default:
      for (auto& p : s.parts()) Round(p, scale);
  }
}

// ---- files ----------------------------------------------------------------------------

const std::string StandardStream = "-";

std::string SystemReason() { return std::system_category().message(errno); }

// The format of an input or output: --from/--to when given, else the
// extension. Unknown names are bad arguments.
FileFormat FormatOf(const Args& a, const std::string& path, const char* option) {
  try {
    if (const std::string* name = a.Text(option)) return FormatOfName(*name);
    if (path == StandardStream)
      throw UsageError{std::string(option == std::string("--from") ? "reading standard input" : "writing standard output") +
                       " needs " + option + " FORMAT"};
    return FormatOfPath(path);
  } catch (const FormatError& e) {
    throw UsageError{e.what()};
  }
}

Drawing ReadInput(const std::string& path, FileFormat format, const ReadOptions& options) {
  if (path != StandardStream) return ReadPath(path, format, options);
  std::string bytes;
  char buf[1 << 16];
  // fread returns 0 both at the end of the data and on an error, so the loop alone cannot tell
  // them apart; ferror does. The whole stream is gathered before parsing, as ReadBytes takes the
  // bytes in one piece.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) bytes.append(buf, n);
  if (std::ferror(stdin)) throw FormatError("cannot read standard input: " + SystemReason());
  return ReadBytes(bytes, format, "standard input", options);
}

void WriteOutput(const Drawing& d, const Args& a, FileFormat format, const WriteOptions& w) {
  const std::string& path = a.Output();
  if (path != StandardStream) {
    WritePath(d, path, format, w);
    return;
  }
  const std::string bytes = WriteBytes(d, format, w);
  // Output to a stream is buffered, so a full disk or closed pipe may show up just when the buffer
  // is flushed. Without checking fflush, such a failure would be reported as success.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
    throw FormatError("cannot write standard output: " + SystemReason());
}

// Refuses to write onto the input (the same device and inode, whatever the
// names and links) unless --in-place says so.
void CheckNotTheInput(const Args& a) {
  const std::string& out = a.Output();
  if (out == StandardStream || a.flags.count("--in-place")) return;
  for (std::size_t i = 0; i < a.Inputs(); ++i) {
    const std::string& in = a.files[i];
    // stat follows symbolic links, so a link to the input is recognised as the input. An inode
    // number is unique within one device, hence both are compared. If the output does not exist
    // yet, stat fails and there is nothing to protect.
    struct stat si, so;
    if (in != StandardStream && stat(in.c_str(), &si) == 0 && stat(out.c_str(), &so) == 0 &&
        si.st_dev == so.st_dev && si.st_ino == so.st_ino)
      throw UsageError{out + " is the input file " + in + "; give --in-place to replace it"};
  }
}

// ---- the run ----------------------------------------------------------------------------

int ReportSkipped(const Drawing& d, const char* verb) {
  if (d.SkippedCount() == 0) return 0;
  std::fprintf(stderr, "kellib: %s %zu entities:", verb, d.SkippedCount());
  for (const auto& [name, n] : d.skipped) std::fprintf(stderr, " %s %zu;", name.c_str(), n);
  std::fprintf(stderr, "\n");
  return ExitSkipped;
}

// ---- query, info --index: the shape index over a file -------------------------
// One self-contained block: its options are not numbers, so it reads its own
// arguments before the other commands' parsing (-1: not a command of its).
const char* const QueryHelp =
    "usage: kellib query FILE --near X,Y [--k N] | --box MINX,MINY,MAXX,MAXY\n"
    "       kellib info --index FILE\n"
    "query prints, one per line, the entity number (file order), its layer and its\n"
    "plan distance from X,Y (the k nearest, default 1) or the entities whose geometry\n"
    "meets the box. info --index reports what the shape index over FILE holds.\n";

// Reads exactly `count` numbers. For "1,2,3" with a count of 2, the loop reads 1 and 2, sees that
// another comma followed, and appends a filler so that the size of 3 fails the final test. A
// trailing comma, as in "1,2,", is refused the same way, and an empty item fails in ParseNumber.
std::vector<double> ParseList(const std::string& option, const std::string& text,
                              std::size_t count) {
  std::vector<double> v;
  std::size_t start = 0;
  while (v.size() < count) {
    const std::size_t comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    v.push_back(ParseNumber(option, part));
    if (comma == std::string::npos) break;
    start = comma + 1;
    if (v.size() == count) v.push_back(0);  // one value too many
  }
  if (v.size() != count)
    throw UsageError{option + " needs " + std::to_string(count) + " comma-separated numbers, not \"" +
                     text + "\""};
  return v;
}

// Every piece of every entity (a polygon's rings, a collection's parts) as an
// index shape; pieces[i] names the entity of index id i.
void AddPieces(const Shape& s, std::size_t entity, std::vector<std::pair<std::uint64_t, DrawingShape>>& out,
               std::vector<std::size_t>& entityOf, int depth = 0) {
  // The id of a piece is its position in `out`, and both vectors grow together, so entityOf[id]
  // finds the entity. A polygon with two rings followed by a line gives the ids 0, 1 and 2, and
  // entityOf holds 0, 0, 1.
  const auto add = [&](const DrawingShape& d) {
    out.emplace_back(out.size(), d);
    entityOf.push_back(entity);
  };
  switch (s.kind) {
    case ShapeKind::Point:
      if (!s.empty) add(s.point);
      break;
    // Line shapes are stored as an Arc; the cast hands the index the plain Line.
    case ShapeKind::Line: add(static_cast<const Line&>(s.arc())); break;
    case ShapeKind::Arc: add(s.arc()); break;
    case ShapeKind::Circle: add(s.circle()); break;
    case ShapeKind::Chain: add(s.chain()); break;
    case ShapeKind::Polygon:
      for (const PolyArc& ring : s.rings()) add(ring);
      break;
    default:
      // Parts nested deeper than MaxNesting are left out of the index, which bounds the recursion.
      if (depth < MaxNesting)
        for (const Shape& part : s.parts()) AddPieces(part, entity, out, entityOf, depth + 1);
      break;
  }
}

int ShapeIndexCommand(int argc, char** argv) {
  if (argc < 2) return -1;
  const std::string command = argv[1];
  bool index = false, help = false;
  std::string file, near, box;
  std::string k = "1";
  if (command != "query") {
    if (command != "info") return -1;
    // Looks ahead through all arguments, because --index may stand after the file name. A plain
    // info goes back with -1, untouched, for Parse to read.
    for (int i = 2; i < argc; ++i) index = index || std::strcmp(argv[i], "--index") == 0;
    if (!index) return -1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") help = true;
    else if (arg == "--index" && command == "info") continue;
    else if (command == "query" && (arg == "--near" || arg == "--box" || arg == "--k")) {
      // The value is the next argument as it stands, so "--near -5,3" works. The "--near=X,Y" form
      // is not taken here and ends as an unknown option.
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      (arg == "--near" ? near : arg == "--box" ? box : k) = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError{"unknown option " + arg + " for " + command};
    } else if (file.empty()) {
      file = arg;
    } else {
      throw UsageError{command + " takes one file"};
    }
  }
  if (help) {
    std::fputs(QueryHelp, stdout);
    return 0;
  }
  if (file.empty()) throw UsageError{command + " takes one file"};
  std::vector<double> at, window;
  unsigned count = 1;
  if (command == "query") {
    // The two emptiness tests are equal when neither or both were given, and either case is
    // refused.
    if (near.empty() == box.empty()) throw UsageError{"query needs one of --near X,Y and --box"};
    if (!near.empty()) at = ParseList("--near", near, 2);
    if (!box.empty()) window = ParseList("--box", box, 4);
    const double kv = ParseNumber("--k", k);
    // A bound on the answer's size, not on the file.
    if (!(kv >= 1 && kv <= 1e6 && kv == std::floor(kv)))
      throw UsageError{"--k needs a whole number from 1 to 1000000"};
    // The range test above makes this cast exact; a value outside the range of unsigned would be
    // undefined behaviour.
    count = static_cast<unsigned>(kv);
  }

  Drawing in = ReadPath(file);
  int status = ReportSkipped(in, "skipped while reading");
  std::vector<std::pair<std::uint64_t, DrawingShape>> pieces;
  std::vector<std::size_t> entityOf;
  for (std::size_t i = 0; i < in.shapes.size(); ++i) AddPieces(in.shapes[i], i, pieces, entityOf);
  ShapeIndex shapes;
  // The pieces are handed over to the index, and from here on `entityOf` is what leads from an id
  // back to the entity. `in` must stay alive as well, since the layer names printed below are read
  // from it.
  shapes.Build(std::move(pieces));
  const auto layer = [&](std::size_t entity) {
    const std::string& l = in.shapes[entity].layer;
    return l.empty() ? "(none)" : l.c_str();
  };
  if (command == "info") {
    const ShapeIndexStats st = shapes.Stats();
    std::printf("index: %zu shapes of %zu entities, %zu segments, %zu boxes, %zu bytes\n",
                st.Shapes, in.shapes.size(), st.Segments, st.Runs, st.MemoryBytes);
    return status;
  }
  if (!at.empty()) {
    // The query point has no height, as distances are measured in plan. Entity numbers are
    // positions in the file counted from 0, and %.17g prints the distance with enough digits to
    // read the same double back.
    for (const ShapeHit& h : shapes.Nearest(Point3d(at[0], at[1], 0), count))
      std::printf("%zu\t%s\t%.17g\n", entityOf[h.Id], layer(entityOf[h.Id]), h.Distance);
  } else {
    std::vector<std::size_t> entities;
    for (std::uint64_t id : shapes.InBox(window[0], window[1], window[2], window[3]))
      entities.push_back(entityOf[id]);
    entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
    for (std::size_t e : entities) std::printf("%zu\t%s\n", e, layer(e));
  }
  return status;
}

// Runs a parsed command in a fixed order: help and version, checks, reading, the command itself,
// then reprojection, rounding and writing. The returned status is 0 or 3; failures leave as
// exceptions.
int Run(const Args& a) {
  if (a.version) {
    std::printf("kellib %s\n", KELLIB_VERSION);
    return 0;
  }
  if (a.help) {
    // The main help stands alone. A command's help is followed by the shared options, and by those
    // for regions and writing where the command takes them. A null entry means an overlay command.
    const char* help = a.command.empty() ? MainHelp : CommandHelp.at(a.command);
    std::fputs(help != nullptr ? help : OverlayHelp, stdout);
    if (!a.command.empty()) std::fputs(CommonHelp, stdout);
    if (!a.command.empty() && Listed(RegionCommands, a.command)) std::fputs(RegionsHelp, stdout);
    if (!a.command.empty() && a.Writes()) std::fputs(WritingHelp, stdout);
    return 0;
  }
  auto number = [&](const char* name, double fallback) {
    const auto it = a.numbers.find(name);
    return it == a.numbers.end() ? fallback : it->second;
  };
  WriteOptions w;
  // The default applies to every command, including those that do not take --sagitta, because the
  // writer and Reproject both read this field. The negated comparison after it refuses zero too.
  w.maxSagitta = number("--sagitta", 0.01);
  if (!(w.maxSagitta > 0)) throw UsageError{"--sagitta must be positive"};
  // Formats, options and the output are checked before any work, so a typo
  // costs nothing.
  const FileFormat inFormat = FormatOf(a, a.files[0], "--from");
  const FileFormat otherFormat = a.Inputs() == 2 ? FormatOf(a, a.files[1], "--from") : inFormat;
  if (inFormat == FileFormat::Svg || otherFormat == FileFormat::Svg) throw UsageError{"SVG files are written, not read"};
  // A placeholder for info, which writes nothing; for every other command it is replaced just
  // below.
  FileFormat outFormat = FileFormat::Wkt;
  double precisionScale = 0;
  Thinning thinning;
  if (a.Writes()) {
    outFormat = FormatOf(a, a.Output(), "--to");
    if (a.command == "svg" && outFormat != FileFormat::Svg) throw UsageError{"svg writes a .svg file"};
    CheckNotTheInput(a);
    if (a.numbers.count("--precision")) {
      const double n = a.numbers.at("--precision");
      if (n != std::floor(n) || n < 0 || n > MaxPrecision)
        throw UsageError{"--precision takes a whole number of decimals from 0 to " + std::to_string(MaxPrecision)};
      if (!IsTextFormat(outFormat)) throw UsageError{"--precision is for text formats; WKB keeps every bit"};
      // A scale of 0 means that no rounding was asked for. Zero decimals give a scale of 10^0 = 1,
      // so --precision 0 still rounds, to whole units.
      precisionScale = std::pow(10.0, n);
    }
  }
  if (a.command == "simplify") {
    const bool tol = a.numbers.count("--tol") != 0, bounded = a.numbers.count("--max-deviation") != 0;
    // Equal flags mean that both or neither were given. Past this test exactly one of the two
    // exists, so the at() below finds its entry.
    if (tol == bounded) throw UsageError{"simplify needs --tol T or --max-deviation D (one of them)"};
    if (bounded && a.numbers.count("--max-len")) throw UsageError{"--max-len goes with --tol"};
    thinning.bounded = bounded;
    thinning.tol = a.numbers.at(bounded ? "--max-deviation" : "--tol");
    if (!(thinning.tol >= 0)) throw UsageError{std::string(bounded ? "--max-deviation" : "--tol") + " must not be negative"};
    thinning.maxLen = number("--max-len", 0.0);
  }
  if (a.command == "svg") w.svg.width = number("--width", 800.0);
  BufferStyle bufferStyle;
  if (a.command == "buffer") {
    if (!a.numbers.count("--dist")) throw UsageError{"buffer needs --dist D"};
    bufferStyle = ParseBufferStyle(a);
  }
  const bool gather = a.flags.count("--regions") != 0;
  ReadOptions r;
  if (const std::string* crs = a.Text("--crs")) {
    r.crs = *crs;
    try {
      // Checked before any file is opened, and turned into a UsageError so that a bad --crs ends
      // with status 2 rather than as a file error.
      CheckCrs(r.crs);
    } catch (const FormatError& e) {
      throw UsageError{std::string("--crs: ") + e.what()};
    }
  }
  if (a.numbers.count("--max-chords")) {
    const double n = a.numbers.at("--max-chords");
    // The bounds are tested on the double, before the cast to an integer, where a negative or too
    // large value would be undefined.
    if (!(n >= 1) || n != std::floor(n) || n > 1e12) throw UsageError{"--max-chords needs a whole number from 1 to 1e12"};
    r.maxChords = static_cast<std::size_t>(n);
  }
  w.linear = number("--linear", 0.0);
  if (a.numbers.count("--linear") && !(w.linear > 0)) throw UsageError{"--linear must be positive"};
  r.paperSpace = a.flags.count("--paper-space") != 0;
  WriteReport report;
  // The writer gets a pointer to this local report, which must therefore live until the output is
  // written and its notes are printed.
  w.report = &report;

  Drawing in = ReadInput(a.files[0], inFormat, r);
  Drawing other;
  if (a.Inputs() == 2) {
    other = ReadInput(a.files[1], otherFormat, r);
    // The second file's skip counts and notes are merged into the first, so one report covers both
    // inputs and the status follows from the two together.
    for (const auto& [name, n] : other.skipped) in.skipped[name] += n;
    in.notes.insert(in.notes.end(), other.notes.begin(), other.notes.end());
  }
  if (in.shapes.size() > ProgressEvery) std::fprintf(stderr, "read %zu entities from %s\n", in.shapes.size(), a.files[0].c_str());
  // Reported before the layer filter, so entities that --layer leaves out are not counted as
  // skipped and do not change the status.
  int status = ReportSkipped(in, "skipped while reading");
  for (const auto& n : in.notes) std::fprintf(stderr, "kellib: %s\n", n.c_str());
  if (const auto it = a.texts.find("--layer"); it != a.texts.end()) {
    const std::set<std::string> keep(it->second.begin(), it->second.end());
    std::erase_if(in.shapes, [&](const Shape& s) { return !keep.count(s.layer); });
    std::erase_if(other.shapes, [&](const Shape& s) { return !keep.count(s.layer); });
  }

  if (a.command == "info") {
    Info(in);
    return status;
  }
  Drawing out;
  // For an overlay this is the system of the first file.
  out.crs = in.crs;
  if (a.command == "convert" || a.command == "svg") {
    if (gather) GatherByLayer(in, a.files[0]);
    // Convert and svg hand the shapes on without copying them; `in.shapes` is not used after this.
    out.shapes = std::move(in.shapes);
  } else if (Args::IsOverlay(a.command)) {
    Overlay(a.command, {in, a.files[0]}, {other, a.files[1]}, gather, out);
    status = std::max(status, ReportSkipped(out, "did not take"));
  } else if (a.command == "dissolve") {
    Dissolve({in, a.files[0]}, a.Text("--by"), gather, out);
    status = std::max(status, ReportSkipped(out, "did not dissolve"));
  } else if (a.command == "buffer") {
    BufferShapes({in, a.files[0]}, a.numbers.at("--dist"), bufferStyle, gather, out);
    status = std::max(status, ReportSkipped(out, "did not buffer"));
  } else if (a.command == "offset") {
    if (!a.numbers.count("--dist")) throw UsageError{"offset needs --dist D"};
    const double dist = a.numbers.at("--dist");
    const Progress progress(in.shapes.size(), "offset");
    for (std::size_t i = 0; i < in.shapes.size(); ++i) {
      OffsetShape(in.shapes[i], dist, out);
      progress.Step(i + 1);
    }
    status = std::max(status, ReportSkipped(out, "did not offset"));
  } else if (a.command == "simplify") {
    const Progress progress(in.shapes.size(), "simplified");
    for (std::size_t i = 0; i < in.shapes.size(); ++i) {
      out.shapes.push_back(SimplifyShape(in.shapes[i], thinning));
      progress.Step(i + 1);
    }
  }
  if (const std::string* to = a.Text("--to-crs")) {
    // Reprojection comes before rounding, because transformed coordinates would carry a full set
    // of decimals again. The sagitta limits the chords that replace arcs.
    out = Reproject(out, *to, w.maxSagitta);
    for (const auto& n : out.notes) std::fprintf(stderr, "kellib: %s\n", n.c_str());
  }
  if (precisionScale > 0)
    for (auto& s : out.shapes) Round(s, precisionScale);
  WriteOutput(out, a, outFormat, w);
  for (const auto& n : report.notes) std::fprintf(stderr, "kellib: %s\n", n.c_str());
  // Entities that the output format could not take are known once the writing is done. The output
  // file exists by now, so they raise the status to 3 and do not count as a failure.
  if (report.SkippedCount() > 0) {
    std::fprintf(stderr, "kellib: not written %zu entities:", report.SkippedCount());
    for (const auto& [name, n] : report.skipped) std::fprintf(stderr, " %s %zu;", name.c_str(), n);
    std::fprintf(stderr, "\n");
    status = std::max(status, ExitSkipped);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Must come before Parse, which does not know query and would refuse --index. A negative
    // result means that the command is not one of its own; 0 and 3 are final.
    if (const int status = ShapeIndexCommand(argc, argv); status >= 0) return status;
    return Run(Parse(argc, argv));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "kellib: %s (see 'kellib --help')\n", e.message.c_str());
    return ExitUsage;
  } catch (const FormatError& e) {
    std::fprintf(stderr, "kellib: %s\n", e.what());
    return ExitFailure;
  } catch (const KelExpBase& e) {
    std::fprintf(stderr, "kellib: geometry error: %s (%s:%d)\n", e.Message(), e.File(), e.Line());
    return ExitFailure;
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this general one has to stay last; higher up it would catch
    // errors meant for more specific messages. It also turns exceptions of the standard library,
    // such as running out of memory, into status 1.
    std::fprintf(stderr, "kellib: %s\n", e.what());
    return ExitFailure;
  }
}
