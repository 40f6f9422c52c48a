/*
 * Times the mesh model layer on synthetic data: blending two morph targets, flattening a million
 * triangles into one corner list, and writing and reading the native archive. The blend benchmark
 * builds its own small mesh and also checks that the timed loop leaves the heap alone. The other
 * benchmarks share one filler for their model and run it before their loops, so building the model
 * stays outside the measured time.
 */
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "models/mesh_classes.h"
#include "models/mesh_object_list.h"
#include "models/morphable_mesh_object.h"

namespace paseo {
namespace {

constexpr int kBlendVertices = 2000;
constexpr int kMillion = 1'000'000;

// Points on a straight line, with 0.01 between neighbours: i = 100 and phase 1 give f = 2 and so
// {2, 0, 0}. No f makes all three components zero, so the result can be normalized.
TAffineVector Wave(int i, float phase) {
  const float f = static_cast<float>(i) * 0.01f + phase;
  return {f, f * 0.5f - 1.0f, 2.0f - f};
}

// A frame of an animated character: blend two targets of 2,000 vertices in place.
void BM_BlendTargets2000Vertices(benchmark::State& state) {
  TMorphableMeshObject mesh;
  for (int t = 0; t < 2; ++t) {
    TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(mesh.TargetList);
    for (int i = 0; i < kBlendVertices; ++i) {
      target.Positions.Add(Wave(i, static_cast<float>(t)));
      target.VertexNormals.Add(Normalized(Wave(i + 7, static_cast<float>(t))));
    }
  }
  mesh.BlendTargets(0, 1, 0.5f);  // reaches the capacities
  float t = 0.01f;
  // Read after the warm-up blend, so that the growth of the lists is not counted.
  const long before = bench::AllocationCount();
  for (auto _ : state) {
    mesh.BlendTargets(0, 1, t);
    // The weight runs from 0.01 to about 0.99 and starts over, so it stays strictly between the
    // two targets.
    t = t > 0.98f ? 0.01f : t + 0.01f;
    benchmark::DoNotOptimize(mesh.Positions.Data());
  }
  // Taken before the counters are touched, since adding a counter allocates too. The figure is the
  // total of the whole loop, not per blend.
  const long allocations = bench::AllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("BlendTargets allocated");
  state.SetItemsProcessed(state.iterations() * kBlendVertices);
}
BENCHMARK(BM_BlendTargets2000Vertices)->Unit(benchmark::kMicrosecond);

// A million triangles in four mesh objects, through every face-group kind.
void FillMillionTriangles(TMeshObjectList& list) {
  constexpr int kObjects = 4;
  constexpr int kTriangles = kMillion / kObjects;
  constexpr int kPositions = kTriangles / 2;
  for (int o = 0; o < kObjects; ++o) {
    TMeshObject& mesh = TMeshObject::CreateAttached(list);
    mesh.Layout = mlFaceGroups;
    mesh.Positions.SetCapacity(kPositions);
    mesh.VertexNormals.SetCapacity(kPositions);
    mesh.TexturePoints.SetCapacity(kPositions);
    for (int i = 0; i < kPositions; ++i) {
      mesh.Positions.Add(Wave(i, static_cast<float>(o)));
      mesh.VertexNormals.Add({0, 1, 0});
      // Both coordinates stay below 1: i = 130 gives 2/64 and 2/64, or 0.03125 each.
      mesh.TexturePoints.Add({static_cast<float>(i % 64) / 64, static_cast<float>(i / 64 % 64) / 64, 0});
    }
    TFGVertexIndexList* group = nullptr;
    // Even objects get plain vertex indices, odd ones also a texture point for each of their
    // 750,000 corners.
    if (o % 2 == 0) {
      group = &TFGVertexIndexList::CreateAttached(mesh.FaceGroupList);
    } else {
      TFGIndexTexCoordList& corners = TFGIndexTexCoordList::CreateAttached(mesh.FaceGroupList);
      corners.CornerTexturePoints.SetCapacity(kTriangles * 3);
      for (int k = 0; k < kTriangles * 3; ++k) corners.CornerTexturePoints.Add({0.5f, 0.25f, 0});
      group = &corners;
    }
    group->MaterialKey = "Material" + std::to_string(o);
    group->PositionIndices.SetCapacity(kTriangles * 3);
    // The product passes 32 bits (749,999 * 7919 is about 5.9 billion), hence the 64-bit k. 7919
    // shares no factor with 125,000, so the indices jump about the positions and use each exactly
    // six times.
    for (int k = 0; k < kTriangles * 3; ++k) group->PositionIndices.Add(static_cast<std::int32_t>((std::int64_t{k} * 7919) % kPositions));
  }
}

void BM_CollectAllTrianglesMillion(benchmark::State& state) {
  TMeshObjectList list;
  FillMillionTriangles(list);
  for (auto _ : state) {
    const auto corners = list.CollectAllTriangles();
    benchmark::DoNotOptimize(corners->Data());
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_CollectAllTrianglesMillion)->Unit(benchmark::kMillisecond);

void BM_CollectAllTrianglesMillionWithTextureAndNormals(benchmark::State& state) {
  TMeshObjectList list;
  FillMillionTriangles(list);
  for (auto _ : state) {
    // New lists for each pass, so their growth is part of the time.
    TAffineVectorList tex, normals;
    const auto corners = list.CollectAllTriangles(&tex, &normals);
    benchmark::DoNotOptimize(corners->Data());
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_CollectAllTrianglesMillionWithTextureAndNormals)->Unit(benchmark::kMillisecond);

void BM_NativeWriteMillionTriangles(benchmark::State& state) {
  TMeshObjectList list;
  FillMillionTriangles(list);
  // The stream is reused, so that the figure is the encoding's and not fresh memory's.
  TMemoryStream stream;
  list.SaveArchiveToStream(stream);
  for (auto _ : state) {
    // Without the rewind each pass would append another archive, and Size() below would no longer
    // be the bytes of one pass.
    stream.SetPosition(0);
    list.SaveArchiveToStream(stream);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}
BENCHMARK(BM_NativeWriteMillionTriangles)->Unit(benchmark::kMillisecond);

void BM_NativeReadMillionTriangles(benchmark::State& state) {
  RegisterMeshClasses();
  TMemoryStream stream;
  {
    // The source list lives only in this block, so it is gone before the timed loads begin.
    TMeshObjectList list;
    FillMillionTriangles(list);
    list.SaveArchiveToStream(stream);
  }
  for (auto _ : state) {
    stream.SetPosition(0);
    TMeshObjectList list;
    list.LoadArchiveFromStream(stream);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}
BENCHMARK(BM_NativeReadMillionTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paseo
