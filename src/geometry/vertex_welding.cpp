#include "geometry/vertex_welding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/core/parallel_for.h"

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

std::uint32_t HashOf(const Bits& b) {
  return static_cast<std::uint32_t>(Mix((static_cast<std::uint64_t>(b.x) << 32 | b.y) ^ (b.z * 0x9e3779b97f4a7c15ull)) >> 32);
}

struct Cell {
  std::int32_t x, y, z;
  bool operator==(const Cell&) const = default;
};

std::uint32_t HashOf(const Cell& c) {
  return static_cast<std::uint32_t>(Mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32 | static_cast<std::uint32_t>(c.y)) ^
                                        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.z)) * 0x9e3779b97f4a7c15ull)) >>
                                    32);
}

// Beyond this many cells from the origin a point is kept as it is: its cell number (and its
// neighbour's) would not fit in 32 bits. A tolerance a millionth of a model's size puts its
// points within a quarter of a million cells.
constexpr double kMaxCell = 1.0e9;

// Points of a crowded cell looked at by one point: points closer than a tolerance can crowd a
// cell without bound (they are distinct but merge), and a point needs only the earliest.
constexpr int kMaxCellWalk = 256;

// The items dealt into partitions by the top bits of their hashes, in their order within each
// partition, so that each partition can be worked on by a thread of its own.
constexpr int kPartitionBits = 6;
constexpr std::size_t kPartitions = std::size_t{1} << kPartitionBits;
std::size_t PartitionOf(std::uint32_t hash) { return hash >> (32 - kPartitionBits); }

struct Partitioned {
  std::vector<std::uint32_t> order;  // item indices, partition by partition
  std::size_t starts[kPartitions + 1] = {};
};

Partitioned Partition(const std::vector<std::uint32_t>& hashes, unsigned threads, std::size_t chunks) {
  const std::size_t n = hashes.size();
  const std::size_t chunk = (n + chunks - 1) / chunks;
  std::vector<std::size_t> at(chunks * kPartitions, 0);  // per chunk, per partition
  ParallelFor(chunks, threads, [&](std::size_t c) {
    for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i) ++at[c * kPartitions + PartitionOf(hashes[i])];
  });
  Partitioned out;
  std::size_t place = 0;
  for (std::size_t p = 0; p < kPartitions; ++p) {
    out.starts[p] = place;
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t count = at[c * kPartitions + p];
      at[c * kPartitions + p] = place;
      place += count;
    }
  }
  out.starts[kPartitions] = place;
  out.order.resize(n);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    for (std::size_t i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i)
      out.order[at[c * kPartitions + PartitionOf(hashes[i])]++] = static_cast<std::uint32_t>(i);
  });
  return out;
}

}  // namespace

