// The overlay graph: ring segments cut at their crossings and touches,
// merged where they coincide, labelled with winding numbers, and linked
// into rings.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/regions/detail/Overlay.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>

namespace KelLib::detail {

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// Two arc pieces lie on one circle when centre and radius agree to this
// part of the radius (the rounding of centres worked out from different
// chords), or to the repeat tolerance near the origin.
constexpr double SameCircleRelative = 1e-9;
// A vertex between two straight pieces that lies this close to the line
// through their outer ends is not a corner: the ring runs straight on.
constexpr double StraightRunDeviation = PlanDuplicateTolerance;
// Tangent directions closer than this (radians) are one direction; the
// curvature then orders the edges leaving a node.
constexpr double SameTangent = 1e-11;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double Square(double v) { return v * v; }

double SignOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// hypot(dx, dy) < limit, with hypot only when neither offset decides it
// (hypot is never below either offset).
bool HypotBelow(double dx, double dy, double limit) {
  if (!(std::fabs(dx) < limit && std::fabs(dy) < limit)) return false;
  return std::hypot(dx, dy) < limit;
}

// |v| > k * hypot(ax, ay) * hypot(bx, by) for k >= 0, with hypot only where
// the bounds max(|x|, |y|) <= hypot <= |x| + |y| leave it open.
bool AboveHypots(double v, double k, double ax, double ay, double bx, double by) {
  const double a1 = std::fabs(ax), a2 = std::fabs(ay), b1 = std::fabs(bx), b2 = std::fabs(by);
  const double w = std::fabs(v);
  if (w > k * (a1 + a2) * (b1 + b2) * (1.0 + 1e-9)) return true;
  if (w < k * std::max(a1, a2) * std::max(b1, b2) * (1.0 - 1e-9)) return false;
  return w > k * std::hypot(ax, ay) * std::hypot(bx, by);
}

// The signed sagitta of the piece of a circle of radius r with the given
// chord, the smaller or larger part, bowing to the side `sign` gives.
double SagittaOnCircle(double chord, double r, bool major, double sign) {
  const double h = std::min(0.5 * chord, r);
  const double root = std::sqrt((r - h) * (r + h));
  // h^2 / (r + root) is r - root without the cancellation of flat arcs.
  return sign * (major ? r + root : h * h / (r + root));
}

// The same for a piece whose sweep is known. Near a half circle the chord
// barely changes with the sagitta: a node off the circle by rounding would
// move the arc's middle by the square root of that, so there the sagitta
// comes from the sweep.
double SagittaOfSweep(double chord, double r, double sweep, double sign) {
  if (std::fabs(sweep - Pi) < 0.5 * Pi) return sign * r * (1.0 - std::cos(0.5 * sweep));
  return SagittaOnCircle(chord, r, sweep > Pi, sign);
}

// Central angle of a piece with chord `chord` and sagitta `s`.
double CentralAngle(double chord, double s) {
  if (s == 0.0 || chord <= 0.0) return 0.0;
  return 4.0 * std::atan(std::fabs(s) / (0.5 * chord));
}

// The box of the piece from (ax, ay) to (bx, by) of the circle (cx, cy, r)
// that bows to the side of the chord the sagitta's sign gives: the chord's
// ends and the circle's extremes on that side.
PlanBox CircleArcBox(double ax, double ay, double bx, double by, double cx, double cy, double r,
                     double sagitta) {
  PlanBox box{std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
  const double ex = bx - ax, ey = by - ay;
  const double extremes[4][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}};
  for (const auto& e : extremes) {
    const double x = cx + e[0], y = cy + e[1];
    if ((ex * (y - ay) - ey * (x - ax)) * sagitta > 0)
      box = {std::min(box.MinX, x), std::max(box.MaxX, x), std::min(box.MinY, y),
             std::max(box.MaxY, y)};
  }
  return box;
}

bool Finite(const PlanBox& b) {
  return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
         std::isfinite(b.MaxY);
}

// A packed tree over boxes kept in their given order: groups of
// consecutive boxes, then groups of those groups. Runs along a ring lie
// next to one another already, so their groups are compact without the
// sorting (and the curve keys) a general packed tree spends its building
// time on. Boxes that are not finite (empty ones) are met by nothing.
class OrderTree {
 public:
  static constexpr std::size_t Fan = 16;

  explicit OrderTree(std::vector<PlanBox> leaves) : boxes_(std::move(leaves)) {
    std::size_t total = boxes_.size();
    for (std::size_t count = boxes_.size(); count > 1; count = (count + Fan - 1) / Fan)
      total += (count + Fan - 1) / Fan;
    boxes_.reserve(total);
    levelStart_.push_back(0);
    std::size_t begin = 0, count = boxes_.size();
    while (count > 1) {
      levelStart_.push_back(boxes_.size());
      for (std::size_t g = 0; g < count; g += Fan) {
        PlanBox u = boxes_[begin + g];
        const std::size_t end = std::min(count, g + Fan);
        for (std::size_t k = g + 1; k < end; ++k) {
          const PlanBox& c = boxes_[begin + k];
          u = {std::min(u.MinX, c.MinX), std::max(u.MaxX, c.MaxX), std::min(u.MinY, c.MinY),
               std::max(u.MaxY, c.MaxY)};
        }
        boxes_.push_back(u);
      }
      begin = levelStart_.back();
      count = boxes_.size() - begin;
    }
    levelStart_.push_back(boxes_.size());
  }

  std::size_t Size() const { return levelStart_[1]; }
  const PlanBox& Box(std::size_t i) const { return boxes_[i]; }

  // visit(i) for every box i that meets `query`, in no particular order.
  template <class Visit>
  void Search(const PlanBox& query, Visit&& visit) const {
    if (Size() == 0) return;
    const auto meets = [&](const PlanBox& b) {
      // Without branches: near the query's edges the tests go either way.
      return (b.MinX <= query.MaxX) & (query.MinX <= b.MaxX) & (b.MinY <= query.MaxY) &
             (query.MinY <= b.MaxY);
    };
    const std::size_t top = levelStart_.size() - 2;
    if (!meets(boxes_[levelStart_[top]])) return;
    struct Entry {
      std::size_t level, index;
    };
    // Each level leaves at most Fan entries on the stack.
    Entry stack[Fan * 16];
    int depth = 0;
    stack[depth++] = {top, 0};
    while (depth > 0) {
      const Entry e = stack[--depth];
      if (e.level == 0) {
        visit(static_cast<unsigned>(e.index));
        continue;
      }
      const std::size_t below = levelStart_[e.level - 1];
      const std::size_t first = e.index * Fan;
      const std::size_t last = std::min(levelStart_[e.level] - below, first + Fan);
      unsigned passed = 0;
      for (std::size_t k = first; k < last; ++k)
        passed |= static_cast<unsigned>(meets(boxes_[below + k])) << (k - first);
      for (; passed != 0; passed &= passed - 1) {
        const std::size_t k = first + static_cast<unsigned>(__builtin_ctz(passed));
        if (e.level == 1) visit(static_cast<unsigned>(k));
        else stack[depth++] = {e.level - 1, k};
      }
    }
  }

 private:
  std::vector<PlanBox> boxes_;          // the leaves, then each level above
  std::vector<std::size_t> levelStart_;  // where each level starts, and the end
};

// The runs of items that follow one another (segments or edges along a
// ring lie close together) in an OrderTree: a run's length fewer entries to
// pass on the way down. Items whose box is not finite are met by nothing.
class RunIndex {
 public:
  // `run` items to an entry.
  RunIndex(const std::vector<PlanBox>& boxes, unsigned run)
      : boxes_(boxes), run_(run), tree_(RunBoxes(boxes, run)) {}

  std::size_t Runs() const { return tree_.Size(); }
  const PlanBox& RunBox(std::size_t r) const { return tree_.Box(r); }
  std::size_t RunStart(std::size_t r) const { return r * run_; }
  std::size_t RunEnd(std::size_t r) const { return std::min(boxes_.size(), (r + 1) * run_); }

