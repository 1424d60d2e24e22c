// GeoJSON read in one pass over the text, without a document tree: the JSON
// grammar is checked as it is read (strict RFC 8259: UTF-8, escapes, number
// syntax, nesting) and shapes are built as their members arrive. Members
// may come in any order; the few a shape needs before its type is known
// are kept as byte ranges (or, for coordinates, as a flat list of numbers
// and brackets) and read when the object ends.
#include <kellib/io/Crs.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/detail/Utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace KelLib::Io {

using detail::AppendUtf8;
using detail::Hex4;
using detail::IsUtf8;

namespace {

// The largest integer a double holds exactly, and every one below it.
constexpr double ExactIntegers = 9007199254740992.0;  // 2^53
// Tokens and values shown in messages are cut to this many bytes.
constexpr std::size_t ShownBytes = 24;

// Bytes as text a terminal shows: printable ASCII kept, other bytes as \xNN.
std::string Printable(std::string_view token) {
  std::string out;
  for (unsigned char c : token.substr(0, ShownBytes)) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return token.size() > ShownBytes ? out + "..." : out;
}

// The one-letter escapes of JSON strings: the letter, the character.
constexpr std::pair<char, char> Escapes[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'b', '\b'},
                                             {'f', '\f'}, {'n', '\n'},   {'r', '\r'}, {'t', '\t'}};

// "EPSG:N" from the legacy crs member's names (EPSG:N, urn:ogc:def:crs:EPSG::N,
// the OGC CRS84 URN); other names as they are.
std::string CrsName(const std::string& name) {
  const std::string urnEpsg = "urn:ogc:def:crs:EPSG:";
  if (name.rfind(urnEpsg, 0) == 0) {
    const std::size_t code = name.find_last_of(':');
    return "EPSG:" + name.substr(code + 1);
  }
  if (name == "urn:ogc:def:crs:OGC:1.3:CRS84" || name == "urn:ogc:def:crs:OGC::CRS84") return Wgs84LonLat;
  return name;
}

