// kellib: converts, inspects, offsets, thins and draws survey geometry files
// (DXF, WKT, WKB, GeoJSON; SVG pictures).
//
// Exit status: 0 done; 1 a file could not be read or written; 2 bad
// arguments; 3 done, but entities were skipped (their counts are printed).
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/io/Files.h>
#include <kellib/drawing/ShapeIndex.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

constexpr int ExitFailure = 1, ExitUsage = 2, ExitSkipped = 3;
// Files with more entities than this get a progress line on stderr.
constexpr std::size_t ProgressEvery = 100000;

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
    "  simplify --tol T IN OUT   thin chains within tolerance T\n"
    "  svg IN OUT.svg            draw the file as an SVG picture\n"
    "\n"
    "formats: .dxf .wkt (one geometry per line) .wkb .geojson/.json .xml/.landxml;\n"
    "         .svg (write only)\n"
    "'kellib COMMAND --help' describes a command. Exit status: 0 done, 1 file error,\n"
    "2 bad arguments, 3 done but entities were skipped.\n";

const std::map<std::string, const char*> CommandHelp = {
    {"convert",
     "usage: kellib convert [--sagitta S] IN OUT\n"
     "Reads IN and writes OUT, each in the format of its extension. Arcs written to\n"
     "GeoJSON become chords with sagitta at most S (default 0.01).\n"},
    {"info",
     "usage: kellib info FILE\n"
     "Prints the entities by kind and layer, the total length of the chains, lines,\n"
     "arcs and circles, the area of closed chains, polygons and circles, and the\n"
     "extents.\n"},
    {"offset",
     "usage: kellib offset --dist D [--sagitta S] IN OUT\n"
     "Writes the parallel of every chain, line, arc, circle and polygon ring at\n"
     "distance D: positive to the right of travel, outwards for closed chains.\n"
     "Straight chains have their self-crossings trimmed (one chain may give several\n"
     "pieces); chains with arcs keep their arcs. Points are skipped.\n"},
    {"simplify",
     "usage: kellib simplify --tol T [--max-len L] [--sagitta S] IN OUT\n"
     "Drops chain vertices that move the chain sideways by at most T, keeping at\n"
     "most L between kept vertices when given. A segment merged from several becomes\n"
     "straight. Other entities are copied.\n"},
    {"svg",
     "usage: kellib svg [--width PX] IN OUT.svg\n"
     "Draws IN: one colour per layer, polygons filled, y up, fitted to PX pixels\n"
     "wide (default 800).\n"},
};

double ParseNumber(const std::string& option, const std::string& text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    throw UsageError{option + " needs a finite number, not \"" + text + "\""};
  return v;
}

struct Args {
  std::string command;
  std::vector<std::string> files;
  std::map<std::string, double> numbers;
  bool help = false;
};