  // visit(run) for every run with a finite item whose box may meet `query`.
  template <class Visit>
  void SearchRuns(const PlanBox& query, Visit&& visit) const {
    tree_.Search(query, visit);
  }

  // visit(item) for every item with a finite box that meets `query`.
  template <class Visit>
  void Search(const PlanBox& query, Visit&& visit) const {
    tree_.Search(query, [&](unsigned r) {
      for (std::size_t i = RunStart(r); i < RunEnd(r); ++i)
        if (Finite(boxes_[i]) && boxes_[i].Meets(query)) visit(static_cast<unsigned>(i));
    });
  }

 private:
  static std::vector<PlanBox> RunBoxes(const std::vector<PlanBox>& boxes, std::size_t run) {
    const std::size_t n = boxes.size();
    std::vector<PlanBox> runs((n + run - 1) / run, PlanBox{Inf, -Inf, Inf, -Inf});
    for (std::size_t i = 0; i < n; ++i) {
      const PlanBox& b = boxes[i];
      if (!Finite(b)) continue;
      PlanBox& u = runs[i / run];
      u = {std::min(u.MinX, b.MinX), std::max(u.MaxX, b.MaxX), std::min(u.MinY, b.MinY),
           std::max(u.MaxY, b.MaxY)};
    }
    return runs;
  }

  const std::vector<PlanBox>& boxes_;
  std::size_t run_;
  OrderTree tree_;
};

}  // namespace

OverlayGraph::OverlayGraph(const PlanBox& bounds) {
  const bool empty = !(bounds.MinX <= bounds.MaxX && bounds.MinY <= bounds.MaxY);
  ox_ = empty ? 0.0 : bounds.MinX;
  oy_ = empty ? 0.0 : bounds.MinY;
  const double extent =
      empty ? 0.0 : std::max(bounds.MaxX - bounds.MinX, bounds.MaxY - bounds.MinY);
  tol_ = MagnitudeSlack(CoincidenceTolerance, extent);
  Storage& spare = Spare();
  segs_.swap(spare.segs);
  splits_.swap(spare.splits);
  nodes_.swap(spare.nodes);
  rep_.swap(spare.rep);
  pieces_.swap(spare.pieces);
  edges_.swap(spare.edges);
  nearNodes_.swap(spare.nearNodes);
  noted_.swap(spare.noted);
}

OverlayGraph::Storage& OverlayGraph::Spare() {
  thread_local Storage spare;
  return spare;
}

OverlayGraph::~OverlayGraph() {
  // Arrays up to this size in all are kept; a graph built inside another
  // one's lifetime finds none and keeps its own only if the first left none.
  constexpr std::size_t Kept = std::size_t{64} << 20;
  const std::size_t bytes = segs_.capacity() * sizeof(Segment) +
                            splits_.capacity() * sizeof(Split) + nodes_.capacity() * sizeof(Node) +
                            rep_.capacity() * sizeof(unsigned) +
                            pieces_.capacity() * sizeof(Piece) + edges_.capacity() * sizeof(Edge) +
                            nearNodes_.capacity() * sizeof(unsigned) + noted_.capacity();
  Storage& spare = Spare();
  if (bytes > Kept || spare.segs.capacity() + spare.nodes.capacity() > 0) return;
  segs_.clear();
  splits_.clear();
  nodes_.clear();
  rep_.clear();
  pieces_.clear();
  edges_.clear();
  nearNodes_.clear();
  noted_.clear();
  spare.segs.swap(segs_);
  spare.splits.swap(splits_);
  spare.nodes.swap(nodes_);
  spare.rep.swap(rep_);
  spare.pieces.swap(pieces_);
  spare.edges.swap(edges_);
  spare.nearNodes.swap(nearNodes_);
  spare.noted.swap(noted_);
}

unsigned OverlayGraph::NewNode(double x, double y, double z, bool input, double gx, double gy) {
  Node& n = nodes_.emplace_back();
  n.x = x;
  n.y = y;
  n.z = z;
  n.input = input;
  n.gx = gx;
  n.gy = gy;
  return static_cast<unsigned>(nodes_.size() - 1);
}

void OverlayGraph::Reserve(std::size_t vertices) {
  segs_.reserve(vertices);
  // Room for some crossings too.
  nodes_.reserve(vertices + vertices / 8);
}

void OverlayGraph::AddRing(const PolyArc& ring, int operand) { AddSegments(ring, operand); }

void OverlayGraph::AddChain(const PolyArc& chain) {
  haveChain_ = true;
  // The chain's pieces are not compared with one another: its vertices
  // may lie near each other unseen.
  clusterAll_ = true;
  AddSegments(chain, ChainOperand);
}

void OverlayGraph::AddSegments(const PolyArc& chain, int operand) {
  const unsigned n = chain.Length();
  if (n < 2) return;
  const auto vertexNode = [&](unsigned i) {
    const Point3d& p = chain[i];
    return NewNode(p.X - ox_, p.Y - oy_, p.Z, true, p.X, p.Y);
  };
  unsigned prev = vertexNode(0);
  const auto& curvatures = chain.Curvatures();
  const unsigned curvatureCount = curvatures.Length();
  for (unsigned i = 0; i + 1 < n; ++i) {
    const double curvature = i < curvatureCount ? curvatures[i] : 0.0;  // as CurvatureAt
    const Point3d& p = chain[i];
    const Point3d& q = chain[i + 1];
    if (HypotBelow(q.X - p.X, q.Y - p.Y, PlanDuplicateTolerance)) {
      // The next segment starts at a vertex other than its first node.
      clusterAll_ = true;
      continue;
    }
    // Filled in place: a record built aside and copied in stalls on the
    // copy's wide loads of its narrow stores.
    Segment& s = segs_.emplace_back();
    s.ax = p.X - ox_;
    s.ay = p.Y - oy_;
    s.bx = q.X - ox_;
    s.by = q.Y - oy_;
    s.az = p.Z;
    s.bz = q.Z;
    s.sagitta = curvature;
    s.bent = !(std::fabs(curvature) < Arc::StraightCurvature);  // as Arc::IsBent
    anyBent_ |= s.bent;
    s.cx = s.cy = s.r = s.sweep = s.a0 = 0.0;
    s.haveA0 = false;
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    // Only arcs and the chain need the chord's length (a ring's straight
    // segments are never measured along).
    const double chord = s.bent || operand == ChainOperand ? std::hypot(dx, dy) : 0.0;
    s.length = chord;
    if (s.bent) {
      const double h = 0.5 * chord;
      const double sa = std::fabs(s.sagitta);
      s.r = 0.5 * (sa + h * (h / sa));
      // The centre lies on the chord's left normal, (s - sign(s) r) from
      // the chord's middle.
      const double k = (s.sagitta - SignOf(s.sagitta) * s.r) / chord;
      s.cx = 0.5 * (s.ax + s.bx) - k * dy;
      s.cy = 0.5 * (s.ay + s.by) + k * dx;
      // Bowing left of the chord the arc turns clockwise.
      s.sweep = -SignOf(s.sagitta) * CentralAngle(chord, s.sagitta);
      s.length = s.r * std::fabs(s.sweep);
    }
    s.operand = operand;
    s.node0 = prev;
    s.node1 = vertexNode(i + 1);
    // Both ends of a segment this short may lie within the tolerance of
    // each other, which no pair of segments shows.
    if (dx * dx + dy * dy < 4.0 * tol_ * tol_) nearNodes_.insert(nearNodes_.end(), {prev, s.node1});
    prev = s.node1;
  }
}

double OverlayGraph::ParamOf(const Segment& s, double x, double y) const {
  if (!s.bent) {
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    return ((x - s.ax) * dx + (y - s.ay) * dy) / (dx * dx + dy * dy);
  }
  if (!s.haveA0) {
    s.a0 = std::atan2(s.ay - s.cy, s.ax - s.cx);
    s.haveA0 = true;
  }
  double d = std::atan2(y - s.cy, x - s.cx) - s.a0;
  // The angle from the start in the arc's sense, in [0, 2 pi); a point
  // nearer the start than the end (going round the missing part) gets a
  // negative parameter.
  if (s.sweep < 0) d = -d;
  d = std::fmod(d, TwoPi);
  if (d < 0) d += TwoPi;
  const double span = std::fabs(s.sweep);
  if (d > span && d - span > TwoPi - d) d -= TwoPi;
  return d / span;
}

