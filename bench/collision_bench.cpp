/*
 * Measures the collision check over levels of growing size, and the octree of one large triangle
 * mesh: how long it takes to build and how fast it answers box and triangle queries. Fixed random
 * seeds give every run of one build the same level and the same queries. The octree benchmarks
 * check results as well as time them: stored offsets are compared with a plain recursive fill, and
 * query answers with a loop over the triangles, and a difference is reported as a benchmark error.
 * The plain fill and the query benchmarks share the mesh that Floor builds on first use.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <span>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "allocation_counter.h"
#include "collision/collision_manager.h"
#include "geometry/octree.h"
#include "geometry/triangle_tests.h"
#include "models/base_mesh.h"
#include "platform/scene/shapes.h"

namespace paseo {
namespace {

// A level of the walkthrough: box-shaped level pieces (group 1) spread over 200 x 200 units,
// and the character's sphere (group 0) standing among them.
struct Level {
  // Declared before objects and therefore destroyed after them, because each object's behaviour is
  // given a pointer to this manager.
  TCollisionManager manager{"CollisionManager1"};
  std::vector<std::unique_ptr<TBaseSceneObject>> objects;
  // Counts the events of every check since construction, the warm-up check included.
  long events = 0;

  explicit Level(int boxes) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100, 100), size(0.5f, 3);
    for (int i = 0; i < boxes; ++i) {
      auto box = std::make_unique<TCube>();
      box->SetCubeWidth(size(random));
      box->SetCubeHeight(size(random));
      box->SetCubeDepth(size(random));
      box->SetPosition({place(random), 0, place(random)});
      Add(std::move(box), cbmCube, 1);
    }
    auto character = std::make_unique<TCube>();
    character->SetCubeWidth(0.8f);
    character->SetCubeHeight(0.8f);
    character->SetCubeDepth(0.8f);
    // Near the middle of the square from -100 to 100 in which the boxes are placed, and at the
    // same height 0 as they are.
    character->SetPosition({0.5f, 0, 0.5f});
    Add(std::move(character), cbmSphere, 0);
    // The handler captures this and the behaviours were given &manager, so a Level must stay at
    // the address where it was built.
    manager.OnCollision = [this](TCollisionManager&, TBaseSceneObject&, TBaseSceneObject&) { ++events; };
  }

  // Takes ownership of the object. The final move hands over only the pointer; the scene object
  // keeps its address, so what was set up through b still holds.
  void Add(std::unique_ptr<TBaseSceneObject> object, TCollisionBoundingMode mode, int group) {
    auto& b = object->Behaviours().AddNew<TBCollision>();
    b.SetBoundingMode(mode);
    b.SetGroupIndex(group);
    b.SetManager(&manager);
    objects.push_back(std::move(object));
  }
};

// One check of the character's step; nothing may be allocated once the working list is grown.
void BM_CheckAllCollisions(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  level.manager.CheckAllCollisions();  // grows the working list
  const long before = bench::AllocationCount();
  for (auto _ : state) level.manager.CheckAllCollisions();
  // Read before the counters are filled, since adding entries to their map allocates and would be
  // counted too.
  const long allocations = bench::AllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  // The warm-up check raised events as well, hence one more than the timed iterations: 3 events
  // per check over 9 iterations make 30 events, divided by 10.
  state.counters["events/check"] = static_cast<double>(level.events) / static_cast<double>(state.iterations() + 1);
  if (allocations != 0) state.SkipWithError("CheckAllCollisions allocated");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckAllCollisions)->Arg(10)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A level mesh of 100,352 triangles: a rolling floor of 224 x 224 squares over 100 x 100
// units, two triangles per square.
constexpr int kGrid = 224;

// Stores positions only, three in a row for each triangle. Neighbouring squares repeat their
// common corners instead of sharing them.
void FillFloor(TFreeForm& mesh) {
  TMeshObject& object = TMeshObject::CreateAttached(mesh.MeshObjects);
  const auto point = [](int i, int j) {
    const float x = static_cast<float>(i) * 100.0f / kGrid, z = static_cast<float>(j) * 100.0f / kGrid;
    // The height stays between -2 and 2, the range from which Queries draws the heights of its
    // centres, so the queries lie close to the surface.
    return TAffineVector{x, 2.0f * std::sin(x * 0.3f) * std::cos(z * 0.2f), z};
  };
  // Two triangles of three corners per square: 224 * 224 * 6 = 301,056 positions, reserved at once
  // so that the list need not grow while it is filled.
  object.Positions.SetCapacity(kGrid * kGrid * 6);
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      for (const TAffineVector& p : {point(i, j), point(i + 1, j), point(i + 1, j + 1)}) object.Positions.Add(p);
      for (const TAffineVector& p : {point(i, j), point(i + 1, j + 1), point(i, j + 1)}) object.Positions.Add(p);
    }
  mesh.NotifyStructureChanged();
}

// Builds the mesh and its octree on the first call and returns the same one afterwards. Callers
// fetch it before their timed loop, so the build is not part of their time.
TFreeForm& Floor() {
  static TFreeForm* floor = [] {
    auto* mesh = new TFreeForm;  // lives for the whole run
    FillFloor(*mesh);
    mesh->BuildTriangleOctree(3);
    return mesh;
  }();
  return *floor;
}

void BM_BuildTriangleOctree100k(benchmark::State& state) {
  TFreeForm mesh;
  FillFloor(mesh);
  for (auto _ : state) mesh.BuildTriangleOctree(3);
  state.counters["triangles"] = mesh.MeshObjects.CountTriangles();
  // Can exceed the triangle count, because a triangle is stored once in each leaf it reaches.
  state.counters["stored"] = static_cast<double>(mesh.Octree()->AllOffsets().size());
  state.SetItemsProcessed(state.iterations() * mesh.MeshObjects.CountTriangles());
}
BENCHMARK(BM_BuildTriangleOctree100k)->Unit(benchmark::kMillisecond);

// The same fill by the plain rule (every face triangle through TrianglesIntersect), to show
// what the shortcuts save; it checks that both store the same offsets in the same leaves.
void PlainFill(const TOctree& octree, const TOctreeNode& cell, const TAffineVector& a, const TAffineVector& b,
               const TAffineVector& c, int k, std::vector<std::vector<std::int32_t>>& stored) {
  // A cell the triangle does not reach ends this branch, so its descendants are not visited.
  if (!TOctree::TriangleReachesCellPlainly(cell, a, b, c)) return;
  if (cell.IsLeaf()) {
    // The leaf's index is its distance from the start of the cell array, so cell must refer to an
    // element of octree.Cells() and not to a copy. stored has one list for each cell, at the same
    // index.
    stored[static_cast<std::size_t>(&cell - octree.Cells().data())].push_back(k);
    return;
  }
  // All eight children are tried, as one triangle may reach several of them.
  for (int i = 0; i < 8; ++i) PlainFill(octree, octree.Child(cell, i), a, b, c, k, stored);
}

void BM_BuildTriangleOctree100kPlainRule(benchmark::State& state) {
  TFreeForm& floor = Floor();
  const TOctree& built = *floor.Octree();
  const TAffineVectorList& corners = built.TriangleCorners();
  std::vector<std::vector<std::int32_t>> stored;
  for (auto _ : state) {
    // Emptied on each pass; otherwise a second pass would append the same offsets again and the
    // comparison below would fail.
    stored.assign(built.Cells().size(), {});
    // k is the offset of a triangle's first corner, so the stored values are 0, 3, 6 and so on,
    // ascending within each leaf.
    for (int k = 0; k + 2 < corners.Count(); k += 3)
      PlainFill(built, *built.RootCell(), corners[k], corners[k + 2], corners[k + 1], k, stored);
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::span<const std::int32_t> offsets = built.TriangleOffsets(built.Cells()[i]);
    // Compares length, content and order, so the octree must list a leaf's offsets in the same
    // ascending order as PlainFill.
    if (!std::equal(offsets.begin(), offsets.end(), stored[i].begin(), stored[i].end()))
      state.SkipWithError("the shortcuts stored other cells");
  }
}
// The count is fixed at one because a single pass already yields the lists to compare.
BENCHMARK(BM_BuildTriangleOctree100kPlainRule)->Unit(benchmark::kMillisecond)->Iterations(1);

// Query boxes and triangles about the character's size, turned and placed over the floor.
struct Queries {
  // The two lists run in parallel by index. The inverses are computed here, so that no query pays
  // for the inversion in its time.
  std::vector<TMatrix> boxMatrices, inverseBoxMatrices;
  std::vector<std::array<TAffineVector, 3>> triangles;
  Queries() {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(0, 100), height(-2, 2), unit(-1, 1), angle(0, 3);
    for (int i = 0; i < 256; ++i) {
      const TAffineVector centre{place(random), height(random), place(random)};
      // The left factor applies first: the box is turned about its own origin and then moved to
      // centre.
      const TMatrix m = CreateRotationMatrix({unit(random), unit(random), unit(random)}, angle(random)) *
                        CreateTranslationMatrix(centre);
      boxMatrices.push_back(m);
      inverseBoxMatrices.push_back(InvertMatrix(m));
      // The triangle shares its centre with the box of the same index. Its other corners lie 1
      // above and 1 below, each up to 0.8 aside in x and z.
      triangles.push_back({centre, centre + TAffineVector{0.8f * unit(random), 1, 0.8f * unit(random)},
                           centre + TAffineVector{0.8f * unit(random), -1, 0.8f * unit(random)}});
    }
  }
};
// Given in the box's own frame, centred on its origin: 0.8 wide, 1.8 high and 0.8 deep. The
// query's matrix places it over the floor.
const TAABB kQueryBox{{-0.4f, -0.9f, -0.4f}, {0.4f, 0.9f, 0.4f}};

bool BoxBruteForce(TFreeForm& floor, const Queries& queries, std::size_t i) {
  const TAffineVectorList& corners = floor.Octree()->TriangleCorners();
  // Takes a corner from the mesh to the world and on into the box's frame, where the box is
  // aligned with the axes as TriangleBoxOverlap's TAABB requires.
  const TMatrix meshToFrame = floor.WorldMatrix() * queries.inverseBoxMatrices[i];
  for (int k = 0; k + 2 < corners.Count(); k += 3)
    if (TriangleBoxOverlap(TransformPoint(corners[k], meshToFrame), TransformPoint(corners[k + 1], meshToFrame),
                           TransformPoint(corners[k + 2], meshToFrame), kQueryBox))
      return true;
  // A miss has cost a test of all 100,352 triangles, while a hit stops at the first one found. The
  // share of hits therefore affects the brute force time.
  return false;
}

// Unlike BoxBruteForce it applies no matrix: the query's corners are compared directly with the
// corners as the octree holds them.
bool TriangleBruteForce(TFreeForm& floor, const Queries& queries, std::size_t i) {
  const TAffineVectorList& corners = floor.Octree()->TriangleCorners();
  const auto& t = queries.triangles[i];
  for (int k = 0; k + 2 < corners.Count(); k += 3)
    if (TrianglesIntersect(t[0], t[1], t[2], corners[k + 2], corners[k + 1], corners[k])) return true;
  return false;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per query, over all the queries once (CPU time, so that a busy machine does not
// tilt the ratio).
template <class Query>
double SecondsPerQuery(std::size_t count, Query query) {
  // count must not be zero, since the elapsed time is divided by it.
  const double start = ThreadSeconds();
  for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(query(i));
  return (ThreadSeconds() - start) / static_cast<double>(count);
}

// The octree's queries, with the same queries answered by brute force in the same run: the
// "gain" counter is how many times faster the octree answers.
void BM_MeshBoxIntersect(benchmark::State& state) {
  TFreeForm& floor = Floor();
  const Queries queries;
  const std::size_t n = queries.boxMatrices.size();
  // Every query is compared before anything is timed. After a mismatch the library does not run
  // the timed loop.
  for (std::size_t i = 0; i < n; ++i)
    if (BoxBruteForce(floor, queries, i) != floor.MeshBoxIntersect(kQueryBox, queries.boxMatrices[i], queries.inverseBoxMatrices[i]))
      state.SkipWithError("the octree answered otherwise than brute force");
  std::size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    hits += floor.MeshBoxIntersect(kQueryBox, queries.boxMatrices[i], queries.inverseBoxMatrices[i]);
    // Wraps after the last query: with 256 queries, iteration 256 starts again at query 0.
    i = (i + 1) % n;
  }
  // Both sides are timed here over the same full set of queries, apart from the benchmark's own
  // loop, whose iteration count may cover the set unevenly.
  const double octree = SecondsPerQuery(n, [&](std::size_t q) {
    return floor.MeshBoxIntersect(kQueryBox, queries.boxMatrices[q], queries.inverseBoxMatrices[q]);
  });
  const double brute = SecondsPerQuery(n, [&](std::size_t q) { return BoxBruteForce(floor, queries, q); });
  // With 2 microseconds for the octree and 400 for brute force the gain is 200.
  state.counters["gain"] = brute / octree;
  state.counters["brute force/s"] = 1 / brute;
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshBoxIntersect)->Unit(benchmark::kMicrosecond);

void BM_MeshTriangleIntersect(benchmark::State& state) {
  TFreeForm& floor = Floor();
  const Queries queries;
  const std::size_t n = queries.triangles.size();
  // Used by the check, the timed loop and SecondsPerQuery alike, so all three measure the same
  // call.
  const auto query = [&](std::size_t q) {
    const auto& t = queries.triangles[q];
    return floor.MeshTriangleIntersect(t[0], t[1], t[2]);
  };
  for (std::size_t i = 0; i < n; ++i)
    if (TriangleBruteForce(floor, queries, i) != query(i))
      state.SkipWithError("the octree answered otherwise than brute force");
  std::size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    hits += query(i);
    i = (i + 1) % n;
  }
  const double octree = SecondsPerQuery(n, query);
  const double brute = SecondsPerQuery(n, [&](std::size_t q) { return TriangleBruteForce(floor, queries, q); });
  state.counters["gain"] = brute / octree;
  state.counters["brute force/s"] = 1 / brute;
  // The fraction of timed queries that hit; read the gain beside it, since brute force stops early
  // on hits.
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshTriangleIntersect)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace paseo