// The JSON grammar over the text: a cursor, values read or passed over, and
// messages with the byte, line and column.
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : t_(text) {}

  std::size_t Pos() const noexcept { return pos_; }
  void Seek(std::size_t pos) noexcept { pos_ = pos; }

  [[noreturn]] void FailAt(std::size_t offset, const std::string& why) const {
    offset = std::min(offset, t_.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      if (t_[i] == '\n') ++line, column = 1;
      else ++column;
    }
    throw FormatError("GeoJSON: " + why + " at byte " + std::to_string(offset) + " (line " + std::to_string(line) +
                      ", column " + std::to_string(column) + ")");
  }
  [[noreturn]] void Unexpected(std::size_t at) const {
    if (at >= t_.size()) FailAt(at, "the text ends too early");
    const char c = t_[at];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) FailAt(at, "an unknown word (JSON knows true, false and null)");
    FailAt(at, "unexpected \"" + Printable(t_.substr(at, 1)) + "\"");
  }

  // A UTF-8 byte order mark is passed over; a broken one refused.
  void Start() {
    if (!t_.empty() && static_cast<unsigned char>(t_[0]) == 0xEF) {
      if (t_.substr(0, 3) != "\xEF\xBB\xBF") FailAt(0, "a broken byte order mark");
      pos_ = 3;
    }
  }
  void End() {
    Space();
    if (pos_ < t_.size()) Unexpected(pos_);
  }

  // The next byte after white space (0 at the end of the text).
  char Peek() {
    Space();
    return pos_ < t_.size() ? t_[pos_] : '\0';
  }
  void Expect(char c) {
    if (Peek() != c) Unexpected(pos_);
    ++pos_;
  }

  // Objects and arrays: Open(), then More() before each member or element.
  void Open(char c, int& depth) {
    if (++depth > MaxJsonNesting)
      throw FormatError("GeoJSON: nested deeper than " + std::to_string(MaxJsonNesting) + " levels at offset " +
                        std::to_string(pos_));
    Expect(c);
  }
  // False at the closing bracket (read); reads the comma between items.
  bool More(char close, bool& first) {
    const char c = Peek();
    if (c == close) {
      ++pos_;
      return false;
    }
    if (!first) {
      if (c != ',') Unexpected(pos_);
      ++pos_;
      if (Peek() == close) Unexpected(pos_);  // a trailing comma
    }
    first = false;
    return true;
  }
  // The key of an object member and its colon; the view lives until the
  // next string is read.
  std::string_view Key() {
    if (Peek() != '"') Unexpected(pos_);
    const std::string_view k = String();
    Expect(':');
    return k;
  }

  // A string at the cursor (after white space): a view into the text when
  // it holds no escapes, else into a buffer that the next string reuses.
  std::string_view String() {
    Space();
    if (pos_ >= t_.size() || t_[pos_] != '"') Unexpected(pos_);
    const std::size_t begin = ++pos_;
    const auto* p = reinterpret_cast<const unsigned char*>(t_.data());
    const std::size_t n = t_.size();
    bool escaped = false;
    for (;;) {
      // Plain ASCII runs are the common case.
      while (pos_ < n && p[pos_] >= 0x20 && p[pos_] < 0x80 && p[pos_] != '"' && p[pos_] != '\\') ++pos_;
      if (pos_ >= n) FailAt(n, "a string is not closed");
      const unsigned char c = p[pos_];
      if (c == '"') break;
      if (c < 0x20) FailAt(pos_, "a control character in a string (it must be escaped)");
      if (c == '\\') {
        escaped = true;
        pos_ += pos_ + 1 < n ? 2 : 1;
        if (p[pos_ - 1] == 'u') pos_ += 4;
        if (pos_ > n) FailAt(n, "a string is not closed");
        continue;
      }
      std::size_t bad;
      const std::size_t len = detail::Utf8SequenceLength(p + pos_, n - pos_, bad);
      if (len == 0) FailAt(pos_ + bad, "invalid UTF-8 in a string");
      pos_ += len;
    }
    const std::string_view raw = t_.substr(begin, pos_ - begin);
    ++pos_;
    if (!escaped) return raw;
    Unescape(raw, begin);
    return scratch_;
  }

  // A number: its value, whether it was written as an integer, its text.
  struct Number {
    double value = 0;
    bool integer = false;
    std::string_view text;
  };
  // A number's value (coordinates need no more): the library's conversion
  // straight from the text, then the few forms it takes that JSON does
  // not are sent to the careful reader, which names where they break.
  double ReadReal() {
    Space();
    const char* const begin = t_.data() + pos_;
    const char* const end = t_.data() + t_.size();
    double v;
    const auto [stop, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || !Json(begin, stop, end)) return CarefulNumber().value;
    pos_ = static_cast<std::size_t>(stop - t_.data());
    return v;
  }

  // The common form of a position, "[x,y]" or "[x,y,z]", read in one go
  // at its '['; false (the cursor anywhere) for any other form, which the
  // caller then reads again element by element.
  bool PlainPosition(double v[3], int& count, int depth) {
    if (depth + 1 > MaxJsonNesting) return false;
    const std::size_t n = t_.size();
    ++pos_;
    for (count = 0; count < 3;) {
      Space();
      if (pos_ >= n || !(t_[pos_] == '-' || static_cast<unsigned char>(t_[pos_] - '0') < 10)) return false;
      v[count++] = ReadReal();
      Space();
      if (pos_ >= n) return false;
      if (t_[pos_] == ']') {
        ++pos_;
        return count >= 2;
      }
      if (t_[pos_] != ',') return false;
      ++pos_;
    }
    return false;
  }

  // A number with its form (properties keep integers a double cannot hold
  // as their digits).
  Number ReadNumber() {
    Space();
    const std::size_t begin = pos_;
    Number r;
    r.value = ReadReal();
    r.text = t_.substr(begin, pos_ - begin);
    r.integer = r.text.find_first_of(".eE") == std::string_view::npos;
    return r;
  }

  // Whether what the conversion took from begin to stop is a JSON number
  // that ends there: no leading zeros, no bare dot, no inf or nan.
  static bool Json(const char* begin, const char* stop, const char* end) noexcept {
    const char* p = begin;
    if (*p == '-') ++p;
    if (p == stop || static_cast<unsigned char>(*p - '0') >= 10) return false;
    if (*p == '0' && p + 1 < stop && static_cast<unsigned char>(p[1] - '0') < 10) return false;
    const void* dot = std::memchr(p, '.', static_cast<std::size_t>(stop - p));
    if (dot != nullptr) {
      const char* d = static_cast<const char*>(dot) + 1;
      if (d == stop || static_cast<unsigned char>(*d - '0') >= 10) return false;
    }
    // What follows must not continue a number the conversion stopped in.
    return stop == end || (*stop != '.' && *stop != 'e' && *stop != 'E' && static_cast<unsigned char>(*stop - '0') >= 10);
  }

  Number CarefulNumber() {
    const std::size_t begin = pos_;
    const std::size_t n = t_.size();
    auto digit = [&](std::size_t i) { return i < n && t_[i] >= '0' && t_[i] <= '9'; };
    std::size_t i = begin;
    if (i < n && t_[i] == '-') ++i;
    if (!digit(i)) FailAt(i, "a malformed number");
    if (t_[i] == '0') ++i;
    else
      while (digit(i)) ++i;
    Number r;
    r.integer = true;
    if (i < n && t_[i] == '.') {
      r.integer = false;
      if (!digit(++i)) FailAt(i, "a malformed number");
      while (digit(i)) ++i;
    }
    if (i < n && (t_[i] == 'e' || t_[i] == 'E')) {
      r.integer = false;
      ++i;
      if (i < n && (t_[i] == '+' || t_[i] == '-')) ++i;
      if (!digit(i)) FailAt(i, "a malformed number");
      while (digit(i)) ++i;
    }
    r.text = t_.substr(begin, i - begin);
    const auto [end, ec] = std::from_chars(t_.data() + begin, t_.data() + i, r.value);
    if (ec == std::errc::result_out_of_range) {
      // Below the smallest double it is zero (or a subnormal), as strtod
      // gives it; above the largest it is refused.
      const std::string copy(r.text);
      r.value = std::strtod(copy.c_str(), nullptr);
      if (!std::isfinite(r.value))
        FailAt(begin, "the number " + Printable(r.text) + " is out of the range of a double");
    } else if (ec != std::errc() || end != t_.data() + i) {
      FailAt(begin, "a malformed number");
    }
    pos_ = i;
    return r;
  }

  // true, false or null at the cursor; which one.
  enum class Word { True, False, Null };
  Word ReadWord() {
    Space();
    for (const auto& [text, w] : {std::pair{"true", Word::True}, {"false", Word::False}, {"null", Word::Null}}) {
      const std::size_t len = std::strlen(text);
      if (t_.compare(pos_, len, text) == 0) {
        pos_ += len;
        return w;
      }
    }
    FailAt(pos_, "an unknown word (JSON knows true, false and null)");
  }

  // An object at the cursor: member(key, depth) reads each member's value
  // (the key's view lives until the next string is read).
  template <class Member>
  void Object(int depth, Member member) {
    Open('{', depth);
    bool first = true;
    while (More('}', first)) {
      const std::string_view key = Key();
      member(key, depth);
    }
  }
  // An array at the cursor: element(depth) reads each element.
  template <class Element>
  void Array(int depth, Element element) {
    Open('[', depth);
    bool first = true;
    while (More(']', first)) element(depth);
  }

  // Any value, checked and passed over.
  void Skip(int depth) {
    switch (Peek()) {
      case '{': Object(depth, [this](std::string_view, int inner) { Skip(inner); }); return;
      case '[': Array(depth, [this](int inner) { Skip(inner); }); return;
      case '"': String(); return;
      case 't':
      case 'f':
      case 'n': ReadWord(); return;
      default: ValueStart(); ReadReal(); return;
    }
  }

  // Refuses what cannot begin a value (so that a stray byte is named as
  // such, not as a malformed number).
  void ValueStart() {
    const char c = Peek();
    if (c == '-' || (c >= '0' && c <= '9')) return;
    if (c == 't' || c == 'f' || c == 'n' || c == '"' || c == '[' || c == '{') return;
    Unexpected(pos_);
  }

 private:
  std::string_view t_;
  std::size_t pos_ = 0;
  std::string scratch_;

  void Space() noexcept {
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  // raw: a string's bytes between its quotes (checked UTF-8), from offset `at`.
  void Unescape(std::string_view raw, std::size_t at) {
    scratch_.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        scratch_ += raw[i];
        continue;
      }
      const std::size_t escape = at + i;
      const char c = ++i < raw.size() ? raw[i] : '\0';
      const auto* letter = std::find_if(std::begin(Escapes), std::end(Escapes), [c](const auto& e) { return e.first == c; });
      if (letter != std::end(Escapes)) {
        scratch_ += letter->second;
        continue;
      }
      if (c != 'u') FailAt(escape, "a broken escape in a string");
      long cp = Hex4(raw, i + 1);
      if (cp < 0) FailAt(escape, "a broken \\u escape in a string");
      i += 4;
      if (cp >= 0xDC00 && cp <= 0xDFFF) FailAt(escape, "a broken \\u escape (an unpaired surrogate) in a string");
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        const long low = i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u' ? Hex4(raw, i + 3) : -1;
        if (low < 0xDC00 || low > 0xDFFF) FailAt(escape, "a broken \\u escape (an unpaired surrogate) in a string");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
      AppendUtf8(scratch_, static_cast<std::uint32_t>(cp));
    }
  }
};