bool OverlayGraph::OffArc(const Segment& s, double x, double y) const {
  // An arc lies on one side of its chord's line; a point within the
  // tolerance of the circle but clearly on the other side is on the rest of
  // the circle, and its angle need not be measured.
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  const double cross = Cross(dx, dy, x - s.ax, y - s.ay);
  return cross * s.sagitta < 0 && std::fabs(cross) > 2.0 * tol_ * (std::fabs(dx) + std::fabs(dy));
}

// Where two nodes lie within the tolerance of each other, each is an end
// of a segment, or a crossing, that comes within twice the tolerance of a
// segment the other lies on, and the two segments are compared (their
// boxes, grown by the tolerance, meet). So an end is noted as near when it
// lies within twice the tolerance of the other segment's line or circle
// (an end the two share is no node's neighbour by that), and a crossing
// with the four ends it was found from; nodes never noted have no
// neighbour. Vertices and segment ends are the same points: a skipped
// segment leaves every node to be compared.
bool OverlayGraph::InteriorNear(const Segment& s, double x, double y, unsigned node, double* t) {
  // The cheap tests first: off the line or circle, then near an end, and
  // only then the place along the segment.
  const double band = 2.0 * tol_;
  if (!s.bent) {
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    const double cross = Cross(dx, dy, x - s.ax, y - s.ay);
    if (node != NoNode && cross * cross < band * band * (dx * dx + dy * dy)) NoteNear(node);
    if (!(cross * cross < tol_ * tol_ * (dx * dx + dy * dy))) return false;
  } else {
    // The ends of a very flat arc lie off its circle by the rounding of a
    // large radius.
    if (node != NoNode && std::fabs(std::hypot(x - s.cx, y - s.cy) - s.r) < band + 1e-9 * s.r)
      NoteNear(node);
    const double d2 = Square(x - s.cx) + Square(y - s.cy);
    if (!(d2 > Square(std::max(0.0, s.r - tol_)) && d2 < Square(s.r + tol_))) return false;
  }
  const double tol2 = tol_ * tol_;
  if (Square(x - s.ax) + Square(y - s.ay) < tol2 || Square(x - s.bx) + Square(y - s.by) < tol2)
    return false;
  if (s.bent && OffArc(s, x, y)) return false;
  *t = ParamOf(s, x, y);
  return *t > 0.0 && *t < 1.0;
}

void OverlayGraph::NoteNear(unsigned node) {
  // Once each: where rings share their vertices every pair would note them again.
  if (node < noted_.size()) {
    if (noted_[node]) return;
    noted_[node] = 1;
  }
  nearNodes_.push_back(node);
  // Where most vertices have neighbours (rings sharing them), all are
  // compared: that costs less than noting them.
  if (nearNodes_.size() > noted_.size() / 2) clusterAll_ = true;
}