Args Parse(int argc, char** argv) {
  Args a;
  if (argc < 2) throw UsageError{"no command given"};
  a.command = argv[1];
  if (a.command == "--help" || a.command == "-h" || a.command == "help") {
    a.help = true;
    a.command.clear();
    return a;
  }
  if (!CommandHelp.count(a.command)) throw UsageError{"unknown command \"" + a.command + "\""};
  const std::map<std::string, std::vector<std::string>> allowed = {
      {"convert", {"--sagitta"}},
      {"info", {}},
      {"offset", {"--dist", "--sagitta"}},
      {"simplify", {"--tol", "--max-len", "--sagitta"}},
      {"svg", {"--width"}}};
  const auto& opts = allowed.at(a.command);
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      a.help = true;
      return a;
    }
    if (arg.rfind("--", 0) == 0) {
      std::string name = arg, value;
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        throw UsageError{arg + " needs a value"};
      }
      if (std::find(opts.begin(), opts.end(), name) == opts.end())
        throw UsageError{"unknown option " + name + " for " + a.command};
      a.numbers[name] = ParseNumber(name, value);
      continue;
    }
    a.files.push_back(arg);
  }
  const std::size_t want = a.command == "info" ? 1 : 2;
  if (a.files.size() != want)
    throw UsageError{a.command + " takes " + std::to_string(want) + (want == 1 ? " file" : " files") + ", got " +
                     std::to_string(a.files.size())};
  return a;
}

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
  std::map<std::string, std::size_t> kinds, layers;
  double length = 0, area = 0;
  double minX = std::numeric_limits<double>::infinity(), minY = minX, minZ = minX;
  double maxX = -minX, maxY = -minX, maxZ = -minX;
  void Extend(const Point3d& p) {
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    minZ = std::min(minZ, p.Z), maxZ = std::max(maxZ, p.Z);
  }
  void Chain(const PolyArc& c) {
    length += c.GeomLength();
    for (unsigned i = 0; i < c.Length(); ++i) Extend(c[i]);
  }
  void Add(const Shape& s) {
    ++kinds[KindName(s.kind)];
    switch (s.kind) {
      case ShapeKind::Point:
        if (!s.empty) Extend(s.point);
        break;
      case ShapeKind::Line:
      case ShapeKind::Arc: Chain(PolyArc(s.arc)); break;
      case ShapeKind::Circle:
        length += s.circle.Circumference();
        area += s.circle.Area();
        Extend(s.circle.Center() + Point3d(s.circle.Radius(), s.circle.Radius(), 0));
        Extend(s.circle.Center() - Point3d(s.circle.Radius(), s.circle.Radius(), 0));
        break;
      case ShapeKind::Chain:
        Chain(s.chain);
        if (s.chain.IsClosed()) area += s.chain.Area();
        break;
      case ShapeKind::Polygon:
        for (std::size_t i = 0; i < s.rings.size(); ++i) {
          Chain(s.rings[i]);
          area += (i == 0 ? 1 : -1) * s.rings[i].Area();  // holes are taken out
        }
        break;
      default:
        for (const auto& p : s.parts) Add(p);
    }
  }
};

int Info(const Drawing& d) {
  Totals t;
  const Progress progress(d.shapes.size(), "measured");
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    t.Add(d.shapes[i]);
    ++t.layers[d.shapes[i].layer.empty() ? "(none)" : d.shapes[i].layer];
    progress.Step(i + 1);
  }
  std::printf("entities: %zu\n", d.shapes.size());
  for (const auto& [k, n] : t.kinds) std::printf("  %-12s %zu\n", k.c_str(), n);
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
  s.chain = std::move(c);
  return s;
}

void OffsetShape(const Shape& s, double dist, Drawing& out) {
  std::vector<PolyArc> chains;
  AppendChains(s, chains);
  if (chains.empty()) {
    ++out.skipped[std::string(KindName(s.kind)) + " (nothing to offset)"];
    return;
  }
  for (const PolyArc& c : chains) {
    bool curved = false;
    for (unsigned i = 0; i + 1 < c.Length(); ++i) curved = curved || c.CurvatureAt(i) != 0.0;
    if (curved) {
      // The polyarc's positive side is the left (inwards when closed).
      PolyArc r = c.Offset(-dist);
      if (r.Length() > 0) out.shapes.push_back(ChainShape(std::move(r), s));
      continue;
    }
    const PolyLine plain(static_cast<const PolyLine&>(c));
    PolyArray pieces = plain.Offset(dist, true);
    for (unsigned i = 0; i < pieces.Length(); ++i)
      if (pieces[i] != nullptr && pieces[i]->Length() > 0) out.shapes.push_back(ChainShape(PolyArc(*pieces[i]), s));
  }
}