WeldedPoints WeldPoints(std::span<const TAffineVector> points, float tolerance) {
  WeldedPoints out;
  const std::size_t n = points.size();
  const unsigned threads = n >= (std::size_t{1} << 16) ? ReaderThreads() : 1;
  const std::size_t chunks = threads > 1 ? 8 * std::size_t{threads} : 1;
  const auto chunkRange = [&chunks](std::size_t c, std::size_t count) { return std::pair{c * count / chunks, (c + 1) * count / chunks}; };

  // Identical points first: each point's first copy, found side by side, partition by
  // partition, with a table each whose entries hold their keys (a look-up touches one place of
  // memory); the distinct points are then numbered in the order of their first copies, so that
  // the answer does not depend on the threads.
  std::vector<TAffineVector> distinct;
  std::vector<std::int32_t> distinctOf(n);
  {
    std::vector<std::uint32_t> hashes(n);
    ParallelFor(chunks, threads, [&](std::size_t c) {
      const auto [from, to] = chunkRange(c, n);
      for (std::size_t i = from; i < to; ++i) hashes[i] = HashOf(BitsOf(points[i]));
    });
    const Partitioned parts = Partition(hashes, threads, chunks);
    std::vector<std::uint32_t> first(n);
    ParallelFor(kPartitions, threads, [&](std::size_t p) {
      struct Entry {
        Bits key;
        std::uint32_t index = 0xFFFFFFFFu;
      };
      // Sized for a distinct point in eight (a closed surface has about one vertex per six
      // corners), doubled whenever half full: fresh memory is what a large load pays most for.
      std::vector<Entry> table(TableSize((parts.starts[p + 1] - parts.starts[p]) / 8));
      std::size_t mask = table.size() - 1, used = 0;
      for (std::size_t k = parts.starts[p]; k < parts.starts[p + 1]; ++k) {
        const std::uint32_t i = parts.order[k];
        const Bits key = BitsOf(points[i]);
        std::size_t slot = hashes[i] & mask;
        while (table[slot].index != 0xFFFFFFFFu && !(table[slot].key == key)) slot = (slot + 1) & mask;
        if (table[slot].index != 0xFFFFFFFFu) {
          first[i] = table[slot].index;
          continue;
        }
        table[slot] = {key, i};
        first[i] = i;
        if (2 * ++used > table.size()) {
          std::vector<Entry> larger(2 * table.size());
          mask = larger.size() - 1;
          for (const Entry& e : table) {
            if (e.index == 0xFFFFFFFFu) continue;
            std::size_t at = hashes[e.index] & mask;
            while (larger[at].index != 0xFFFFFFFFu) at = (at + 1) & mask;
            larger[at] = e;
          }
          table.swap(larger);
        }
      }
    });
    // A point's first copy comes no later than it.
    for (std::size_t i = 0; i < n; ++i) {
      if (first[i] == i) {
        distinctOf[i] = static_cast<std::int32_t>(distinct.size());
        distinct.push_back(points[i]);
      } else {
        distinctOf[i] = distinctOf[first[i]];
      }
    }
  }
  if (!(tolerance > 0) || !std::isfinite(tolerance)) {
    out.indexOf = std::move(distinctOf);
    out.vertices = std::move(distinct);
    return out;
  }

  // Then the grid over the distinct points: each finds, side by side, the earlier points within
  // tolerance in its cell and the neighbours it lies near (in their order), and one pass in
  // order then joins each point to the first of them that made a merged vertex, or makes one.
  const double t = tolerance;
  // Cells sixteen tolerances wide: a point lies within a tolerance of a side on an eighth of
  // each axis, so most look in their own cell alone (1.4 cells on average). However crowded a
  // cell, a point looks at no more than kMaxCellWalk of its points.
  const double width = 16.0 * t;
  const std::size_t m = distinct.size();
  std::vector<Cell> cells(m);
  std::vector<std::uint8_t> near(m);  // bits 0-2: near the lower side on x, y, z; 3-5: the upper; 7: not gridded
  std::vector<std::uint32_t> cellHashes(m);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [from, to] = chunkRange(c, m);
    for (std::size_t i = from; i < to; ++i) {
      const TAffineVector& p = distinct[i];
      const double q[3] = {p.x / width, p.y / width, p.z / width};
      if (!(std::fabs(q[0]) < kMaxCell && std::fabs(q[1]) < kMaxCell && std::fabs(q[2]) < kMaxCell)) {
        near[i] = 0x80;
        cells[i] = {0, 0, 0};
      } else {
        std::int32_t base[3];
        std::uint8_t flags = 0;
        for (int a = 0; a < 3; ++a) {
          const double f = std::floor(q[a]);
          base[a] = static_cast<std::int32_t>(f);
          const double within = q[a] - f;  // 0 .. 1 across the cell
          if (within < 1.0 / 16) flags = static_cast<std::uint8_t>(flags | (1u << a));
          if (within > 15.0 / 16) flags = static_cast<std::uint8_t>(flags | (8u << a));
        }
        cells[i] = {base[0], base[1], base[2]};
        near[i] = flags;
      }
      cellHashes[i] = HashOf(cells[i]);
    }
  });
  // Per partition, its cells, each with the chain of its points in order.
  const Partitioned parts = Partition(cellHashes, threads, chunks);
  struct CellEntry {
    Cell cell;
    std::int32_t head = -1, tail = -1;
  };
  std::vector<std::vector<CellEntry>> tables(kPartitions);
  std::vector<std::int32_t> nextInCell(m, -1);
  ParallelFor(kPartitions, threads, [&](std::size_t p) {
    std::vector<CellEntry>& table = tables[p];
    table.resize(TableSize(parts.starts[p + 1] - parts.starts[p]));
    const std::size_t mask = table.size() - 1;
    for (std::size_t k = parts.starts[p]; k < parts.starts[p + 1]; ++k) {
      const std::uint32_t i = parts.order[k];
      if (near[i] & 0x80) continue;
      std::size_t slot = cellHashes[i] & mask;
      while (table[slot].head >= 0 && !(table[slot].cell == cells[i])) slot = (slot + 1) & mask;
      CellEntry& entry = table[slot];
      if (entry.head < 0) {
        entry = {cells[i], static_cast<std::int32_t>(i), static_cast<std::int32_t>(i)};
      } else {
        nextInCell[static_cast<std::size_t>(entry.tail)] = static_cast<std::int32_t>(i);
        entry.tail = static_cast<std::int32_t>(i);
      }
    }
  });
  const auto headOf = [&](const Cell& c) -> std::int32_t {
    const std::uint32_t h = HashOf(c);
    const std::vector<CellEntry>& table = tables[PartitionOf(h)];
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
      if (table[slot].head < 0) return -1;
      if (table[slot].cell == c) return table[slot].head;
    }
  };
  // Per chunk, (point, earlier point within tolerance) in the points' order.
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> found(chunks);
  ParallelFor(chunks, threads, [&](std::size_t c) {
    const auto [from, to] = chunkRange(c, m);
    std::vector<std::int32_t> mine;
    for (std::size_t i = from; i < to; ++i) {
      if (near[i] & 0x80) continue;
      const TAffineVector& p = distinct[i];
      const std::uint8_t flags = near[i];
      mine.clear();
      for (int dx = (flags & 1) ? -1 : 0; dx <= ((flags & 8) ? 1 : 0); ++dx)
        for (int dy = (flags & 2) ? -1 : 0; dy <= ((flags & 16) ? 1 : 0); ++dy)
          for (int dz = (flags & 4) ? -1 : 0; dz <= ((flags & 32) ? 1 : 0); ++dz) {
            int steps = 0;
            for (std::int32_t j = headOf({cells[i].x + dx, cells[i].y + dy, cells[i].z + dz});
                 j >= 0 && static_cast<std::size_t>(j) < i && steps < kMaxCellWalk; j = nextInCell[static_cast<std::size_t>(j)], ++steps) {
              const TAffineVector& w = distinct[static_cast<std::size_t>(j)];
              if (std::fabs(static_cast<double>(w.x) - p.x) <= t && std::fabs(static_cast<double>(w.y) - p.y) <= t &&
                  std::fabs(static_cast<double>(w.z) - p.z) <= t)
                mine.push_back(j);
            }
          }
      std::sort(mine.begin(), mine.end());
      for (const std::int32_t j : mine) found[c].emplace_back(static_cast<std::int32_t>(i), j);
    }
  });
  std::vector<std::int32_t> mergedOf(m, -1);  // -1 until known
  std::vector<std::uint8_t> made(m, 0);       // the point made a merged vertex
  out.vertices.reserve(m);
  std::size_t c = 0, k = 0;
  for (std::size_t i = 0; i < m; ++i) {
    // The earlier points near i, in order: the first that made a merged vertex is joined.
    while (c < chunks && k == found[c].size()) ++c, k = 0;
    while (c < chunks && k < found[c].size() && static_cast<std::size_t>(found[c][k].first) == i) {
      const auto j = static_cast<std::size_t>(found[c][k].second);
      if (mergedOf[i] < 0 && made[j]) mergedOf[i] = mergedOf[j];
      ++k;
      while (c < chunks && k == found[c].size()) ++c, k = 0;
    }
    if (mergedOf[i] < 0) {
      mergedOf[i] = static_cast<std::int32_t>(out.vertices.size());
      made[i] = 1;
      out.vertices.push_back(distinct[i]);
    }
  }
  out.indexOf.resize(n);
  ParallelFor(chunks, threads, [&](std::size_t cc) {
    const auto [from, to] = chunkRange(cc, n);
    for (std::size_t i = from; i < to; ++i) out.indexOf[i] = mergedOf[static_cast<std::size_t>(distinctOf[i])];
  });
  return out;
}

}  // namespace paseo