void OverlayGraph::CrossPair(unsigned i, unsigned j) {
  const Segment& a = segs_[i];
  const Segment& b = segs_[j];
  // End points lying on the other segment: the other is cut at that very
  // vertex (no new point). The ends are noted on the way, but for one the
  // two share.
  const bool note = !clusterAll_;
  const auto noted = [note](unsigned v, const Segment& other) {
    return note && v != other.node0 && v != other.node1 ? v : NoNode;
  };
  double t = 0;
  if (InteriorNear(a, b.ax, b.ay, noted(b.node0, a), &t)) splits_.push_back({i, t, b.node0});
  if (InteriorNear(a, b.bx, b.by, noted(b.node1, a), &t)) splits_.push_back({i, t, b.node1});
  if (InteriorNear(b, a.ax, a.ay, noted(a.node0, b), &t)) splits_.push_back({j, t, a.node0});
  if (InteriorNear(b, a.bx, a.by, noted(a.node1, b), &t)) splits_.push_back({j, t, a.node1});

  // Crossings away from the end points.
  double px[2], py[2];
  int count = 0;
  if (!a.bent && !b.bent) {
    const double dx1 = a.bx - a.ax, dy1 = a.by - a.ay;
    const double dx2 = b.bx - b.ax, dy2 = b.by - b.ay;
    const double den = Cross(dx1, dy1, dx2, dy2);
    if (AboveHypots(den, 1e-14, dx1, dy1, dx2, dy2)) {
      const double ex = b.ax - a.ax, ey = b.ay - a.ay;
      const double ta = Cross(ex, ey, dx2, dy2) / den;
      const double tb = Cross(ex, ey, dx1, dy1) / den;
      if (ta > 0 && ta < 1 && tb > 0 && tb < 1) {
        px[0] = a.ax + ta * dx1;
        py[0] = a.ay + ta * dy1;
        count = 1;
      }
    }
  } else if (a.bent != b.bent) {
    const Segment& line = a.bent ? b : a;
    const Segment& circ = a.bent ? a : b;
    const double dx = line.bx - line.ax, dy = line.by - line.ay;
    const double dd = dx * dx + dy * dy;
    const double fx = line.ax - circ.cx, fy = line.ay - circ.cy;
    const double t0 = -(fx * dx + fy * dy) / dd;
    const double footX = fx + t0 * dx, footY = fy + t0 * dy;
    const double dist = std::hypot(footX, footY);
    if (dist < circ.r + tol_) {
      const double hc2 = (circ.r - dist) * (circ.r + dist);
      const double hc = hc2 > 0 ? std::sqrt(hc2) / std::sqrt(dd) : 0.0;
      for (const double tt : {t0 - hc, t0 + hc}) {
        if (!(tt >= 0.0 && tt <= 1.0)) continue;
        px[count] = line.ax + tt * dx;
        py[count] = line.ay + tt * dy;
        ++count;
        if (hc == 0.0) break;
      }
    }
  } else {
    const double dx = b.cx - a.cx, dy = b.cy - a.cy;
    const double d = std::hypot(dx, dy);
    const bool sameCircle = d < tol_ && std::fabs(a.r - b.r) < tol_;
    if (!sameCircle && d > 0 && d < a.r + b.r + tol_ && d > std::fabs(a.r - b.r) - tol_) {
      const double along = (d * d + (a.r - b.r) * (a.r + b.r)) / (2.0 * d);
      const double h2 = (a.r - along) * (a.r + along);
      const double h = h2 > 0 ? std::sqrt(h2) : 0.0;
      const double ux = dx / d, uy = dy / d;
      for (const double side : {-1.0, 1.0}) {
        px[count] = a.cx + along * ux - side * h * uy;
        py[count] = a.cy + along * uy + side * h * ux;
        ++count;
        if (h == 0.0) break;
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    const double x = px[k], y = py[k];
    // Near an end of both segments the ends meet there; near an end of one
    // only, the crossing is kept (the end may be snapped to some other
    // vertex, and the crossing is where the two part).
    int nearEnds = 0;
    for (const Segment* s : {&a, &b})
      if (Square(x - s->ax) + Square(y - s->ay) < tol_ * tol_ ||
          Square(x - s->bx) + Square(y - s->by) < tol_ * tol_)
        ++nearEnds;
    if (nearEnds == 2) continue;
    if ((a.bent && OffArc(a, x, y)) || (b.bent && OffArc(b, x, y))) continue;
    const double ta = a.bent ? ParamOf(a, x, y) : -1.0;
    const double tb = b.bent ? ParamOf(b, x, y) : -1.0;
    if (a.bent && !(ta >= 0.0 && ta <= 1.0)) continue;
    if (b.bent && !(tb >= 0.0 && tb <= 1.0)) continue;
    const double tA = a.bent ? ta : ParamOf(a, x, y);
    const double tB = b.bent ? tb : ParamOf(b, x, y);
    const unsigned node = NewNode(x, y, a.az + tA * (a.bz - a.az), false, 0.0, 0.0);
    splits_.push_back({i, tA, node});
    splits_.push_back({j, tB, node});
    if (!clusterAll_)
      for (const unsigned v : {node, a.node0, a.node1, b.node0, b.node1}) NoteNear(v);
  }
}

void OverlayGraph::Crossings() {
  const std::size_t n = segs_.size();
  // Again after straightening, only pairs with a new segment are compared:
  // the cuts the others made on one another are kept.
  if (fresh_.empty()) splits_.clear();
  noted_.assign(nodes_.size(), 0);
  std::vector<PlanBox> boxes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& s = segs_[i];
    const PlanBox b = s.bent ? CircleArcBox(s.ax, s.ay, s.bx, s.by, s.cx, s.cy, s.r, s.sagitta)
                             : PlanBox{std::min(s.ax, s.bx), std::max(s.ax, s.bx),
                                       std::min(s.ay, s.by), std::max(s.ay, s.by)};
    boxes[i] = {b.MinX - tol_, b.MaxX + tol_, b.MinY - tol_, b.MaxY + tol_};
  }
  const auto pair = [&](unsigned i, unsigned j) {
    if (segs_[i].operand == ChainOperand && segs_[j].operand == ChainOperand) return;
    if (!fresh_.empty() && !fresh_[i] && !fresh_[j]) return;
    CrossPair(i, j);
  };
  if (!std::all_of(boxes.begin(), boxes.end(), Finite)) {
    // Only arithmetic overflow makes such a box: one query per segment, as
    // the tree files none of them.
    clusterAll_ = true;
    PackedRTree tree;
    tree.Build(boxes);
    for (unsigned i = 0; i < n; ++i)
      tree.Search(boxes[i], [&](unsigned j) {
        if (j > i) pair(i, j);
      });
    return;
  }
  // The segments of two runs that meet are compared by their boxes; each
  // segment meets the later ones in their order.
  // Long runs: most of a run's segments meet those of the runs beside it.
  const RunIndex index(boxes, 16);
  std::vector<unsigned> met;
  for (unsigned r = 0; r < index.Runs(); ++r) {
    met.clear();
    index.SearchRuns(index.RunBox(r), [&](unsigned q) {
      if (q >= r) met.push_back(q);
    });
    std::sort(met.begin(), met.end());
    for (unsigned i = static_cast<unsigned>(index.RunStart(r)); i < index.RunEnd(r); ++i)
      for (const unsigned q : met) {
        if (!boxes[i].Meets(index.RunBox(q))) continue;
        // All the run's tests first (without branches: they go either
        // way), then the pairs that passed, in order.
        const PlanBox& bi = boxes[i];
        const unsigned first = std::max<unsigned>(i + 1, static_cast<unsigned>(index.RunStart(q)));
        const unsigned last = static_cast<unsigned>(index.RunEnd(q));
        std::uint32_t passed = 0;
        for (unsigned j = first; j < last; ++j) {
          const PlanBox& bj = boxes[j];
          passed |= static_cast<std::uint32_t>((bi.MinX <= bj.MaxX) & (bj.MinX <= bi.MaxX) &
                                               (bi.MinY <= bj.MaxY) & (bj.MinY <= bi.MaxY))
                    << (j - first);
        }
        for (; passed != 0; passed &= passed - 1)
          pair(i, first + static_cast<unsigned>(__builtin_ctz(passed)));
      }
  }
}

void OverlayGraph::ClusterNodes() {
  const std::size_t n = nodes_.size();
  rep_.resize(n);
  std::iota(rep_.begin(), rep_.end(), 0u);
  const auto find = [this](unsigned v) {
    while (rep_[v] != v) v = rep_[v] = rep_[rep_[v]];
    return v;
  };
  const auto join = [&](unsigned a, unsigned b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    // An input vertex stands for its cluster, the first one given.
    const bool aFirst = nodes_[a].input != nodes_[b].input ? nodes_[a].input : a < b;
    if (aFirst) rep_[b] = a;
    else rep_[a] = b;
  };
  // Cells of the tolerance's size: points that coincide lie in
  // neighbouring cells.
  struct Cell {
    std::int64_t cx, cy;
    unsigned node;
  };
  // A coordinate beyond the cells' range (only arithmetic overflow makes
  // one) goes to cell 0, where it meets nothing it is not near.
  const auto cellOf = [this](double v) {
    const double c = std::floor(v / tol_);
    return c > -4e18 && c < 4e18 ? static_cast<std::int64_t>(c) : std::int64_t{0};
  };
  // Only the nodes that may have a neighbour, in their order.
  if (!clusterAll_) {
    noted_.assign(n, 0);
    for (const unsigned v : nearNodes_) noted_[v] = 1;
    nearNodes_.clear();
    for (std::size_t i = 0; i < n; ++i)
      if (noted_[i]) nearNodes_.push_back(static_cast<unsigned>(i));
  }
  const std::size_t m = clusterAll_ ? n : nearNodes_.size();
  std::vector<Cell> cells(m);
  for (std::size_t k = 0; k < m; ++k) {
    const unsigned i = clusterAll_ ? static_cast<unsigned>(k) : nearNodes_[k];
    cells[k] = {cellOf(nodes_[i].x), cellOf(nodes_[i].y), i};
  }
  std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (m > 0) {
    x0 = x1 = cells[0].cx;
    y0 = y1 = cells[0].cy;
  }
  for (const Cell& c : cells) {
    x0 = std::min(x0, c.cx);
    x1 = std::max(x1, c.cx);
    y0 = std::min(y0, c.cy);
    y1 = std::max(y1, c.cy);
  }
  constexpr std::int64_t Span = std::int64_t{1} << 32;
  if (x1 - x0 < Span && y1 - y0 < Span) {
    // Both cell numbers in one key: the same order, one comparison.
    const auto key = [&](const Cell& c) {
      return static_cast<std::uint64_t>(c.cx - x0) << 32 | static_cast<std::uint64_t>(c.cy - y0);
    };
    std::vector<std::pair<std::uint64_t, unsigned>> keyed(m);
    for (std::size_t i = 0; i < m; ++i) keyed[i] = {key(cells[i]), static_cast<unsigned>(i)};
    std::sort(keyed.begin(), keyed.end());
    std::vector<Cell> sorted(m);
    for (std::size_t i = 0; i < m; ++i) sorted[i] = cells[keyed[i].second];
    cells.swap(sorted);
  } else {
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
      return std::tie(a.cx, a.cy, a.node) < std::tie(b.cx, b.cy, b.node);
    });
  }
  // Each pair once, from the node of the lower cell: the rest of its own
  // cell and the cell above in its column follow it in the order, and the
  // three cells of the next column start where a pointer that only moves
  // forwards has got to.
  const auto near = [this](unsigned a, unsigned b) {
    const Node& p = nodes_[a];
    const Node& q = nodes_[b];
    // hypot is never below either offset: most pairs end on the cheap test.
    const double dx = p.x - q.x, dy = p.y - q.y;
    if (!(std::fabs(dx) < tol_ && std::fabs(dy) < tol_)) return false;
    return std::hypot(dx, dy) < tol_;
  };
  // Input vertices first, then the crossings. A crossing joins the
  // cluster of input vertices only within the tolerance of the vertex that
  // stands for it: a chain of nearby points would otherwise carry it to a
  // vertex well beyond the tolerance, and the pieces between them vanish.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t next = 0;
    const auto consider = [&](unsigned a, unsigned b) {
      const bool inputs = nodes_[a].input && nodes_[b].input;
      if ((pass == 0) != inputs) return;
      if (!near(a, b)) return;
      if (pass == 1) {
        const unsigned ra = find(a), rb = find(b);
        if (ra == rb) return;
        if (nodes_[rb].input && !nodes_[a].input && !near(a, rb)) return;
        if (nodes_[ra].input && !nodes_[b].input && !near(b, ra)) return;
      }
      join(a, b);
    };
    for (std::size_t k = 0; k < m; ++k) {
      const Cell& c = cells[k];
      for (std::size_t l = k + 1; l < m && cells[l].cx == c.cx && cells[l].cy <= c.cy + 1; ++l)
        consider(c.node, cells[l].node);
      while (next < m && std::make_pair(cells[next].cx, cells[next].cy) <
                             std::make_pair(c.cx + 1, c.cy - 1))
        ++next;
      for (std::size_t l = next; l < m && cells[l].cx == c.cx + 1 && cells[l].cy <= c.cy + 1; ++l)
        consider(c.node, cells[l].node);
    }
  }
  for (std::size_t i = 0; i < n; ++i) rep_[i] = find(static_cast<unsigned>(i));
}