// A property value before the properties are applied (sorted by key, the
// last of a repeated key winning, as in a JSON object).
struct Property {
  std::string key;
  enum Kind : unsigned char { Text, Real, Integer, Flag, Null, Array, Object } kind = Null;
  std::string text;  // Text; Integer: its digits
  double number = 0;
  bool flag = false;
};

enum class GeoType { Unknown, Point, LineString, Polygon, MultiPoint, MultiLineString, MultiPolygon, Collection };

GeoType GeoTypeOf(std::string_view t) noexcept {
  if (t == "Point") return GeoType::Point;
  if (t == "LineString") return GeoType::LineString;
  if (t == "Polygon") return GeoType::Polygon;
  if (t == "MultiPoint") return GeoType::MultiPoint;
  if (t == "MultiLineString") return GeoType::MultiLineString;
  if (t == "MultiPolygon") return GeoType::MultiPolygon;
  if (t == "GeometryCollection") return GeoType::Collection;
  return GeoType::Unknown;
}

class Reader {
 public:
  Reader(std::string_view text, Drawing& d) : j_(text), d_(d) {}

  void Document() {
    j_.Start();
    const std::size_t start = j_.Pos();
    if (j_.Peek() != '{') {
      j_.ValueStart();
      j_.Skip(0);
      Fail("the document must be an object", start);
    }
    // The type decides what the members mean. A FeatureCollection is read
    // as it streams; a Feature or a geometry again from its start, by the
    // readers of those objects.
    std::optional<std::string> type;
    bool typeIsText = true, featuresRead = false;
    std::optional<std::size_t> featuresAt, crsAt;
    int depth = 0;
    j_.Open('{', depth);
    bool first = true;
    while (j_.More('}', first)) {
      const std::string_view key = j_.Key();
      if (key == "type") {
        typeIsText = j_.Peek() == '"';
        if (typeIsText) type = std::string(j_.String());
        else j_.Skip(depth), type = std::nullopt;
        if (typeIsText && *type != "FeatureCollection") {
          j_.Seek(start);
          return Single(*type);
        }
      } else if (key == "features") {
        featuresRead = false;
        if (type && typeIsText) {
          Features(depth);
          featuresRead = true;
        } else {
          featuresAt = j_.Pos();
          j_.Skip(depth);
        }
      } else if (key == "crs") {
        crsAt = j_.Pos();
        j_.Skip(depth);
      } else {
        j_.Skip(depth);
      }
    }
    const std::size_t end = j_.Pos();
    j_.End();  // what follows the document is refused before what it holds
    if (!typeIsText) Fail("the \"type\" of the document must be a string", start);
    if (!type) Fail("the document has no \"type\"", start);
    if (crsAt) CrsAt(*crsAt);
    if (!featuresRead) {
      if (!featuresAt) Fail("a FeatureCollection has no \"features\"", start);
      j_.Seek(*featuresAt);
      Features(depth);
    }
    j_.Seek(end);
    j_.End();
  }

