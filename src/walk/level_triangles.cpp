#include "walk/level_triangles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <new>
#include <thread>

#include <sys/mman.h>

#include "models/base_mesh.h"
#include "platform/core/matrix.h"

namespace paseo {

namespace {

// The room a person needs over a floor (the walker's height), and the steepest a floor faces
// (45 degrees, as the walker's walkable slope).
constexpr float kRoomAbove = 1.8f;
constexpr float kFloorCosine = 0.7071f;
// Leaves of at most this many triangles: fewer makes more nodes to look at, more makes more
// triangles to test that a leaf's box did not sort out.
constexpr std::uint32_t kLeafSize = 8;
// The cuts the surface area heuristic weighs along an axis, at most.
constexpr int kBins = 16;
// From this depth down a node is cut in half by count instead (the heuristic can peel a few
// triangles off at a time on odd levels): from there the depth left is at most log2 of the
// count, so leaves stay small within LevelTriangles::kMaxDepth, where every path ends.
constexpr int kHalvingDepth = 32;
// How much further a ray reaches into a box than its arithmetic says: a hit on a triangle in
// the face of a box, or along its edge, is not lost to the rounding of the slab test (three
// roundings of a float each way).
constexpr float kSlabSlack = 1.0000008f;
// A node whose halves both hold at least this many triangles builds its second on a thread of
// its own, up to kMaxThreads at once.
constexpr std::uint32_t kThreadTriangles = 32 * 1024;
constexpr unsigned kMaxThreads = 8;

constexpr float kBig = 3.4e38f;

// Memory straight from the system and back to it when freed, for the node lists the tree's
// build fills on helper threads: blocks a thread allocates from the heap land in that thread's
// own arena, and freed there they stayed in the process for good (the heap keeps large
// blocks), where nothing the loading thread allocates afterwards could use them.
template <class T>
struct SystemPages {
  using value_type = T;
  SystemPages() = default;
  template <class U>
  SystemPages(const SystemPages<U>&) {}
  T* allocate(std::size_t n) {
    void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { munmap(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const SystemPages<U>&) const { return true; }
};
using NodeList = std::vector<LevelTriangles::Node, SystemPages<LevelTriangles::Node>>;

// Room for the nodes over count triangles: about a node for every two, as the leaves mostly
// hold four.
std::size_t NodesFor(std::size_t count) { return count / 2 + count / 8 + 16; }

// A box as two vectors of four floats, x, y, z and a fourth that stays 0: the compiler grows
// one box by another in two vector instructions.
using Four = float __attribute__((vector_size(16)));

struct Box {
  Four lo = {kBig, kBig, kBig, 0};
  Four hi = {-kBig, -kBig, -kBig, 0};
  void Grow(const Box& b) {
    lo = b.lo < lo ? b.lo : lo;
    hi = b.hi > hi ? b.hi : hi;
  }
  // Half the surface, in doubles: a 2 km box squared still fits, and so does one of 1e38.
  double HalfArea() const {
    if (!(lo[0] <= hi[0])) return 0;
    const double x = static_cast<double>(hi[0]) - lo[0], y = static_cast<double>(hi[1]) - lo[1], z = static_cast<double>(hi[2]) - lo[2];
    return x * y + y * z + z * x;
  }
};

// The box of a triangle's centre (the middle of its bounds), as a box of no size.
Box CentreOf(const Box& b) {
  Box c;
  // Halves first: the sum of two coordinates near the float's limit would overflow.
  c.lo = c.hi = b.lo * 0.5f + b.hi * 0.5f;
  return c;
}

// Which of bins bins along an axis a centre falls in, the bins spanning from origin on at
// scale bins a unit.
int BinOf(float centre, float origin, float scale, int bins) {
  const float b = (centre - origin) * scale;
  if (!(b > 0)) return 0;
  return b >= static_cast<float>(bins - 1) ? bins - 1 : static_cast<int>(b);
}

int WidestAxis(const Box& b) {
  int axis = 0;
  double widest = -1;
  for (int a = 0; a < 3; ++a) {
    const double extent = static_cast<double>(b.hi[a]) - b.lo[a];
    if (extent > widest) {
      widest = extent;
      axis = a;
    }
  }
  return axis;
}

// Builds the tree top down over the triangles' bounds (and their places in the list, side by
// side). Each node is cut where the surface area heuristic, binned along the axis its
// triangles' centres spread most, says a ray or box meets the fewest triangles: on a level
// that mixes a terrain's large triangles with a building's small ones it files the large ones
// apart high up, where a cut at the middle of the longest axis would drag them into the boxes
// of the small ones. Even on evenly cut ground it answers the walker's box questions 10 to 20%
// sooner than such cuts, for the same building time (both are held up more by moving the
// triangles than by choosing the cuts). One axis rather than all three: a third of the work,
// and trees about as good for levels, which spread far wider than they rise.
class TreeBuilder {
public:
  TreeBuilder(std::vector<Box>& boxes, std::vector<std::uint32_t>& places, NodeList& nodes)
      : boxes_(boxes), places_(places), nodes_(nodes) {}

  // The node over [begin, end), its bounds and the bounds of its centres given, and the nodes
  // under it after it. Up to threads threads build them: a node of many triangles hands its
  // second half to a thread of its own, with half the threads left.
  void Build(std::uint32_t begin, std::uint32_t end, const Box& bounds, const Box& centres, int depth, unsigned threads = 1) {
    const auto at = nodes_.size();
    nodes_.push_back({{bounds.lo[0], bounds.lo[1], bounds.lo[2]}, begin, {bounds.hi[0], bounds.hi[1], bounds.hi[2]}, end - begin});
    if (end - begin <= kLeafSize || depth >= LevelTriangles::kMaxDepth) return;
    std::uint32_t middle;
    Side first, second;
    if (depth >= kHalvingDepth || !CutByArea(begin, end, centres, middle, first, second)) {
      middle = Halve(begin, end, centres);
      first = Measure(begin, middle);
      second = Measure(middle, end);
    }
    nodes_[at].count = 0;
    NodeList apart;
    std::exception_ptr failed;
    std::thread helper;
    if (threads > 1 && end - middle >= kThreadTriangles && middle - begin >= kThreadTriangles) {
      try {
        helper = std::thread([&, middle, depth, threads] {
          try {
            apart.reserve(NodesFor(end - middle));
            TreeBuilder(boxes_, places_, apart).Build(middle, end, second.bounds, second.centres, depth + 1, threads / 2);
          } catch (...) {
            failed = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        // No thread to be had: this one builds both halves.
      }
    }
    // The helper is waited for however this half ends (running out of memory, say).
    struct Joined {
      std::thread& thread;
      ~Joined() {
        if (thread.joinable()) thread.join();
      }
    } joined{helper};
    const bool shared = helper.joinable();
    Build(begin, middle, first.bounds, first.centres, depth + 1, shared ? threads - threads / 2 : threads);
    nodes_[at].index = static_cast<std::uint32_t>(nodes_.size());
    if (!shared) {
      Build(middle, end, second.bounds, second.centres, depth + 1, threads);
      return;
    }
    helper.join();
    if (failed) std::rethrow_exception(failed);
    // The second half's nodes after the first's: its inner nodes' second children move by as
    // many places (leaves name triangles, which stay where they are).
    const auto offset = static_cast<std::uint32_t>(nodes_.size());
    for (LevelTriangles::Node node : apart) {
      if (node.count == 0) node.index += offset;
      nodes_.push_back(node);
    }
  }

private:
  // The bounds of some triangles and of their centres.
  struct Side {
    Box bounds, centres;
  };

  Side Measure(std::uint32_t begin, std::uint32_t end) const {
    Side s;
    for (std::uint32_t i = begin; i < end; ++i) {
      s.bounds.Grow(boxes_[i]);
      s.centres.Grow(CentreOf(boxes_[i]));
    }
    return s;
  }

  // Moves the triangles of [begin, end) that pass the test before those that fail it; answers
  // where the second kind starts.
  template <class Test>
  std::uint32_t Partition(std::uint32_t begin, std::uint32_t end, Test test) {
    std::uint32_t i = begin, j = end;
    for (;;) {
      while (i < j && test(boxes_[i])) ++i;
      while (i < j && !test(boxes_[j - 1])) --j;
      if (i >= j) return i;
      std::swap(boxes_[i], boxes_[j - 1]);
      std::swap(places_[i], places_[j - 1]);
      ++i;
      --j;
    }
  }

  // The cut of least cost by the heuristic among the bins' borders; false when there is none
  // (the centres too close together to tell apart).
  bool CutByArea(std::uint32_t begin, std::uint32_t end, const Box& centres, std::uint32_t& middle, Side& first, Side& second) {
    const std::uint32_t count = end - begin;
    // Fewer bins for fewer triangles: emptying and sweeping the bins is most of the work of a
    // small node, and there are many more small nodes than large ones.
    const int bins = count >= 2 * kBins ? kBins : std::max(2, static_cast<int>(count / 2));
    const int axis = WidestAxis(centres);
    const float origin = centres.lo[axis], extent = centres.hi[axis] - origin;
    const float scale = extent > 0 && std::isfinite(extent) ? static_cast<float>(bins) / extent : 0;
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    // Two sets of bins for many triangles, one for those at even places and one for those at
    // odd: neighbours in the list mostly fall in the same bin, and growing one box right after
    // the other would wait on it.
    const int sets = count >= 64 ? 2 : 1;
    Side sides[2][kBins];
    std::uint32_t counts[2][kBins] = {};
    for (std::uint32_t i = begin; i < end; ++i) {
      const Box& b = boxes_[i];
      const Box c = CentreOf(b);
      const std::uint32_t set = sets == 2 ? (i & 1) : 0;
      const int k = BinOf(c.lo[axis], origin, scale, bins);
      sides[set][k].bounds.Grow(b);
      sides[set][k].centres.Grow(c);
      ++counts[set][k];
    }
    if (sets == 2)
      for (int k = 0; k < bins; ++k) {
        sides[0][k].bounds.Grow(sides[1][k].bounds);
        sides[0][k].centres.Grow(sides[1][k].centres);
        counts[0][k] += counts[1][k];
      }
    const Side* side = sides[0];
    const std::uint32_t* in = counts[0];
    // The cost of the bins above each border, swept from the top, then each border's.
    double above[kBins] = {};
    Box box;
    std::uint32_t total = 0;
    for (int k = bins - 1; k > 0; --k) {
      box.Grow(side[k].bounds);
      total += in[k];
      above[k] = box.HalfArea() * total;
    }
    double best = std::numeric_limits<double>::infinity();
    int cut = 0;
    box = Box{};
    total = 0;
    for (int k = 1; k < bins; ++k) {
      box.Grow(side[k - 1].bounds);
      total += in[k - 1];
      if (total == 0 || total == count) continue;
      const double cost = box.HalfArea() * total + above[k];
      if (cost < best) {
        best = cost;
        cut = k;
      }
    }
    if (cut == 0) return false;
    middle = Partition(begin, end, [&](const Box& b) { return BinOf(CentreOf(b).lo[axis], origin, scale, bins) < cut; });
    if (middle == begin || middle == end) return false;  // cannot happen with the same bins; never loop on it
    for (int k = 0; k < bins; ++k) {
      Side& to = k < cut ? first : second;
      to.bounds.Grow(side[k].bounds);
      to.centres.Grow(side[k].centres);
    }
    return true;
  }

  // Cuts the range in two halves by count along the axis the centres spread most: each side
  // has half the triangles even when all their centres are the same point. The median centre
  // first, then those below it, those at it and those above it.
  std::uint32_t Halve(std::uint32_t begin, std::uint32_t end, const Box& centres) {
    const int axis = WidestAxis(centres);
    const auto centre = [axis](const Box& b) { return b.lo[axis] * 0.5f + b.hi[axis] * 0.5f; };
    scratch_.clear();
    for (std::uint32_t i = begin; i < end; ++i) scratch_.push_back(centre(boxes_[i]));
    const std::size_t half = (end - begin) / 2;
    std::nth_element(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(half), scratch_.end());
    const float median = scratch_[half];
    const std::uint32_t below = Partition(begin, end, [&](const Box& b) { return centre(b) < median; });
    Partition(below, end, [&](const Box& b) { return centre(b) == median; });
    // Those below the median number at most half, and with those at it at least half.
    return begin + static_cast<std::uint32_t>(half);
  }

  std::vector<Box>& boxes_;
  std::vector<std::uint32_t>& places_;
  NodeList& nodes_;
  std::vector<float> scratch_;
};

// The parameters s, t of the points of segments p1-q1 and p2-q2 nearest each other (Ericson
// 5.1.9), each clamped to its segment.
void ClosestSegmentSegment(const TAffineVector& p1, const TAffineVector& q1, const TAffineVector& p2, const TAffineVector& q2,
                           TAffineVector& c1, TAffineVector& c2) {
  const TAffineVector d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

}  // namespace

TAffineVector ClosestPointOnTriangle(const TAffineVector& p, const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
  // Which Voronoi region of the triangle p lies in, vertex, edge or face, by barycentric tests.
  const TAffineVector ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const TAffineVector bp = p - b;
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const TAffineVector cp = p - c;
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = va + vb + vc;
  if (!(std::fabs(denom) > 0)) return a;  // a degenerate triangle: its first corner
  const float v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

float SegmentTriangleDistanceSquared(const TAffineVector& p0, const TAffineVector& p1, const WalkTriangle& t, TAffineVector& onSegment,
                                     TAffineVector& onTriangle) {
  // The segment crossing the triangle: distance 0 there.
  const float s0 = Dot(p0 - t.a, t.normal), s1 = Dot(p1 - t.a, t.normal);
  if ((s0 > 0) != (s1 > 0) && s0 != s1) {
    const TAffineVector x = p0 + (p1 - p0) * (s0 / (s0 - s1));
    const TAffineVector q = ClosestPointOnTriangle(x, t.a, t.b, t.c);
    const TAffineVector d = x - q;
    if (Dot(d, d) <= 1e-10f) {
      onSegment = x;
      onTriangle = q;
      return 0;
    }
  }
  // Otherwise the nearest points are an end of the segment and the face, or the segment and
  // an edge.
  float best = 3.4e38f;
  const auto consider = [&](const TAffineVector& s, const TAffineVector& q) {
    const TAffineVector d = s - q;
    const float d2 = Dot(d, d);
    if (d2 < best) {
      best = d2;
      onSegment = s;
      onTriangle = q;
    }
  };
  consider(p0, ClosestPointOnTriangle(p0, t.a, t.b, t.c));
  consider(p1, ClosestPointOnTriangle(p1, t.a, t.b, t.c));
  const TAffineVector corners[3] = {t.a, t.b, t.c};
  for (int i = 0; i < 3; ++i) {
    TAffineVector c1, c2;
    ClosestSegmentSegment(p0, p1, corners[i], corners[(i + 1) % 3], c1, c2);
    consider(c1, c2);
  }
  return best;
}

namespace {

// The points of one mesh as the level keeps them, each once: a table of their places in the
// level's list, looked up by their bits (so -0 and 0 stay apart, and a point is the same only
// where every float is). Open addressing over a power of two at least twice the corners.
class PointTable {
public:
  PointTable(std::vector<TAffineVector>& points, std::size_t corners) : points_(points) {
    std::size_t size = 16;
    while (size < 2 * corners) size *= 2;
    slots_.assign(size, kEmpty);
  }

  std::uint32_t Place(const TAffineVector& p) {
    const std::array<std::uint32_t, 3> bits = Bits(p);
    std::size_t at = Hash(bits) & (slots_.size() - 1);
    for (;; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint32_t held = slots_[at];
      if (held == kEmpty) break;
      if (Bits(points_[held]) == bits) return held;
    }
    const auto place = static_cast<std::uint32_t>(points_.size());
    points_.push_back(p);
    slots_[at] = place;
    return place;
  }

private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

  static std::array<std::uint32_t, 3> Bits(const TAffineVector& p) {
    return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z)};
  }
  static std::size_t Hash(const std::array<std::uint32_t, 3>& bits) {
    std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ bits[1]) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 32) ^ bits[2]) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }

  std::vector<TAffineVector>& points_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace

std::int32_t LevelTriangles::AddMesh(TBaseMesh& mesh) {
  const auto number = static_cast<std::int32_t>(meshes_.size());
  meshes_.push_back(&mesh);
  const TMatrix world = mesh.WorldMatrix();
  TAffineVectorList normals;
  const std::unique_ptr<TAffineVectorList> collected = mesh.MeshObjects.CollectAllTriangles(nullptr, &normals);
  const TAffineVectorList& corners = *collected;
  const bool haveNormals = normals.Count() == corners.Count();
  PointTable table(points_, static_cast<std::size_t>(corners.Count()));
  for (int i = 0; i + 2 < corners.Count(); i += 3) {
    if (triangles_.size() >= kMostTriangles || points_.size() > std::numeric_limits<std::uint32_t>::max() - 3) break;
    const TAffineVector a = TransformPoint(corners[i], world), b = TransformPoint(corners[i + 1], world),
                        c = TransformPoint(corners[i + 2], world);
    const TAffineVector n = Cross(b - a, c - a);
    const float length = std::sqrt(Dot(n, n));
    // Triangles without area, or off in infinity, stop nothing.
    if (!(length > 0) || !std::isfinite(length)) continue;
    Packed t;
    // The same steps as NormalOf, which answers it from then on.
    const TAffineVector normal = n * (1 / length);
    bool turned = false;
    // Which way a triangle faces is told by its vertex normals where it has them: exporters
    // keep those right more often than the corners' order.
    if (haveNormals) {
      const TAffineVector sum = normals[i] + normals[i + 1] + normals[i + 2];
      const TAffineVector toWorld{sum.x * world.m[0][0] + sum.y * world.m[1][0] + sum.z * world.m[2][0],
                                  sum.x * world.m[0][1] + sum.y * world.m[1][1] + sum.z * world.m[2][1],
                                  sum.x * world.m[0][2] + sum.y * world.m[1][2] + sum.z * world.m[2][2]};
      turned = Dot(toWorld, normal) < 0;
    }
    t.corner[0] = table.Place(a);
    t.corner[1] = table.Place(b);
    t.corner[2] = table.Place(c);
    t.meshAndSide = static_cast<std::uint32_t>(number) | (turned ? kTurned : 0u);
    triangles_.push_back(t);
  }
  return number;
}

void LevelTriangles::AddMeshes(const std::vector<TBaseMesh*>& meshes) {
  std::size_t total = triangles_.size(), points = points_.size();
  for (TBaseMesh* mesh : meshes) {
    const auto triangles = static_cast<std::size_t>(std::max(0, mesh->MeshObjects.CountTriangles()));
    total += triangles;
    // A mesh has no more points than its mesh objects list, nor more than its corners.
    std::size_t listed = 0;
    for (int k = 0; k < mesh->MeshObjects.Count(); ++k) listed += static_cast<std::size_t>(mesh->MeshObjects.ItemAt(k)->Positions.Count());
    points += std::min(listed, 3 * triangles);
  }
  triangles_.reserve(std::min(total, kMostTriangles));
  points_.reserve(std::min(points, std::size_t{std::numeric_limits<std::uint32_t>::max()}));
  for (TBaseMesh* mesh : meshes) AddMesh(*mesh);
}

void LevelTriangles::Build() {
  nodes_.clear();
  lowest_y_ = 0;
  if (triangles_.empty()) return;
  const auto n = static_cast<std::uint32_t>(triangles_.size());
  std::vector<Box> boxes(n);
  std::vector<std::uint32_t> places(n);
  Box bounds, centres;
  for (std::uint32_t i = 0; i < n; ++i) {
    const WalkTriangle t = Unpack(i);
    Box& b = boxes[i];
    b.lo[0] = std::min({t.a.x, t.b.x, t.c.x});
    b.lo[1] = t.minY;
    b.lo[2] = std::min({t.a.z, t.b.z, t.c.z});
    b.hi[0] = std::max({t.a.x, t.b.x, t.c.x});
    b.hi[1] = t.maxY;
    b.hi[2] = std::max({t.a.z, t.b.z, t.c.z});
    places[i] = i;
    bounds.Grow(b);
    centres.Grow(CentreOf(b));
  }
  lowest_y_ = bounds.lo[1];
  NodeList built;
  built.reserve(NodesFor(n));
  TreeBuilder(boxes, places, built).Build(0, n, bounds, centres, 0, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads));
  // The boxes go before anything else is made: the triangles' moving below needs only the
  // places, and the tree's copy to its exact size is made next.
  std::vector<Box>().swap(boxes);
  nodes_.assign(built.begin(), built.end());
  NodeList().swap(built);
  // The triangles in the leaves' order, so that a leaf reads one stretch of memory: place i
  // takes the triangle that was at places[i], moved round each cycle of the permutation in
  // place (a second list would be as large as the first). A place done is marked as its own.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (places[i] == i) continue;
    const Packed held = triangles_[i];
    std::uint32_t j = i;
    for (;;) {
      const std::uint32_t from = places[j];
      places[j] = j;
      if (from == i) {
        triangles_[j] = held;
        break;
      }
      triangles_[j] = triangles_[from];
      j = from;
    }
  }
  std::vector<std::uint32_t>().swap(places);
  TurnFloorsUp();
}

void LevelTriangles::TurnFloorsUp() {
  const TAffineVector up{0, 1, 0};
  for (std::uint32_t i = 0; i < triangles_.size(); ++i) {
    const WalkTriangle t = Unpack(i);
    if (t.normal.y > -kFloorCosine) continue;
    // Room over its middle or over a point towards any corner (a table may stand over the
    // middle of a floor of two triangles); a slab's underside has its top over every point.
    const TAffineVector middle = (t.a + t.b + t.c) * (1.0f / 3);
    bool room = false;
    const TAffineVector corners[4] = {middle, t.a, t.b, t.c};
    for (const TAffineVector& corner : corners) {
      TAffineVector from = Lerp(middle, corner, 0.8f);
      from.y += 1e-3f;
      RayHit hit;
      if (!Raycast(from, up, kRoomAbove, hit)) {
        room = true;
        break;
      }
    }
    if (room) triangles_[i].meshAndSide ^= kTurned;
  }
}

bool RayMeetsTriangle(const TAffineVector& origin, const TAffineVector& direction, const WalkTriangle& t, float& distance) {
  // Moeller and Trumbore's test, both faces counting: a wall stops the view from either side.
  const TAffineVector e1 = t.b - t.a, e2 = t.c - t.a;
  const TAffineVector p = Cross(direction, e2);
  const float det = Dot(e1, p);
  if (!(std::fabs(det) >= 1e-12f)) return false;
  const float inv = 1 / det;
  const TAffineVector s = origin - t.a;
  const float u = Dot(s, p) * inv;
  if (!(u >= 0 && u <= 1)) return false;
  const TAffineVector q = Cross(s, e1);
  const float v = Dot(direction, q) * inv;
  if (!(v >= 0 && u + v <= 1)) return false;
  const float d = Dot(e2, q) * inv;
  if (!(d >= 0)) return false;
  distance = d;
  return true;
}

namespace {

// The distance along the ray at which it enters the box (0 when it starts inside), if it does
// before limit: the slab test, with the reciprocals of the direction's components.
bool RayEnters(const TAffineVector& lo, const TAffineVector& hi, const TAffineVector& origin, const TAffineVector& inverse, float limit, float& enter) {
  float near = 0, far = limit;
  for (int axis = 0; axis < 3; ++axis) {
    float t0 = (lo[axis] - origin[axis]) * inverse[axis], t1 = (hi[axis] - origin[axis]) * inverse[axis];
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
  }
  enter = near;
  return near <= far * kSlabSlack;
}

bool Finite(const TAffineVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool LevelTriangles::NearestPoint(const TAffineVector& p, float reach, TAffineVector& nearest) const {
  if (!(reach >= 0)) return false;
  float best = reach * reach;
  bool found = false;
  const TAffineVector box{reach, reach, reach};
  Near<false>(p - box, p + box, -std::numeric_limits<float>::infinity(), [&](const WalkTriangle& t) {
    const TAffineVector q = ClosestPointOnTriangle(p, t.a, t.b, t.c);
    const TAffineVector d = p - q;
    const float squared = Dot(d, d);
    if (squared < best) {
      best = squared;
      nearest = q;
      found = true;
    }
  });
  return found;
}

bool LevelTriangles::Raycast(const TAffineVector& origin, const TAffineVector& direction, float length, RayHit& hit) const {
  hit.distance = length;
  if (nodes_.empty() || !Finite(origin) || !Finite(direction) || !(length >= 0)) return false;
  // A component of 0 (or too small to invert) as the smallest that inverts: the slabs along
  // that axis then either hold the whole ray or none of it, with no 0 * infinity in the test.
  TAffineVector inverse;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = direction[axis];
    inverse[axis] = 1 / (std::fabs(d) >= 1e-30f ? d : std::copysign(1e-30f, d));
  }
  float enter;
  if (!RayEnters(nodes_[0].lo, nodes_[0].hi, origin, inverse, hit.distance, enter)) return false;
  // The farther child of each node gone down waits here with where the ray enters it.
  struct Waiting {
    std::uint32_t node;
    float enter;
  };
  Waiting pending[kMaxDepth + 1];
  int waiting = 0;
  bool found = false;
  std::uint32_t at = 0;
  for (;;) {
    const Node& node = nodes_[at];
    if (node.count == 0) {
      // The nearer child first, so that its hits cut short the farther one.
      const std::uint32_t a = at + 1, b = node.index;
      float enterA, enterB;
      const bool inA = RayEnters(nodes_[a].lo, nodes_[a].hi, origin, inverse, hit.distance, enterA);
      const bool inB = RayEnters(nodes_[b].lo, nodes_[b].hi, origin, inverse, hit.distance, enterB);
      if (inA && inB) {
        pending[waiting++] = enterA <= enterB ? Waiting{b, enterB} : Waiting{a, enterA};
        at = enterA <= enterB ? a : b;
        continue;
      }
      if (inA || inB) {
        at = inA ? a : b;
        continue;
      }
    } else {
      for (std::uint32_t k = node.index, end = node.index + node.count; k < end; ++k) {
        float d;
        const WalkTriangle t = Corners(k);
        if (RayMeetsTriangle(origin, direction, t, d) && d < hit.distance) {
          hit.distance = d;
          hit.mesh = t.mesh;
          hit.normal = NormalOf(t, triangles_[k].meshAndSide);
          found = true;
        }
      }
    }
    // The next waiting node the ray enters before its nearest hit so far.
    bool next = false;
    while (waiting > 0 && !next) {
      const Waiting w = pending[--waiting];
      if (w.enter <= hit.distance * kSlabSlack) {
        at = w.node;
        next = true;
      }
    }
    if (!next) return found;
  }
}

}  // namespace paseo