void OverlayGraph::MakePieces() {
  pieces_.clear();
  pieces_.reserve(segs_.size() + splits_.size());
  // The cuts of each segment together, in the order they were found, then
  // along the segment.
  // (Counts in unsigned, as the indices: half the memory to stream.)
  std::vector<unsigned> at(segs_.size() + 1, 0);
  for (const Split& c : splits_) ++at[c.segment + 1];
  for (std::size_t i = 0; i < segs_.size(); ++i) at[i + 1] += at[i];
  std::vector<Split> cuts(splits_.size());
  {
    std::vector<unsigned> fill(at.begin(), at.end() - 1);
    for (const Split& c : splits_) cuts[fill[c.segment]++] = c;
  }
  for (unsigned i = 0; i < segs_.size(); ++i) {
    const Segment& s = segs_[i];
    const auto first = cuts.begin() + static_cast<std::ptrdiff_t>(at[i]);
    const auto last = cuts.begin() + static_cast<std::ptrdiff_t>(at[i + 1]);
    std::sort(first, last, [](const Split& a, const Split& b) { return a.t < b.t; });
    unsigned prev = rep_[s.node0];
    double prevT = 0.0;
    for (std::size_t k = at[i]; k <= at[i + 1]; ++k) {
      // The segment's end closes the list.
      const Split c = k < at[i + 1] ? cuts[k] : Split{i, 1.0, s.node1};
      const unsigned to = rep_[c.node];
      if (to == prev) continue;
      const double t = std::clamp(c.t, prevT, 1.0);
      const Node& p = nodes_[prev];
      const Node& q = nodes_[to];
      double sag = 0.0;
      if (s.bent) {
        double sweep = (t - prevT) * std::fabs(s.sweep);
        if (std::fabs(sweep - Pi) < 0.5 * Pi) {
          // The ends may be snapped away from the cuts' places: the sweep
          // between the nodes themselves, in the arc's sense.
          const double ux = p.x - s.cx, uy = p.y - s.cy, vx = q.x - s.cx, vy = q.y - s.cy;
          double turn = std::atan2(Cross(ux, uy, vx, vy), ux * vx + uy * vy);
          if (s.sweep < 0) turn = -turn;
          sweep = turn < 0 ? turn + TwoPi : turn;
        }
        sag = SagittaOfSweep(std::hypot(q.x - p.x, q.y - p.y), s.r, sweep, SignOf(s.sagitta));
      } else if (s.sagitta != 0.0) {
        // A curvature below the straight limit: the pieces keep their
        // share of it (the sagitta goes with the square of the chord).
        sag = s.sagitta * (t - prevT) * (t - prevT);
      }
      Piece& piece = pieces_.emplace_back();
      piece.from = prev;
      piece.to = to;
      piece.sagitta = sag;
      piece.segment = i;
      piece.t0 = prevT;
      piece.t1 = t;
      piece.edge = 0;
      prev = to;
      prevT = t;
    }
  }
  // Pieces joining the same two nodes along the same curve are one edge.
  const auto key = [this](unsigned k) {
    const Piece& p = pieces_[k];
    return std::make_pair(std::min(p.from, p.to), std::max(p.from, p.to));
  };
  // In the order of (key, piece): counted out by the lower node, then the
  // few pieces at each lower node sorted.
  std::vector<unsigned> order(pieces_.size());
  {
    std::vector<unsigned> at(nodes_.size() + 1, 0);
    for (const Piece& p : pieces_) ++at[std::min(p.from, p.to) + 1];
    for (std::size_t v = 0; v < nodes_.size(); ++v) at[v + 1] += at[v];
    std::vector<unsigned> fill(at.begin(), at.end() - 1);
    for (unsigned k = 0; k < pieces_.size(); ++k) order[fill[key(k).first]++] = k;
    const auto less = [&](unsigned a, unsigned b) {
      return std::make_pair(key(a).second, a) < std::make_pair(key(b).second, b);
    };
    for (std::size_t v = 0; v < nodes_.size(); ++v) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(at[v]);
      const auto last = order.begin() + static_cast<std::ptrdiff_t>(at[v + 1]);
      if (last - first > 1) std::sort(first, last, less);
    }
  }
  edges_.clear();
  edges_.reserve(pieces_.size());
  const auto midpoint = [this](unsigned from, unsigned to, double sag, double* mx, double* my) {
    const Node& p = nodes_[from];
    const Node& q = nodes_[to];
    const double dx = q.x - p.x, dy = q.y - p.y;
    // A straight piece between distinct finite points: the offsets are
    // zeros of the signs they would have after the division.
    const bool plain = sag == 0.0 && std::isfinite(dx) && std::isfinite(dy) && (dx != 0 || dy != 0);
    if (plain) {  // no division by a length of 1
      *mx = 0.5 * (p.x + q.x) - sag * dy;
      *my = 0.5 * (p.y + q.y) + sag * dx;
      return;
    }
    const double len = std::hypot(dx, dy);
    *mx = 0.5 * (p.x + q.x) - sag * dy / len;
    *my = 0.5 * (p.y + q.y) + sag * dx / len;
  };
  std::size_t groupStart = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && key(order[k]) != key(order[k - 1])) groupStart = edges_.size();
    Piece& p = pieces_[order[k]];
    double mx = 0, my = 0;
    midpoint(p.from, p.to, p.sagitta, &mx, &my);
    // Pieces that the rings will carry as straight (a sagitta below the
    // straight limit of Arc) between the same two nodes are the same chord
    // there, however they bow here: one edge, or two rings would run along
    // each other where the pieces bow apart by more than the tolerance.
    const bool flat = std::fabs(p.sagitta) < Arc::StraightCurvature;
    std::size_t e = groupStart;
    for (; e < edges_.size(); ++e)
      if (HypotBelow(edges_[e].mx - mx, edges_[e].my - my, tol_) ||
          (flat && std::fabs(edges_[e].sagitta) < Arc::StraightCurvature))
        break;
    if (e == edges_.size()) {
      Edge& g = edges_.emplace_back();  // in place, as the segments
      g.from = p.from;
      g.to = p.to;
      g.sagitta = p.sagitta;
      g.carrier = p.segment;
      g.bent = segs_[p.segment].bent;
      g.delta[0] = g.delta[1] = 0;
      g.left[0] = g.left[1] = g.right[0] = g.right[1] = 0;
      g.bounds = false;
      g.mx = mx;
      g.my = my;
    }
    Edge& g = edges_[e];
    const int op = segs_[p.segment].operand;
    if (op != ChainOperand) {
      g.delta[op] += p.from == g.from ? 1 : -1;
      g.bounds = true;
    }
    p.edge = static_cast<unsigned>(e);
  }
}