 private:
  JsonCursor j_;
  Drawing& d_;
  bool z_ = false;
  std::vector<Property> props_;

  [[noreturn]] void Fail(const std::string& what, std::size_t at) const { j_.FailAt(at, what); }

  // A Feature or a bare geometry as the document, from its start.
  void Single(const std::string& type) {
    std::optional<std::size_t> crsAt;
    if (type == "Feature") {
      FeatureObject(0, &crsAt);
    } else {
      Shape s;
      z_ = false;
      const bool known = GeometryObject(s, 0, &crsAt);
      if (known) Add(std::move(s));
    }
    const std::size_t end = j_.Pos();
    if (crsAt) CrsAt(*crsAt);
    j_.Seek(end);
    j_.End();
  }

  // The crs member of GeoJSON before RFC 7946 ({"type": "name",
  // "properties": {"name": ...}}); the RFC's files have none.
  void CrsAt(std::size_t at) {
    j_.Seek(at);
    if (j_.Peek() == 'n') {
      j_.Skip(0);
      return;  // null
    }
    std::optional<std::string> name;
    bool named = false;
    if (j_.Peek() == '{') {
      j_.Object(0, [&](std::string_view key, int depth) {
        if (key != "properties" || j_.Peek() != '{') return j_.Skip(depth);
        named = false;
        name.reset();
        j_.Object(depth, [&](std::string_view inner, int d) {
          if (inner != "name") return j_.Skip(d);
          named = j_.Peek() == '"';
          if (named) name = std::string(j_.String());
          else j_.Skip(d), name.reset();
        });
      });
    } else {
      j_.Skip(0);
    }
    if (!named || !name) {
      ++d_.skipped["crs member without a name"];
      return;
    }
    d_.crs = CrsName(*name);
  }

  void Features(int depth) {
    if (j_.Peek() != '[') {
      const std::size_t at = j_.Pos();
      j_.Skip(depth);
      Fail("\"features\" must be an array", at);
    }
    j_.Array(depth, [this](int inner) { FeatureObject(inner, nullptr); });
  }

