#include "maker/model_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace paseo {

namespace {

struct Point {
  double x, y, z;
};

Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

bool Finite(const TAffineVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Calls visit(a, b, c) for every triangle whose indices are in range and whose corners are
// finite, in doubles: products of large float coordinates would overflow a float.
template <class Visit>
void ForEachTriangle(const std::vector<std::unique_ptr<TMeshObject>>& meshes, Visit visit) {
  for (const auto& mesh : meshes) {
    if (mesh == nullptr) continue;
    const int vertices = mesh->Positions.Count();
    for (int g = 0; g < mesh->FaceGroupList.Count(); ++g) {
      const auto* group = dynamic_cast<const TFGVertexIndexList*>(mesh->FaceGroupList.ItemAt(g));
      if (group == nullptr) continue;
      const int corners = group->PositionIndices.Count() / 3 * 3;
      for (int c = 0; c < corners; c += 3) {
        std::array<Point, 3> p{};
        bool usable = true;
        for (int k = 0; k < 3 && usable; ++k) {
          const int index = group->PositionIndices[c + k];
          usable = index >= 0 && index < vertices && Finite(mesh->Positions[index]);
          if (usable) {
            const TAffineVector& v = mesh->Positions[index];
            p[static_cast<std::size_t>(k)] = {v.x, v.y, v.z};
          }
        }
        if (usable) visit(p[0], p[1], p[2]);
      }
    }
  }
}

// The outline of points in a plane: the convex hull of the lowest and highest point in each of
// kBuckets strips across u (of the range given), which lies within a strip's width of the
// points' own hull. Adding a point is a couple of comparisons; the hull is made once, of at
// most twice kBuckets points.
class Outline {
public:
  Outline(double u0, double u1) : u0_(u0), scale_(u1 > u0 ? static_cast<double>(kBuckets) / (u1 - u0) : 0) {}

  void Add(double u, double v) {
    const auto b = static_cast<std::size_t>(std::clamp((u - u0_) * scale_, 0.0, static_cast<double>(kBuckets - 1)));
    Bucket& k = buckets_[b];
    if (!k.any) {
      k = {true, {u, v}, {u, v}};
      return;
    }
    if (v < k.low[1]) k.low = {u, v};
    if (v > k.high[1]) k.high = {u, v};
  }

  // The hull by Andrew's monotone chain, its area by the shoelace formula.
  double Area() const {
    std::vector<std::array<double, 2>> points;
    for (const Bucket& k : buckets_)
      if (k.any) {
        points.push_back(k.low);
        points.push_back(k.high);
      }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return 0;
    const auto cross = [](const std::array<double, 2>& o, const std::array<double, 2>& a, const std::array<double, 2>& b) {
      return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::vector<std::array<double, 2>> hull(2 * points.size());
    std::size_t n = 0;
    for (const auto& p : points) {
      while (n >= 2 && cross(hull[n - 2], hull[n - 1], p) <= 0) --n;
      hull[n++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = n + 1; i-- > 0;) {
      while (n >= lower && cross(hull[n - 2], hull[n - 1], points[i]) <= 0) --n;
      hull[n++] = points[i];
    }
    double twice = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) twice += hull[i][0] * hull[i + 1][1] - hull[i + 1][0] * hull[i][1];
    return std::max(0.0, twice / 2);
  }

private:
  static constexpr std::size_t kBuckets = 512;
  struct Bucket {
    bool any = false;
    std::array<double, 2> low{}, high{};
  };
  double u0_, scale_;
  std::array<Bucket, kBuckets> buckets_{};
};

// The range of x over the models' finite positions (every candidate's u is x).
std::array<double, 2> RangeOfX(const std::vector<std::unique_ptr<TMeshObject>>& meshes) {
  std::array<double, 2> range{HUGE_VAL, -HUGE_VAL};
  for (const auto& mesh : meshes) {
    if (mesh == nullptr) continue;
    for (int i = 0; i < mesh->Positions.Count(); ++i) {
      const TAffineVector& p = mesh->Positions[i];
      if (!Finite(p)) continue;
      range[0] = std::min(range[0], static_cast<double>(p.x));
      range[1] = std::max(range[1], static_cast<double>(p.x));
    }
  }
  return range;
}

// The candidates as (height, ground u, ground v) of a file's point.
struct Candidate {
  double (*height)(const Point&);
  double (*u)(const Point&);
  double (*v)(const Point&);
};

const std::array<Candidate, 2> kCandidates = {{
    {[](const Point& p) { return p.y; }, [](const Point& p) { return p.x; }, [](const Point& p) { return p.z; }},
    {[](const Point& p) { return p.z; }, [](const Point& p) { return p.x; }, [](const Point& p) { return p.y; }},
}};

}  // namespace

UpGuess GuessUpAxis(const std::vector<std::unique_ptr<TMeshObject>>& meshes) {
  // The lowest 2% of the height: a horse's hooves, a box's bottom face, not its legs or sides.
  constexpr double kRestBand = 0.02;

  double area = 0;
  std::array<double, 2> level{};
  std::array<double, 2> low{HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL};
  const std::array<double, 2> xs = RangeOfX(meshes);
  std::array<Outline, 2> footprint{Outline(xs[0], xs[1]), Outline(xs[0], xs[1])}, rest = footprint;
  bool any = false;
  ForEachTriangle(meshes, [&](const Point& a, const Point& b, const Point& c) {
    const Point e = b - a, f = c - a;
    const Point n{e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
    const double twice = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (twice > 0) {
      // Each triangle counts with the squared cosine of its tilt: whole when level, half at 45
      // degrees, nothing when upright. Over a cube that is a third for every axis, and nearly
      // so over a sphere however coarse, where a hard 45-degree cut flips whole rings of a
      // coarse sphere from one side to the other (0.13 against 0.25 for six rings).
      area += twice / 2;
      level[0] += n.y * n.y / twice / 2;
      level[1] += n.z * n.z / twice / 2;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      for (const Point& p : {a, b, c}) {
        low[i] = std::min(low[i], kCandidates[i].height(p));
        high[i] = std::max(high[i], kCandidates[i].height(p));
        footprint[i].Add(kCandidates[i].u(p), kCandidates[i].v(p));
      }
    }
    any = true;
  });
  ForEachTriangle(meshes, [&](const Point& a, const Point& b, const Point& c) {
    for (std::size_t i = 0; i < 2; ++i) {
      const double top = low[i] + kRestBand * (high[i] - low[i]);
      for (const Point& p : {a, b, c})
        if (kCandidates[i].height(p) <= top) rest[i].Add(kCandidates[i].u(p), kCandidates[i].v(p));
    }
  });

  // The score adds the two cues, each from 0 to 1. How level the surface lies: floors, roads,
  // ground and table tops are modelled level, and turned the wrong way they stand upright. How
  // firmly it rests: things are modelled standing on their base or feet, and turned the wrong
  // way they lie on a side; but a box on its side rests as firmly as upright, which is why the
  // levels count too. What a model rests on counts as firm from half its outline up and as
  // nothing below a tenth (a sphere, a lying horse's flank), so the patches that tessellation
  // leaves at the bottom of round things do not tip the balance.
  std::array<UpFigures, 2> figures;
  std::array<double, 2> firm{};
  for (std::size_t i = 0; i < 2; ++i) {
    figures[i].flat = area > 0 ? level[i] / area : 0;
    const double ground = footprint[i].Area();
    figures[i].rest = ground > 0 ? std::min(1.0, rest[i].Area() / ground) : 0;
    firm[i] = std::clamp((figures[i].rest - 0.1) / 0.4, 0.0, 1.0);
    // A thin plate stood on its edge rests on its whole outline, the outline being as thin as
    // the plate: a base much narrower than the model is tall holds nothing up, and counts for
    // less (a horse's outline is a third of its height squared, a 30-degree ramp of 0.2 on its
    // edge a twentieth).
    const double tall = high[i] - low[i];
    if (tall > 0) firm[i] *= std::min(1.0, ground / (0.25 * tall * tall));
    figures[i].score = figures[i].flat + firm[i];
  }
  UpGuess guess;
  guess.y = figures[0];
  guess.z = figures[1];
  const std::size_t win = figures[1].score > figures[0].score ? 1 : 0, lose = 1 - win;
  guess.axis = win == 1 ? UpAxis::z : UpAxis::y;
  guess.other = win == 1 ? UpAxis::y : UpAxis::z;
  // Symmetric shapes land within a few hundredths (a sphere of eight segments, 0.04); a house
  // whose walls face every way and whose floors alone tell, a tenth apart.
  constexpr double kClose = 0.05;
  guess.close = figures[win].score - figures[lose].score < kClose;
  const std::string axis = win == 1 ? "z up" : "y up";
  if (!any) {
    guess.reason = "it has no surface to judge by";
  } else if (guess.close) {
    guess.reason = "it looks much the same with y up and with z up";
  } else if (firm[win] - firm[lose] > figures[win].flat - figures[lose].flat) {
    guess.reason = "it stands on its feet with " + axis;
  } else {
    guess.reason = std::string(figures[win].flat > 0.5 ? "most" : "more") + " of its surface lies flat with " + axis;
  }
  return guess;
}

namespace {

// A level surface: the heights of the flat triangles that make one floor or ceiling.
struct LevelSurface {
  double height = 0;
  double area = 0;
};

// The unit's metres and names.
struct Unit {
  double metres;
  const char* name;
};

constexpr std::array<Unit, 3> kUnits = {{{1, "metres"}, {0.01, "centimetres"}, {0.001, "millimetres"}}};

std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

UnitGuess GuessUnits(const std::vector<std::unique_ptr<TMeshObject>>& meshes) {
  // Within 10 degrees of level: floors and ceilings, not ramps or roofs.
  constexpr double kLevelCosine = 0.985;
  // Floors a few millimetres apart in a storey's height stay apart, and the histogram keeps
  // the same size whatever the model.
  constexpr std::size_t kBins = 2048;
  // A floor or ceiling covers a fair part of the model's outline, even for a house on a large
  // site (its roof a tenth of the site); a table top, a step or a horse's back does not.
  constexpr double kLargeShare = 0.05;
  // A room's height from floor to ceiling, in metres; a gap between two large levels beyond
  // the last is no room in that unit (a house in centimetres read as metres has rooms 280
  // high).
  constexpr double kRoomLow = 2.2, kRoomHigh = 3.6, kNoRoom = 10;

  double low = HUGE_VAL, high = -HUGE_VAL;
  const std::array<double, 2> xs = RangeOfX(meshes);
  Outline footprint(xs[0], xs[1]);
  ForEachTriangle(meshes, [&](const Point& a, const Point& b, const Point& c) {
    for (const Point& p : {a, b, c}) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
      footprint.Add(p.x, p.z);
    }
  });
  UnitGuess guess;
  guess.reason = "no floors and ceilings a storey apart tell its units";
  const double ground = footprint.Area();
  if (!(high > low) || !(ground > 0)) return guess;

  std::vector<double> area(kBins, 0.0), moment(kBins, 0.0);
  ForEachTriangle(meshes, [&](const Point& a, const Point& b, const Point& c) {
    const Point e = b - a, f = c - a;
    const Point n{e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
    const double twice = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(twice > 0) || std::abs(n.y) < kLevelCosine * twice) return;
    const double h = (a.y + b.y + c.y) / 3;
    const double at = (h - low) / (high - low) * static_cast<double>(kBins);
    const auto bin = static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(kBins - 1)));
    area[bin] += twice / 2;
    moment[bin] += twice / 2 * h;
  });

  // Each run of neighbouring bins with flat area is one level; the large ones are kept, in
  // order of height.
  std::vector<LevelSurface> levels;
  for (std::size_t bin = 0; bin < kBins;) {
    if (area[bin] == 0) {
      ++bin;
      continue;
    }
    LevelSurface run;
    double sum = 0;
    for (; bin < kBins && area[bin] > 0; ++bin) {
      run.area += area[bin];
      sum += moment[bin];
    }
    run.height = sum / run.area;
    if (run.area >= kLargeShare * ground) levels.push_back(run);
  }

  // Each unit is weighed by the gaps between consecutive large levels: a room's height in it
  // speaks for it, a gap far too high for any room against it, a slab's thickness not at all.
  // Each gap weighs as the smaller of its two levels.
  std::array<double, kUnits.size()> votes{};
  std::array<double, kUnits.size()> storey{};
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const double gap = levels[i].height - levels[i - 1].height;
    const double weight = std::min(levels[i].area, levels[i - 1].area) / ground;
    for (std::size_t u = 0; u < kUnits.size(); ++u) {
      const double metres = gap * kUnits[u].metres;
      if (metres >= kRoomLow && metres <= kRoomHigh) {
        votes[u] += weight;
        if (storey[u] == 0) storey[u] = gap;
      } else if (metres > kNoRoom) {
        votes[u] -= weight;
      }
    }
  }
  std::size_t best = 0;
  for (std::size_t u = 1; u < kUnits.size(); ++u)
    if (votes[u] > votes[best]) best = u;
  for (std::size_t u = 0; u < kUnits.size(); ++u)
    if (u != best && votes[u] == votes[best]) return guess;
  if (!(votes[best] > 0)) return guess;
  guess.scale = kUnits[best].metres;
  guess.unit = kUnits[best].name;
  guess.storey = storey[best];
  guess.reason = "storeys " + Figure(storey[best]) + " apart: " + kUnits[best].name;
  return guess;
}

}  // namespace paseo