void OverlayGraph::Windings() {
  std::vector<PlanBox> boxes(edges_.size());
  double x0 = Inf, x1 = -Inf, y0 = Inf, y1 = -Inf;
  for (std::size_t e = 0; e < edges_.size(); ++e) {
    const Edge& g = edges_[e];
    const Node& p = nodes_[g.from];
    const Node& q = nodes_[g.to];
    PlanBox b{std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y)};
    if (g.bent) {
      const Segment& c = segs_[g.carrier];
      // The lens between chord and arc counts too: the box of the arc, on
      // the circle it was cut from.
      const PlanBox a = !(std::fabs(g.sagitta) < Arc::StraightCurvature)
                            ? CircleArcBox(p.x, p.y, q.x, q.y, c.cx, c.cy, c.r, g.sagitta)
                            : b;
      b = {std::min(b.MinX, a.MinX), std::max(b.MaxX, a.MaxX), std::min(b.MinY, a.MinY),
           std::max(b.MaxY, a.MaxY)};
      // A piece below the straight limit of Arc still bows a little.
      const double pad = std::fabs(g.sagitta);
      b = {b.MinX - pad, b.MaxX + pad, b.MinY - pad, b.MaxY + pad};
    }
    if (!g.bounds) b = {Inf, -Inf, Inf, -Inf};  // a chain piece bounds nothing
    boxes[e] = b;
    if (g.bounds) {
      x0 = std::min(x0, b.MinX);
      x1 = std::max(x1, b.MaxX);
      y0 = std::min(y0, b.MinY);
      y1 = std::max(y1, b.MaxY);
    }
  }
  // Empty boxes of chain pieces are not finite: never met.
  // Short runs: a ray meets few edges of a run.
  const RunIndex tree(boxes, 8);
  // The winding numbers at the middle of edge e, leaving e out: a ray along
  // axis (0 +X, 1 +Y, 2 -X, 3 -Y) counts the chords it crosses (half-open
  // in the rotated frame, so a ray through a vertex counts it once), and an
  // arc adds the lens between it and its chord when the point lies in it.
  const auto rotate = [](int axis, double x, double y, double* rx, double* ry) {
    switch (axis) {
      case 0: *rx = x; *ry = y; break;
      case 1: *rx = y; *ry = -x; break;
      case 2: *rx = -x; *ry = -y; break;
      default: *rx = -y; *ry = x; break;
    }
  };
  const double onChord = 1e-3 * tol_;
  const auto castRay = [&](std::size_t e) {
    Edge& g = edges_[e];
    const Node& p = nodes_[g.from];
    const Node& q = nodes_[g.to];
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double mx = g.mx, my = g.my;
    int axis = 0;
    if (std::fabs(dy) >= std::fabs(dx)) axis = x1 - mx <= mx - x0 ? 0 : 2;
    else axis = y1 - my <= my - y0 ? 1 : 3;
    PlanBox ray{mx, mx, my, my};
    if (axis == 0) ray.MaxX = x1;
    else if (axis == 2) ray.MinX = x0;
    else if (axis == 1) ray.MaxY = y1;
    else ray.MinY = y0;
    int w[2] = {0, 0};
    // The edge itself counts too, at that point a hair along the ray: an
    // arc larger than a half circle may meet the ray again.
    const double ux = axis == 0 ? 1.0 : (axis == 2 ? -1.0 : 0.0);
    const double uy = axis == 1 ? 1.0 : (axis == 3 ? -1.0 : 0.0);
    tree.Search(ray, [&](unsigned f) {
      const bool self = f == e;
      if (self && !g.bent) return;
      const Edge& h = edges_[f];
      if (!h.bounds) return;
      const Node& a = nodes_[h.from];
      const Node& b = nodes_[h.to];
      double ax = 0, ay = 0, bx = 0, by = 0;
      rotate(axis, a.x - mx, a.y - my, &ax, &ay);
      rotate(axis, b.x - mx, b.y - my, &bx, &by);
      // The numbers are those at a point a hair along the ray from the
      // middle (closer than any other edge): a chord through the middle
      // itself, as an arc's chord may be, lies behind that point, and the
      // point's side of it is the side the ray leaves to.
      int count = 0;
      const bool spans = (ay > 0) != (by > 0);
      bool ahead = false;
      if (spans) {
        const double x = ax + (0.0 - ay) * (bx - ax) / (by - ay);
        ahead = x > onChord;
        if (ahead) count = by > ay ? 1 : -1;
      }
      if (h.bent && h.sagitta != 0.0) {
        const Segment& c = segs_[h.carrier];
        double side = Cross(bx - ax, by - ay, -ax, -ay);
        // A chord the ray crosses: the point's side is the one the
        // crossing above took (ahead or behind), never a second judgement
        // by distance across the chord, which may differ from the distance
        // along the ray and count the lens without its chord.
        // Otherwise the side of that point (onChord along the ray, and a
        // hair across it, as the vertices' test has it), so that a chord
        // lying along the ray still leaves the point on one side.
        if (spans) {
          side = ahead ? by - ay : -(by - ay);
        } else {
          side -= (by - ay) * onChord;
          if (side == 0.0) side = bx - ax;
        }
        // On its own arc the point is inside the circle when the ray
        // heads to the centre's side.
        const bool inCircle = self ? ux * (c.cx - mx) + uy * (c.cy - my) > 0
                                   : std::hypot(mx - c.cx, my - c.cy) < c.r;
        if (side * h.sagitta > 0 && inCircle) count -= h.sagitta > 0 ? 1 : -1;
      }
      if (count != 0) {
        w[0] += count * h.delta[0];
        w[1] += count * h.delta[1];
      }
    });
    double rdx = 0, rdy = 0;
    rotate(axis, dx, dy, &rdx, &rdy);
    for (int k = 0; k < 2; ++k) {
      if (rdy > 0) {  // the ray leaves from the edge's right side
        g.right[k] = w[k];
        g.left[k] = w[k] + g.delta[k];
      } else {
        g.left[k] = w[k];
        g.right[k] = w[k] - g.delta[k];
      }
    }
  };

  // Where only two edges meet at a node they part the same two faces
  // there: the numbers carry on along such a run of edges, and one ray
  // serves the whole run between nodes where more edges meet.
  const std::size_t m = edges_.size();
  std::vector<unsigned> degree(nodes_.size(), 0);
  for (const Edge& g : edges_) {
    ++degree[g.from];
    ++degree[g.to];
  }
  std::vector<unsigned> start(nodes_.size() + 1, 0);
  for (std::size_t v = 0; v < nodes_.size(); ++v) start[v + 1] = start[v] + degree[v];
  std::vector<unsigned> incident(start.back());
  {
    std::vector<unsigned> fill(start.begin(), start.end() - 1);
    for (unsigned e = 0; e < m; ++e) {
      incident[fill[edges_[e].from]++] = e;
      incident[fill[edges_[e].to]++] = e;
    }
  }
  std::vector<char> done(m, 0);
  for (std::size_t e0 = 0; e0 < m; ++e0) {
    if (done[e0]) continue;
    castRay(e0);
    done[e0] = 1;
    // Forwards from the edge's end, then backwards from its start.
    for (const bool forwards : {true, false}) {
      std::size_t e = e0;
      bool alongE = forwards;  // travelling along e's own direction
      while (true) {
        const Edge& g = edges_[e];
        const unsigned v = alongE ? g.to : g.from;
        if (degree[v] != 2) break;
        const std::size_t f = incident[start[v]] == e ? incident[start[v] + 1] : incident[start[v]];
        if (done[f] || f == e) break;
        Edge& h = edges_[f];
        // Travelling on through v: f is taken along its direction when it
        // leaves v.
        const bool alongF = h.from == v;
        const int* sideL = alongE == alongF ? g.left : g.right;
        const int* sideR = alongE == alongF ? g.right : g.left;
        // Sides as seen travelling: left of travel on e is g.left when
        // along e; on f it is h.left when along f.
        for (int k = 0; k < 2; ++k) {
          h.left[k] = sideL[k];
          h.right[k] = sideR[k];
        }
        done[f] = 1;
        e = f;
        alongE = alongF;
      }
    }
  }
}

void OverlayGraph::Build() {
  Crossings();
  ClusterNodes();
  MakePieces();
  // Cut pieces of arcs that the rings will carry as chords are chords here
  // too: their segments are replaced by their pieces and the graph built
  // again, as a chord may cross what the arc did not. A new cut may flatten
  // another piece; a few rounds settle every case met.
  for (int round = 0; round < 4 && StraightenFlatPieces(); ++round) {
    Crossings();
    ClusterNodes();
    MakePieces();
  }
  Windings();
}