  // A value that must be an object with a "type": refused as `where`.
  void RequireObject(const char* where, int depth) {
    if (j_.Peek() == '{') return;
    const std::size_t at = j_.Pos();
    j_.ValueStart();
    j_.Skip(depth);
    Fail(std::string(where) + " must be an object", at);
  }
  // Reads a "type" member's value; false (and passed over) when not text.
  bool TypeValue(std::string& type, int depth) {
    if (j_.Peek() != '"') {
      j_.Skip(depth);
      return false;
    }
    type = std::string(j_.String());
    return true;
  }
  void CheckType(bool seen, bool text, const char* where, std::size_t at) const {
    if (!seen) Fail(std::string(where) + " has no \"type\"", at);
    if (!text) Fail(std::string("the \"type\" of ") + where + " must be a string", at);
  }

  void FeatureObject(int depth, std::optional<std::size_t>* crsAt) {
    RequireObject("a feature", depth);
    const std::size_t at = j_.Pos();
    std::string type;
    bool typeSeen = false, typeText = false, hasGeometry = false, known = false, hasProps = false;
    Shape s;
    j_.Object(depth, [&](std::string_view key, int depth) {
      if (key == "type") {
        typeSeen = true;
        typeText = TypeValue(type, depth);
      } else if (key == "geometry") {
        s = Shape();
        z_ = false;
        hasGeometry = j_.Peek() != 'n';
        if (hasGeometry) known = GeometryObject(s, depth, nullptr);
        else j_.Skip(depth);
      } else if (key == "properties") {
        hasProps = j_.Peek() == '{';
        if (hasProps) Properties(depth);
        else j_.Skip(depth);
      } else if (crsAt && key == "crs") {
        *crsAt = j_.Pos();
        j_.Skip(depth);
      } else {
        j_.Skip(depth);
      }
    });
    CheckType(typeSeen, typeText, "a feature", at);
    if (type != "Feature") Fail("a member of \"features\" is not a Feature", at);
    if (!hasGeometry) {
      ++d_.skipped["Feature without geometry"];
      return;
    }
    if (!known) return;
    if (hasProps) ApplyProperties(s);
    Add(std::move(s));
  }

  void Properties(int depth) {
    props_.clear();
    j_.Object(depth, [&](std::string_view key, int depth) {
      Property p;
      p.key = std::string(key);
      switch (j_.Peek()) {
        case '"':
          p.kind = Property::Text;
          p.text = std::string(j_.String());
          break;
        case '{':
          p.kind = Property::Object;
          j_.Skip(depth);
          break;
        case '[':
          p.kind = Property::Array;
          j_.Skip(depth);
          break;
        case 't':
        case 'f':
        case 'n': {
          const auto w = j_.ReadWord();
          p.kind = w == JsonCursor::Word::Null ? Property::Null : Property::Flag;
          p.flag = w == JsonCursor::Word::True;
          break;
        }
        default: {
          j_.ValueStart();
          const auto n = j_.ReadNumber();
          p.kind = Property::Real;
          p.number = n.value;
          if (n.integer) IntegerProperty(n.text, p);
        }
      }
      props_.push_back(std::move(p));
    });
  }

  // An integer a 64-bit integer holds is converted from it; one a double
  // does not hold exactly is kept as its digits. Larger ones are reals.
  static void IntegerProperty(std::string_view digits, Property& p) {
    const char* b = digits.data();
    const char* e = b + digits.size();
    double d;
    std::int64_t i;
    std::uint64_t u;
    if (std::from_chars(b, e, i).ec == std::errc()) d = static_cast<double>(i);
    else if (std::from_chars(b, e, u).ec == std::errc()) d = static_cast<double>(u);
    else return;
    p.number = d;
    if (std::fabs(d) > ExactIntegers) {
      p.kind = Property::Integer;
      p.text = std::string(digits);
    }
  }