Shape SimplifyShape(const Shape& s, double tol, double maxLen) {
  Shape r = s;
  auto thin = [&](PolyArc& c) { c.Simplify(tol, maxLen); };
  switch (s.kind) {
    case ShapeKind::Chain: thin(r.chain); break;
    case ShapeKind::Polygon:
      for (auto& ring : r.rings) thin(ring);
      break;
    case ShapeKind::MultiChain:
    case ShapeKind::MultiPolygon:
    case ShapeKind::Collection:
      for (auto& p : r.parts) p = SimplifyShape(p, tol, maxLen);
      break;
    default: break;
  }
  return r;
}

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
  const auto add = [&](const DrawingShape& d) {
    out.emplace_back(out.size(), d);
    entityOf.push_back(entity);
  };
  switch (s.kind) {
    case ShapeKind::Point:
      if (!s.empty) add(s.point);
      break;
    case ShapeKind::Line: add(static_cast<const Line&>(s.arc)); break;
    case ShapeKind::Arc: add(s.arc); break;
    case ShapeKind::Circle: add(s.circle); break;
    case ShapeKind::Chain: add(s.chain); break;
    case ShapeKind::Polygon:
      for (const PolyArc& ring : s.rings) add(ring);
      break;
    default:
      if (depth < MaxNesting)
        for (const Shape& part : s.parts) AddPieces(part, entity, out, entityOf, depth + 1);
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
    for (int i = 2; i < argc; ++i) index = index || std::strcmp(argv[i], "--index") == 0;
    if (!index) return -1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") help = true;
    else if (arg == "--index" && command == "info") continue;
    else if (command == "query" && (arg == "--near" || arg == "--box" || arg == "--k")) {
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
    if (near.empty() == box.empty()) throw UsageError{"query needs one of --near X,Y and --box"};
    if (!near.empty()) at = ParseList("--near", near, 2);
    if (!box.empty()) window = ParseList("--box", box, 4);
    const double kv = ParseNumber("--k", k);
    // A bound on the answer's size, not on the file.
    if (!(kv >= 1 && kv <= 1e6 && kv == std::floor(kv)))
      throw UsageError{"--k needs a whole number from 1 to 1000000"};
    count = static_cast<unsigned>(kv);
  }

  Drawing in = ReadPath(file);
  int status = ReportSkipped(in, "skipped while reading");
  std::vector<std::pair<std::uint64_t, DrawingShape>> pieces;
  std::vector<std::size_t> entityOf;
  for (std::size_t i = 0; i < in.shapes.size(); ++i) AddPieces(in.shapes[i], i, pieces, entityOf);
  ShapeIndex shapes;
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

int Run(const Args& a) {
  if (a.help) {
    std::fputs(a.command.empty() ? MainHelp : CommandHelp.at(a.command), stdout);
    return 0;
  }
  auto number = [&](const char* name, double fallback) {
    const auto it = a.numbers.find(name);
    return it == a.numbers.end() ? fallback : it->second;
  };
  WriteOptions w;
  w.maxSagitta = number("--sagitta", 0.01);
  if (!(w.maxSagitta > 0)) throw UsageError{"--sagitta must be positive"};
  // Output types are checked before any work, so a typo costs nothing.
  if (a.files.size() == 2) {
    try {
      (void)FormatOfPath(a.files[1]);
    } catch (const FormatError& e) {
      throw UsageError{e.what()};
    }
    if (a.command == "svg" && FormatOfPath(a.files[1]) != FileFormat::Svg)
      throw UsageError{"svg writes a .svg file"};
  }

  Drawing in = ReadPath(a.files[0]);
  if (in.shapes.size() > ProgressEvery) std::fprintf(stderr, "read %zu entities from %s\n", in.shapes.size(), a.files[0].c_str());
  int status = ReportSkipped(in, "skipped while reading");
  for (const auto& n : in.notes) std::fprintf(stderr, "kellib: %s\n", n.c_str());

  if (a.command == "info") {
    Info(in);
    return status;
  }
  Drawing out;
  if (a.command == "convert" || a.command == "svg") {
    out.shapes = std::move(in.shapes);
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
    if (!a.numbers.count("--tol")) throw UsageError{"simplify needs --tol T"};
    const double tol = a.numbers.at("--tol");
    if (!(tol >= 0)) throw UsageError{"--tol must not be negative"};
    const double maxLen = number("--max-len", 0.0);
    const Progress progress(in.shapes.size(), "simplified");
    for (std::size_t i = 0; i < in.shapes.size(); ++i) {
      out.shapes.push_back(SimplifyShape(in.shapes[i], tol, maxLen));
      progress.Step(i + 1);
    }
  }
  if (a.command == "svg") w.svg.width = number("--width", 800.0);
  WritePath(out, a.files[1], w);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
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
    std::fprintf(stderr, "kellib: %s\n", e.what());
    return ExitFailure;
  }
}
