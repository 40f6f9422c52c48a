#include "geometry/vertex_welding.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace paseo {

namespace {

// Open addressing, a power of two at least twice the entries: short probes.
std::size_t TableSize(std::size_t entries) { return std::bit_ceil(std::max<std::size_t>(2 * entries, 16)); }

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

struct Bits {
  std::uint32_t x, y, z;
  bool operator==(const Bits&) const = default;
};

Bits BitsOf(const TAffineVector& p) {
  // -0 and +0 are one place.
  const float x = p.x == 0 ? 0.0f : p.x, y = p.y == 0 ? 0.0f : p.y, z = p.z == 0 ? 0.0f : p.z;
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z)};
}

std::uint64_t HashOf(const Bits& b) { return Mix((static_cast<std::uint64_t>(b.x) << 32 | b.y) ^ Mix(b.z + 0x9e3779b97f4a7c15ull)); }

struct Cell {
  std::int64_t x, y, z;
  bool operator==(const Cell&) const = default;
};

std::uint64_t HashOf(const Cell& c) {
  return Mix(static_cast<std::uint64_t>(c.x) * 0x9e3779b97f4a7c15ull ^ Mix(static_cast<std::uint64_t>(c.y)) ^
             Mix(static_cast<std::uint64_t>(c.z) + 0x632be59bd9b4e019ull));
}

// Beyond this many cells from the origin a point is kept as it is: its cell number would not
// fit, and a tolerance that small against its coordinates is below a float's precision anyway.
constexpr double kMaxCell = 4.0e18;

}  // namespace

WeldedPoints WeldPoints(std::span<const TAffineVector> points, float tolerance) {
  WeldedPoints out;
  const std::size_t n = points.size();
  out.indexOf.resize(n);

  // Identical points first: one entry per distinct bit pattern.
  std::vector<TAffineVector> distinct;
  std::vector<std::int32_t> distinctOf(n);
  {
    const std::size_t size = TableSize(n);
    const std::size_t mask = size - 1;
    std::vector<std::int32_t> table(size, -1);
    std::vector<Bits> keys;
    keys.reserve(n / 4 + 16);
    for (std::size_t i = 0; i < n; ++i) {
      const Bits key = BitsOf(points[i]);
      std::size_t slot = HashOf(key) & mask;
      while (true) {
        const std::int32_t at = table[slot];
        if (at < 0) {
          table[slot] = static_cast<std::int32_t>(distinct.size());
          distinctOf[i] = static_cast<std::int32_t>(distinct.size());
          distinct.push_back(points[i]);
          keys.push_back(key);
          break;
        }
        if (keys[static_cast<std::size_t>(at)] == key) {
          distinctOf[i] = at;
          break;
        }
        slot = (slot + 1) & mask;
      }
    }
  }
  if (!(tolerance > 0) || !std::isfinite(tolerance)) {
    out.indexOf = std::move(distinctOf);
    out.vertices = std::move(distinct);
    return out;
  }

  // Then the grid over the distinct points.
  const double t = tolerance;
  const double cell = 4.0 * t;
  const std::size_t m = distinct.size();
  const std::size_t size = TableSize(m);
  const std::size_t mask = size - 1;
  struct Slot {
    Cell cell;
    std::int32_t head = -1;  // the cell's latest merged vertex; -1: the slot is empty
  };
  std::vector<Slot> table(size);
  std::vector<std::int32_t> next;  // per merged vertex: the one before it in its cell
  std::vector<std::int32_t> mergedOf(m);
  const auto find = [&](const Cell& c) -> Slot& {
    std::size_t slot = HashOf(c) & mask;
    while (table[slot].head >= 0 && !(table[slot].cell == c)) slot = (slot + 1) & mask;
    return table[slot];
  };
  for (std::size_t i = 0; i < m; ++i) {
    const TAffineVector& p = distinct[i];
    const double q[3] = {p.x / cell, p.y / cell, p.z / cell};
    const bool gridded = std::fabs(q[0]) < kMaxCell && std::fabs(q[1]) < kMaxCell && std::fabs(q[2]) < kMaxCell;
    if (!gridded) {
      mergedOf[i] = static_cast<std::int32_t>(out.vertices.size());
      out.vertices.push_back(p);
      next.push_back(-1);
      continue;
    }
    std::int64_t base[3];
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
      const double f = std::floor(q[a]);
      base[a] = static_cast<std::int64_t>(f);
      const double within = q[a] - f;  // 0 .. 1 across the cell
      from[a] = within < 0.25 ? -1 : 0;
      to[a] = within > 0.75 ? 1 : 0;
    }
    std::int32_t best = -1;
    for (int dx = from[0]; dx <= to[0]; ++dx)
      for (int dy = from[1]; dy <= to[1]; ++dy)
        for (int dz = from[2]; dz <= to[2]; ++dz) {
          const Slot& slot = find({base[0] + dx, base[1] + dy, base[2] + dz});
          for (std::int32_t v = slot.head; v >= 0; v = next[static_cast<std::size_t>(v)]) {
            const TAffineVector& w = out.vertices[static_cast<std::size_t>(v)];
            if (std::fabs(static_cast<double>(w.x) - p.x) <= t && std::fabs(static_cast<double>(w.y) - p.y) <= t &&
                std::fabs(static_cast<double>(w.z) - p.z) <= t && (best < 0 || v < best))
              best = v;
          }
        }
    if (best >= 0) {
      mergedOf[i] = best;
      continue;
    }
    const auto v = static_cast<std::int32_t>(out.vertices.size());
    out.vertices.push_back(p);
    Slot& own = find({base[0], base[1], base[2]});
    own.cell = {base[0], base[1], base[2]};
    next.push_back(own.head);
    own.head = v;
    mergedOf[i] = v;
  }
  for (std::size_t i = 0; i < n; ++i) out.indexOf[i] = mergedOf[static_cast<std::size_t>(distinctOf[i])];
  return out;
}

}  // namespace paseo