  void ApplyProperties(Shape& s) {
    std::stable_sort(props_.begin(), props_.end(), [](const Property& a, const Property& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < props_.size(); ++i) {
      if (i + 1 < props_.size() && props_[i + 1].key == props_[i].key) continue;  // the last one wins
      Property& p = props_[i];
      if (p.key == "layer" && p.kind == Property::Text) {
        s.layer = std::move(p.text);
        continue;
      }
      switch (p.kind) {
        case Property::Text: s.attributes()[p.key] = std::move(p.text); break;
        case Property::Real: s.attributes()[p.key] = p.number; break;
        case Property::Flag: s.attributes()[p.key] = p.flag; break;
        case Property::Integer:
          d_.notes.push_back("GeoJSON: the property \"" + p.key + "\" = " + p.text +
                             " is larger than a double holds exactly; kept as text");
          s.attributes()[p.key] = std::move(p.text);
          break;
        case Property::Null: ++d_.skipped["property of type null"]; break;
        case Property::Array: ++d_.skipped["property of type array"]; break;
        case Property::Object: ++d_.skipped["property of type object"]; break;
      }
    }
  }

  void Add(Shape&& s) {
    Mark(s, z_);
    z_ = false;
    d_.shapes.push_back(std::move(s));
  }

  static void Mark(Shape& s, bool z) {
    s.hasZ = z;
    if (!std::as_const(s).parts().empty())  // only a multi-geometry has parts: nothing is made here
      for (auto& p : s.parts()) Mark(p, z);
  }

  // ---- geometries ---------------------------------------------------------------

  // Positions read where they stand (the type known before them).
  static bool StartsNumber(char c) noexcept { return c == '-' || (c >= '0' && c <= '9'); }

  Point3d Position(int depth) {
    const char c = j_.Peek();
    const std::size_t at = j_.Pos();
    if (c != '[') Fail("a position must be an array of 2 or 3 numbers", at);
    double v[3] = {0, 0, 0};
    int plain = 0;
    if (j_.PlainPosition(v, plain, depth)) {
      if (plain == 3) z_ = true;
      return {v[0], v[1], v[2]};
    }
    j_.Seek(at);
    v[0] = v[1] = v[2] = 0;
    std::size_t count = 0;
    bool numbers = true;
    j_.Array(depth, [&](int inner) {
      // Counted to the end: a wrong count is named before a wrong value.
      if (count < 3 && StartsNumber(j_.Peek())) {
        v[count] = j_.ReadReal();
      } else {
        numbers = numbers && StartsNumber(j_.Peek());
        j_.ValueStart();
        j_.Skip(inner);
      }
      ++count;
    });
    if (count < 2 || count > 3) Fail("a position must be an array of 2 or 3 numbers", at);
    if (!numbers) Fail("a coordinate is not a number", at);
    if (count == 3) z_ = true;
    return {v[0], v[1], v[2]};
  }
  PolyArc Positions(int depth) {
    if (j_.Peek() != '[') Fail("\"coordinates\" must be an array of positions", j_.Pos());
    PolyArc chain;
    j_.Array(depth, [&](int inner) { chain.Append(Position(inner), 0.0, false); });
    return chain;
  }
  std::vector<PolyArc> Rings(int depth) {
    if (j_.Peek() != '[') Fail("polygon \"coordinates\" must be an array of rings", j_.Pos());
    std::vector<PolyArc> rings;
    j_.Array(depth, [&](int inner) { rings.push_back(Positions(inner)); });
    return rings;
  }

  // The coordinates member's value at the cursor as a shape of `type`.
  void Coordinates(GeoType type, Shape& s, int depth) {
    const std::size_t at = j_.Pos();
    if (j_.Peek() != '[') Fail("\"coordinates\" must be an array", at);
    switch (type) {
      case GeoType::Point: {
        s.kind = ShapeKind::Point;
        int inner = depth;
        j_.Open('[', inner);
        if (j_.Peek() == ']') {
          j_.Expect(']');
          s.empty = true;
        } else {
          j_.Seek(at);
          s.point = Position(depth);
        }
        return;
      }
      case GeoType::LineString:
        s.kind = ShapeKind::Chain;
        s.chain() = Positions(depth);
        return;
      case GeoType::Polygon:
        s.kind = ShapeKind::Polygon;
        s.rings() = Rings(depth);
        return;
      default: break;
    }
    s.kind = type == GeoType::MultiPoint        ? ShapeKind::MultiPoint
             : type == GeoType::MultiLineString ? ShapeKind::MultiChain
                                                : ShapeKind::MultiPolygon;
    std::vector<Shape>& parts = s.parts();
    j_.Array(depth, [&](int inner) {
      Shape p;
      if (type == GeoType::MultiPoint) {
        p.point = Position(inner);
      } else if (type == GeoType::MultiLineString) {
        p.kind = ShapeKind::Chain;
        p.chain() = Positions(inner);
      } else {
        p.kind = ShapeKind::Polygon;
        p.rings() = Rings(inner);
      }
      parts.push_back(std::move(p));
    });
  }

  // A geometry object at the cursor; false when its type is unknown
  // (counted as skipped). Coordinates or geometries that come before the
  // type are passed over and read again from where they stand.
  bool GeometryObject(Shape& s, int depth, std::optional<std::size_t>* crsAt) {
    RequireObject("a geometry", depth);
    const std::size_t at = j_.Pos();
    std::string typeName;
    GeoType type = GeoType::Unknown, readAs = GeoType::Unknown;
    bool typeSeen = false, typeText = false;
    std::optional<std::size_t> coordsAt, geometriesAt;
    j_.Object(depth, [&](std::string_view key, int depth) {
      if (key == "type") {
        typeSeen = true;
        typeText = TypeValue(typeName, depth);
        type = typeText ? GeoTypeOf(typeName) : GeoType::Unknown;
      } else if (key == "coordinates") {
        coordsAt = j_.Pos();
        readAs = GeoType::Unknown;
        if (type != GeoType::Unknown && type != GeoType::Collection) {
          s = Shape();
          Coordinates(type, s, depth);
          readAs = type;
        } else {
          j_.Skip(depth);
        }
      } else if (key == "geometries") {
        geometriesAt = j_.Pos();
        readAs = GeoType::Unknown;
        if (type == GeoType::Collection) {
          s = Shape();
          Collection(s, depth);
          readAs = type;
        } else {
          j_.Skip(depth);
        }
      } else if (crsAt && key == "crs") {
        *crsAt = j_.Pos();
        j_.Skip(depth);
      } else {
        j_.Skip(depth);
      }
    });
    CheckType(typeSeen, typeText, "a geometry", at);
    if (type == GeoType::Unknown) {
      ++d_.skipped[typeName];
      return false;
    }
    if (readAs == type) return true;
    const std::optional<std::size_t>& from = type == GeoType::Collection ? geometriesAt : coordsAt;
    if (!from)
      Fail(type == GeoType::Collection ? "a GeometryCollection has no \"geometries\"" : "a geometry has no \"coordinates\"",
           at);
    const std::size_t end = j_.Pos();
    j_.Seek(*from);
    s = Shape();
    if (type == GeoType::Collection) Collection(s, depth);
    else Coordinates(type, s, depth);
    j_.Seek(end);
    return true;
  }

  void Collection(Shape& s, int depth) {
    s.kind = ShapeKind::Collection;
    std::vector<Shape> members = Members(depth);
    if (!members.empty()) s.parts() = std::move(members);
  }

  std::vector<Shape> Members(int depth) {
    if (j_.Peek() != '[') {
      const std::size_t at = j_.Pos();
      j_.Skip(depth);
      Fail("\"geometries\" must be an array", at);
    }
    std::vector<Shape> members;
    j_.Array(depth, [&](int inner) {
      Shape p;
      if (GeometryObject(p, inner, nullptr)) members.push_back(std::move(p));
    });
    return members;
  }
};

// ---- writing --------------------------------------------------------------------------

class Writer {
 public:
  Writer(std::string& out, double maxSagitta, WriteReport* report)
      : out_(out), sagitta_(maxSagitta), report_(report) {}