bool OverlayGraph::StraightenFlatPieces() {
  if (!anyBent_) return false;
  std::vector<char> cut(segs_.size(), 0);
  bool any = false;
  for (const Piece& p : pieces_)
    if (segs_[p.segment].bent && std::fabs(p.sagitta) < Arc::StraightCurvature) {
      cut[p.segment] = 1;
      any = true;
    }
  if (!any) return false;
  // The pieces of a segment follow one another in pieces_.
  std::vector<unsigned> firstPiece(segs_.size() + 1, 0);
  for (const Piece& p : pieces_) ++firstPiece[p.segment + 1];
  for (std::size_t i = 0; i < segs_.size(); ++i) firstPiece[i + 1] += firstPiece[i];
  std::vector<Segment> segs;
  segs.reserve(segs_.size() + pieces_.size());
  std::vector<unsigned> moved(segs_.size(), NoNode);  // kept segment -> its new place
  fresh_.clear();
  for (unsigned i = 0; i < segs_.size(); ++i) {
    const Segment& s = segs_[i];
    if (!cut[i]) {
      moved[i] = static_cast<unsigned>(segs.size());
      fresh_.push_back(0);
      Segment& c = segs.emplace_back(s);
      c.node0 = rep_[s.node0];
      c.node1 = rep_[s.node1];
      continue;
    }
    for (unsigned k = firstPiece[i]; k < firstPiece[i + 1]; ++k) {
      const Piece& p = pieces_[k];
      const Node& a = nodes_[p.from];
      const Node& b = nodes_[p.to];
      Segment& c = segs.emplace_back();
      fresh_.push_back(1);
      c.ax = a.x;
      c.ay = a.y;
      c.bx = b.x;
      c.by = b.y;
      c.az = a.z;
      c.bz = b.z;
      const double dx = c.bx - c.ax, dy = c.by - c.ay;
      const double chord = std::hypot(dx, dy);
      c.bent = !(std::fabs(p.sagitta) < Arc::StraightCurvature);
      // Every piece keeps the circle it was cut from: an arc piece lies on
      // it, and a chord's neighbours of the same circle join it into an arc
      // again where the rings run on along the circle.
      c.sagitta = c.bent ? p.sagitta : 0.0;
      c.cx = s.cx;
      c.cy = s.cy;
      c.r = s.r;
      c.sweep = -SignOf(p.sagitta) * CentralAngle(chord, p.sagitta);
      c.a0 = 0.0;
      c.haveA0 = false;
      // The chain's stations go by the input's lengths.
      c.length = s.operand == ChainOperand ? (p.t1 - p.t0) * s.length
                                           : (c.bent ? c.r * std::fabs(c.sweep) : 0.0);
      c.operand = s.operand;
      c.node0 = p.from;
      c.node1 = p.to;
      if (dx * dx + dy * dy < 4.0 * tol_ * tol_)
        nearNodes_.insert(nearNodes_.end(), {p.from, p.to});
    }
  }
  segs_.swap(segs);
  // The cuts on kept segments stay; those on replaced ones are their pieces' ends.
  std::size_t kept = 0;
  for (const Split& c : splits_)
    if (moved[c.segment] != NoNode) splits_[kept++] = {moved[c.segment], c.t, rep_[c.node]};
  splits_.resize(kept);
  // Nodes that no longer stand for their cluster are ends of nothing now:
  // left where no other node meets them.
  constexpr double Nowhere = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t v = 0; v < nodes_.size(); ++v)
    if (rep_[v] != v) nodes_[v].x = nodes_[v].y = Nowhere;
  return true;
}

Point3d OverlayGraph::Global(unsigned node) const {
  const Node& n = nodes_[node];
  if (n.input) return {n.gx, n.gy, n.z};
  return {n.x + ox_, n.y + oy_, n.z};
}

std::vector<PolyArc> OverlayGraph::Link(std::vector<Directed>& kept,
                                        std::vector<double>* signedAreas) const {
  const std::size_t m = kept.size();
  // Direction and curvature (anticlockwise positive) of a directed piece
  // where it leaves its first node.
  struct Leave {
    double angle, curvature;
  };
  const auto leave = [this](unsigned from, unsigned to, double sag, unsigned carrier) {
    const Node& p = nodes_[from];
    const Node& q = nodes_[to];
    const double chordAngle = std::atan2(q.y - p.y, q.x - p.x);
    if (sag == 0.0) return Leave{chordAngle, 0.0};
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    const Segment& c = segs_[carrier];
    const double r = c.bent ? c.r : 0.5 * (std::fabs(sag) + 0.25 * chord * chord / std::fabs(sag));
    return Leave{chordAngle + SignOf(sag) * 0.5 * CentralAngle(chord, sag), -SignOf(sag) / r};
  };
  std::vector<unsigned> start(nodes_.size() + 1, 0);
  for (const Directed& d : kept) ++start[d.from + 1];
  for (std::size_t v = 0; v < nodes_.size(); ++v) start[v + 1] += start[v];
  std::vector<unsigned> out(m);
  std::vector<Leave> outLeave(m), backLeave(m);
  {
    std::vector<unsigned> fill(start.begin(), start.end() - 1);
    for (unsigned k = 0; k < m; ++k) {
      const Directed& d = kept[k];
      out[fill[d.from]++] = k;
    }
    // Directions matter only at nodes with a choice of ways on.
    const auto choice = [&](unsigned v) { return start[v + 1] - start[v] > 1; };
    for (unsigned k = 0; k < m; ++k) {
      const Directed& d = kept[k];
      if (choice(d.from)) outLeave[k] = leave(d.from, d.to, d.sagitta, d.carrier);
      if (choice(d.to)) backLeave[k] = leave(d.to, d.from, -d.sagitta, d.carrier);
    }
  }
  // Arriving by edge k, the next edge is the first one clockwise from the
  // way back along k: the ring keeps its inside on the left and parts
  // where rings touch at a point.
  const auto clockwiseFrom = [](const Leave& ref, const Leave& cand) {
    double a = std::remainder(ref.angle - cand.angle, TwoPi);
    if (std::fabs(a) < SameTangent) {
      // One tangent: a candidate curving less to the left than the way
      // back lies just clockwise of it.
      return cand.curvature < ref.curvature ? 0.0 : TwoPi;
    }
    if (a < 0) a += TwoPi;
    return a;
  };
  std::vector<char> used(m, 0);
  std::vector<long> placeOf(nodes_.size(), -1);  // node -> place on the walk, -1 when off it
  std::vector<PolyArc> rings;
  // Working arrays for every ring, kept from one to the next.
  std::vector<Directed> ring, path;
  ring.reserve(m);
  path.reserve(m);
  std::vector<unsigned> stackNodes;
  for (unsigned first = 0; first < m; ++first) {
    if (used[first]) continue;
    ring.clear();
    used[first] = 1;
    ring.push_back(kept[first]);
    unsigned cur = first;
    bool closed = false;
    while (true) {
      const unsigned v = kept[cur].to;
      long best = -1, bestFree = -1;
      double bestA = Inf, bestFreeA = Inf, bestK = 0, bestFreeK = 0;
      const bool choose = start[v + 1] - start[v] > 1;
      for (std::size_t o = start[v]; o < start[v + 1]; ++o) {
        const unsigned k = out[o];
        const double a = choose ? clockwiseFrom(backLeave[cur], outLeave[k]) : 0.0;
        const double kap = outLeave[k].curvature;
        const auto better = [&](double ba, double bk) {
          return std::fabs(a - ba) < SameTangent ? kap > bk : a < ba;
        };
        if (best < 0 || better(bestA, bestK)) {
          best = k;
          bestA = a;
          bestK = kap;
        }
        if (!used[k] && (bestFree < 0 || better(bestFreeA, bestFreeK))) {
          bestFree = k;
          bestFreeA = a;
          bestFreeK = kap;
        }
      }
      if (best == static_cast<long>(first) || (bestFree < 0 && v == kept[first].from)) {
        closed = v == kept[first].from;
        break;
      }
      const long next = (best >= 0 && !used[static_cast<std::size_t>(best)]) ? best : bestFree;
      if (next < 0) break;
      used[static_cast<std::size_t>(next)] = 1;
      cur = static_cast<unsigned>(next);
      ring.push_back(kept[cur]);
    }
    if (!closed || ring.size() < 2) continue;
    // A ring that passes a node twice (a hole touching its outer ring, or
    // two polygons touching at a point) is cut there into loops.
    placeOf[ring.front().from] = 0;
    stackNodes.assign(1, ring.front().from);
    path.clear();
    for (const Directed& d : ring) {
      path.push_back(d);
      const long at = placeOf[d.to];
      if (at < 0) {
        placeOf[d.to] = static_cast<long>(stackNodes.size());
        stackNodes.push_back(d.to);
        continue;
      }
      const std::size_t from = static_cast<std::size_t>(at);
      EmitLoop(path.data() + from, path.size() - from, rings, signedAreas);
      path.resize(from);
      for (std::size_t q = from + 1; q < stackNodes.size(); ++q) placeOf[stackNodes[q]] = -1;
      stackNodes.resize(from + 1);
    }
    for (const unsigned v : stackNodes) placeOf[v] = -1;
  }
  return rings;
}