  void Feature(const Shape& s) {
    z_ = s.hasZ;
    out_ += "{\"type\":\"Feature\",\"geometry\":";
    Geometry(s);
    out_ += ",\"properties\":{";
    bool first = true;
    for (const auto& [key, value] : s.attributes()) {
      if (key == "layer" && !s.layer.empty()) continue;  // the layer wins over an attribute of that name
      Key(key, first);
      if (const auto* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number)) throw FormatError("GeoJSON: the attribute \"" + key + "\" is not a finite number");
        Number(*number);
      } else if (const auto* flag = std::get_if<bool>(&value)) {
        out_ += *flag ? "true" : "false";
      } else {
        Text(std::get<std::string>(value));
      }
    }
    if (!s.layer.empty()) {
      Key("layer", first);
      Text(s.layer);
    }
    out_ += "}}";
  }

 private:
  std::string& out_;
  double sagitta_;
  WriteReport* report_;
  // True once a position of the current top-level geometry had three numbers.
  bool z_ = false;

  void Geometry(const Shape& s) {
    switch (s.kind) {
      case ShapeKind::Point:
        out_ += "{\"type\":\"Point\",\"coordinates\":";
        if (s.empty) out_ += "[]";
        else Position(s.point);
        out_ += '}';
        return;
      case ShapeKind::Line:
      case ShapeKind::Arc: return Line(StrokeChain(PolyArc(s.arc()), sagitta_));
      case ShapeKind::Circle: return Line(StrokeCircle(s.circle(), s.circle().Center().Z, sagitta_));
      case ShapeKind::Chain: return Line(Linear(s.chain()));
      case ShapeKind::Polygon:
        out_ += "{\"type\":\"Polygon\",\"coordinates\":";
        Rings(s);
        out_ += '}';
        return;
      case ShapeKind::MultiPoint: {
        // A position cannot be empty: an empty point of a multipoint has no
        // coordinates to keep and is dropped, with a note (never [0, 0]).
        out_ += "{\"type\":\"MultiPoint\",\"coordinates\":[";
        std::size_t dropped = 0;
        bool first = true;
        for (const auto& p : s.parts()) {
          if (p.empty) {
            ++dropped;
            continue;
          }
          if (!first) out_ += ',';
          first = false;
          Position(p.point);
        }
        out_ += "]}";
        if (dropped > 0 && report_ != nullptr)
          report_->notes.push_back("GeoJSON: " + std::to_string(dropped) +
                                   " empty point(s) of a MULTIPOINT dropped (a GeoJSON position cannot be empty)");
        return;
      }
      case ShapeKind::MultiChain:
        out_ += "{\"type\":\"MultiLineString\",\"coordinates\":";
        List(s.parts().size(), [&](std::size_t i) { Positions(Linear(s.parts()[i].chain())); });
        out_ += '}';
        return;
      case ShapeKind::MultiPolygon:
        out_ += "{\"type\":\"MultiPolygon\",\"coordinates\":";
        List(s.parts().size(), [&](std::size_t i) { Rings(s.parts()[i]); });
        out_ += '}';
        return;
      case ShapeKind::Collection:
        out_ += "{\"type\":\"GeometryCollection\",\"geometries\":";
        List(s.parts().size(), [&](std::size_t i) { Geometry(s.parts()[i]); });
        out_ += '}';
        return;
    }
  }

  // The chain itself when it has no curves (no copy), else its chords.
  const PolyArc& Linear(const PolyArc& c) {
    if (!c.HasCurves()) return c;
    stroked_ = StrokeChain(c, sagitta_);
    return stroked_;
  }
  PolyArc stroked_;

  void Number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Coordinate(double v) {
    if (!std::isfinite(v)) throw FormatError("GeoJSON: a coordinate is not a finite number");
    Number(v);
  }
  void Position(const Point3d& p) {
    out_ += '[';
    Coordinate(p.X);
    out_ += ',';
    Coordinate(p.Y);
    if (z_) {
      out_ += ',';
      Coordinate(p.Z);
    }
    out_ += ']';
  }
  // A JSON array of n items.
  template <class Item>
  void List(std::size_t n, Item item) {
    out_ += '[';
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out_ += ',';
      item(i);
    }
    out_ += ']';
  }
  void Positions(const PolyArc& c) {
    List(c.Length(), [&](std::size_t i) { Position(c[static_cast<unsigned>(i)]); });
  }
  void Line(const PolyArc& c) {
    out_ += "{\"type\":\"LineString\",\"coordinates\":";
    Positions(c);
    out_ += '}';
  }
  void Rings(const Shape& p) {
    List(p.rings().size(), [&](std::size_t i) { Positions(Linear(p.rings()[i])); });
  }

  void Key(const std::string& key, bool& first) {
    if (!first) out_ += ',';
    first = false;
    Text(key);
    out_ += ':';
  }
  // A JSON string: quotes, backslashes and control characters escaped,
  // UTF-8 as it is (and refused when it is not UTF-8).
  void Text(const std::string& s) {
    if (!IsUtf8(s)) throw FormatError("GeoJSON: a layer or attribute text is not valid UTF-8");
    out_ += '"';
    for (const char c : s) {
      // '/' needs no escape in this direction.
      const auto* e = std::find_if(std::begin(Escapes), std::end(Escapes),
                                   [c](const auto& x) { return x.second == c && x.first != '/'; });
      if (e != std::end(Escapes)) {
        out_ += '\\';
        out_ += e->first;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
        out_ += hex;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }
};

std::string WriteFeatures(const Drawing& drawing, double maxSagitta, WriteReport* report) {
  std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
  Writer w(out, maxSagitta, report);
  for (std::size_t i = 0; i < drawing.shapes.size(); ++i) {
    if (i > 0) out += ',';
    w.Feature(drawing.shapes[i]);
  }
  out += "]}\n";
  return out;
}

}  // namespace

Drawing ReadGeoJson(std::string_view text) {
  Drawing d;
  Reader(text, d).Document();
  return d;
}

std::string WriteGeoJson(const Drawing& drawing, double maxSagitta, WriteReport* report) {
  if (drawing.crs.empty()) {
    if (report != nullptr)
      report->notes.push_back(
          "GeoJSON: the coordinates are written as they are, not as WGS 84 longitude/latitude: the drawing's "
          "coordinate reference system is not known (give it, for example --crs EPSG:N)");
    return WriteFeatures(drawing, maxSagitta, report);
  }
  const Drawing lonLat = Reproject(drawing, Wgs84LonLat, maxSagitta);
  if (report != nullptr && drawing.crs != Wgs84LonLat) report->notes.push_back("GeoJSON: " + lonLat.notes.back());
  return WriteFeatures(lonLat, maxSagitta, report);
}

}  // namespace KelLib::Io