void OverlayGraph::EmitLoop(const Directed* loop, std::size_t count, std::vector<PolyArc>& rings,
                            std::vector<double>* signedAreas) const {
  if (count < 2) return;
  {
    // Straight runs and arcs of one circle become one segment again where
    // nothing else meets them.
    const auto sweepOf = [this](const Directed& d, double sagitta) {
      const Node& p = nodes_[d.from];
      const Node& q = nodes_[d.to];
      return CentralAngle(std::hypot(q.x - p.x, q.y - p.y), sagitta);
    };
    const auto straight = [](const Directed& d) {
      return d.sagitta == 0.0 && !d.bent;
    };
    // The sagitta on its circle of a piece that lies on one: an arc, or a
    // chord cut from an arc (a straight carrier that keeps a circle).
    const auto arcSagitta = [this](const Directed& d) {
      if (d.bent) return d.sagitta;
      const Segment& c = segs_[d.carrier];
      // A piece of a straight segment, however it bows, is on no circle.
      if (!(c.r > 0.0)) return 0.0;
      if (d.sagitta != 0.0) return d.sagitta;  // chords joined into an arc
      if (c.sweep == 0.0) return 0.0;
      const Node& p = nodes_[d.from];
      const Node& q = nodes_[d.to];
      const bool forwards = (q.x - p.x) * (c.bx - c.ax) + (q.y - p.y) * (c.by - c.ay) > 0;
      // Turning clockwise (sweep below 0) the arc bows to the left: sagitta above 0.
      const double sign = forwards ? -SignOf(c.sweep) : SignOf(c.sweep);
      return SagittaOnCircle(std::hypot(q.x - p.x, q.y - p.y), c.r, false, sign);
    };
    const auto joined = [&](const Directed& d1, const Directed& d2, Directed* into) {
      const Node& p = nodes_[d1.from];
      const Node& v = nodes_[d1.to];
      const Node& q = nodes_[d2.to];
      if (d1.from == d2.to) return false;
      const double s1 = arcSagitta(d1), s2 = arcSagitta(d2);
      if (straight(d1) && straight(d2) && !(s1 != 0.0 && s2 != 0.0)) {
        // |cross| < deviation * chord, the chord bounded first by its offsets.
        const double cross = std::fabs(Cross(q.x - p.x, q.y - p.y, v.x - p.x, v.y - p.y));
        const double bound = std::fabs(q.x - p.x) + std::fabs(q.y - p.y);
        if (cross > StraightRunDeviation * bound * (1.0 + 1e-9)) return false;
        if (!(cross < StraightRunDeviation * std::hypot(q.x - p.x, q.y - p.y))) return false;
        if (!((v.x - p.x) * (q.x - v.x) + (v.y - p.y) * (q.y - v.y) > 0)) return false;
        *into = {d1.from, d2.to, 0.0, d1.carrier, d1.bent};
        return true;
      }
      if (s1 == 0.0 || s2 == 0.0 || SignOf(s1) != SignOf(s2)) return false;
      const Segment& c1 = segs_[d1.carrier];
      const Segment& c2 = segs_[d2.carrier];
      const double slack = SameCircleRelative * c1.r + StraightRunDeviation;
      if (!(HypotBelow(c1.cx - c2.cx, c1.cy - c2.cy, slack) && std::fabs(c1.r - c2.r) < slack))
        return false;
      const double sweep = sweepOf(d1, s1) + sweepOf(d2, s2);
      if (!(sweep < TwoPi - 1e-6)) return false;
      const double chord = std::hypot(q.x - p.x, q.y - p.y);
      *into = {d1.from, d2.to, SagittaOfSweep(chord, c1.r, sweep, SignOf(s1)),
               d1.carrier, d1.bent};
      return true;
    };
    std::vector<Directed> merged;
    merged.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      Directed d = loop[k];
      Directed j{};
      while (!merged.empty() && joined(merged.back(), d, &j)) {
        d = j;
        merged.pop_back();
      }
      merged.push_back(d);
    }
    while (merged.size() > 2) {
      Directed j{};
      if (!joined(merged.back(), merged.front(), &j)) break;
      merged.front() = j;
      merged.pop_back();
    }
    if (merged.size() < 2) return;
    PolyArc pa;
    pa.SetCapacity(static_cast<unsigned>(merged.size() + 1));
    pa.Append(Global(merged.front().from), 0.0, false);
    // A chord cut from an arc goes out straight with its sagitta on the
    // circle (below the straight limit): a reader can tell the lens it
    // leaves out.
    for (const Directed& d : merged) {
      const bool chord = d.sagitta == 0.0 && !d.bent;
      const double s = chord ? arcSagitta(d) : d.sagitta;
      pa.Append(Global(d.to), std::fabs(s) < Arc::StraightCurvature || !chord ? s : 0.0, false);
    }
    const double signedArea = pa.SignedArea();
    const double area = std::fabs(signedArea);
    // A sliver or a doubled line is left out. No arc is longer than its
    // chord and pi times its sagitta: a ring well above the limit needs no
    // measuring of its length.
    double longest = 0.0;
    for (const Directed& d : merged) {
      const Node& p = nodes_[d.from];
      const Node& q = nodes_[d.to];
      longest += std::fabs(q.x - p.x) + std::fabs(q.y - p.y) + Pi * std::fabs(d.sagitta);
    }
    if (!(area > tol_ * longest * (1.0 + 1e-6)) && !(area > tol_ * pa.GeomLength())) return;
    rings.push_back(std::move(pa));
    if (signedAreas != nullptr) signedAreas->push_back(signedArea);
  }
}

std::vector<OverlayGraph::ChainPiece> OverlayGraph::ChainPieces() const {
  std::vector<ChainPiece> out;
  if (!haveChain_) return out;
  double dist = 0.0;
  unsigned lastNode = 0;
  // The pieces of the chain come in chain order (segments in order, cuts
  // along each).
  std::vector<double> segStart(segs_.size(), 0.0);
  for (unsigned i = 0; i < segs_.size(); ++i) {
    if (segs_[i].operand != ChainOperand) continue;
    segStart[i] = dist;
    dist += segs_[i].length;
  }
  for (const Piece& p : pieces_) {
    const Segment& s = segs_[p.segment];
    if (s.operand != ChainOperand) continue;
    const Edge& g = edges_[p.edge];
    const int where = g.bounds ? 0 : (g.left[0] > 0 ? 1 : -1);
    const double from = segStart[p.segment] + p.t0 * s.length;
    const double to = segStart[p.segment] + p.t1 * s.length;
    if (!out.empty() && out.back().Where == where && lastNode == p.from) {
      out.back().Chain.Append(Global(p.to), p.sagitta, false);
      out.back().To = to;
      lastNode = p.to;
      continue;
    }
    lastNode = p.to;
    ChainPiece c;
    c.Chain.Append(Global(p.from), 0.0, false);
    c.Chain.Append(Global(p.to), p.sagitta, false);
    c.From = from;
    c.To = to;
    c.Where = where;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace KelLib::detail
