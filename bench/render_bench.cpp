#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "models/face_groups.h"
#include "models/mesh_object.h"
#include "models/mesh_object_list.h"
#include "platform/materials/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/light_source.h"
#include "platform/scene/scene.h"
#include "render/offscreen_context.h"
#include "render/scene_renderer.h"
#include "platform/core/heap_settings.h"

namespace paseo {

// As the drawing programs do in main(), before the benchmark's threads: the heap keeps the
// renderer's large blocks, so frames are measured as the programs draw them.
static const bool kHeapSettings = (KeepLargeBlocksInTheHeap(), true);
namespace {

constexpr int kWidth = 1280, kHeight = 720;

OffscreenContext& Context() {
  static OffscreenContext context(kWidth, kHeight);
  return context;
}

// A floor of cells x cells quads split into face groups of groupCells quads each, every group
// with its own library material: the shape of a level mesh.
struct Level {
  TScene scene;
  TCamera& camera = scene.Objects().AddNewChild<TCamera>();
  TDummyCube& owner = scene.Objects().AddNewChild<TDummyCube>();
  TMaterialLibrary materials;
  TMeshObjectList model;
  MeshDrawSource source;
  DrawList list;

  Level(int cells, int groupCells) {
    scene.Objects().AddNewChild<TLightSource>().SetPosition({0, 10, 0});
    camera.SetPosition({0, 6, 12});
    camera.SetTargetObject(&owner);
    TMeshObject& mo = TMeshObject::CreateAttached(model);
    mo.Layout = mlFaceGroups;
    const float step = 20.0f / static_cast<float>(cells);
    // Lists grow by 16 items at a time: set their capacities first, as the readers do.
    mo.Positions.SetCapacity((cells + 1) * (cells + 1));
    mo.VertexNormals.SetCapacity((cells + 1) * (cells + 1));
    mo.TexturePoints.SetCapacity((cells + 1) * (cells + 1));
    for (int j = 0; j <= cells; ++j)
      for (int i = 0; i <= cells; ++i) {
        mo.Positions.Add({-10 + step * static_cast<float>(i), 0, -10 + step * static_cast<float>(j)});
        mo.VertexNormals.Add({0, 1, 0});
        mo.TexturePoints.Add({static_cast<float>(i), static_cast<float>(j), 0});
      }
    TFGVertexIndexList* group = nullptr;
    int inGroup = groupCells;
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        if (inGroup == groupCells) {
          group = &TFGVertexIndexList::CreateAttached(mo.FaceGroupList);
          group->Primitive = fgpQuadList;
          group->PositionIndices.SetCapacity(std::min(groupCells, cells * cells) * 4);
          char name[16];
          std::snprintf(name, sizeof name, "m%d", materials.Materials().Count());
          group->MaterialKey = name;
          TLibMaterial& m = materials.Materials().Add();
          m.SetName(group->MaterialKey);
          const float shade = static_cast<float>(materials.Materials().Count() % 7) / 7.0f;
          m.Material().FrontProperties().SetDiffuse({shade, 0.5f, 1 - shade, 1});
          inGroup = 0;
        }
        const int a = j * (cells + 1) + i;
        for (int corner : {a + cells + 1, a + cells + 2, a + 1, a}) group->AddIndex(corner);
        ++inGroup;
      }
    model.ResolveMaterials(&materials);
    source.owner = &owner;
    source.meshObjects = &model;
    source.useFaceGroupMaterials = true;
  }

  void Walk(SceneRenderer& renderer) {
    renderer.Builder().Build(scene, camera, kWidth, kHeight, {}, list);
    renderer.Builder().AddMeshObjects(source, owner.WorldMatrix(), list);
  }

  void Frame(SceneRenderer& renderer) {
    renderer.Builder().Build(scene, camera, kWidth, kHeight, {}, list);
    renderer.Builder().AddMeshObjects(source, owner.WorldMatrix(), list);
    renderer.Gl().Render(list, kWidth, kHeight);
  }
};

void Report(benchmark::State& state, const SceneRenderer& renderer, std::int64_t uploadedAfterFirst) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = renderer.LastFrameStats().drawCalls;
  state.counters["bytes_uploaded_after_first_frame"] = static_cast<double>(uploadedAfterFirst);
}

// Frames of a level of side × side quads, cellsPerGroup of them to a face group; static
// geometry is uploaded in the first frame only.
void RunFrames(benchmark::State& state, int side, int cellsPerGroup) {
  OffscreenContext& context = Context();
  context.BindFramebuffer();
  Level level(side, cellsPerGroup);
  SceneRenderer renderer;
  level.Frame(renderer);
  context.Finish();
  std::int64_t uploaded = 0;
  for (auto _ : state) {
    level.Frame(renderer);
    context.Finish();
    uploaded += renderer.LastFrameStats().uploadedBytes;
  }
  Report(state, renderer, uploaded);
}

// A million triangles of static geometry: 501,264 quads, 1,002,528 triangles.
void BM_StaticMillionTriangles(benchmark::State& state) { RunFrames(state, 708, 708 * 708); }
BENCHMARK(BM_StaticMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// One face group of side x side quads seen from a place on it, looking across: what lies
// behind or beside the viewer is skipped cluster by cluster (the level's million triangles
// in one mesh were drawn whole). 0.25, 1 and 4 million triangles: the frame follows what is
// in view, a fixed share of the floor.
void BM_OneBigMeshFromInside(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  OffscreenContext& context = Context();
  context.BindFramebuffer();
  Level level(side, side * side);
  level.camera.SetPosition({-4, 1.5f, -4});
  SceneRenderer renderer;
  level.Frame(renderer);
  context.Finish();
  std::int64_t uploaded = 0;
  for (auto _ : state) {
    level.Frame(renderer);
    context.Finish();
    uploaded += renderer.LastFrameStats().uploadedBytes;
  }
  Report(state, renderer, uploaded);
  state.counters["triangles"] = 2.0 * side * side;
}
BENCHMARK(BM_OneBigMeshFromInside)->Arg(354)->Arg(708)->Arg(1416)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thousand face groups, each with its own material: one draw call each.
void BM_ThousandFaceGroups(benchmark::State& state) { RunFrames(state, 100, 10); }
BENCHMARK(BM_ThousandFaceGroups)->Unit(benchmark::kMillisecond)->UseRealTime();

// The renderer's own time per frame for a thousand face groups: the walk and the GL calls,
// not the wait for the rasteriser.
void BM_ThousandFaceGroupsRendererCpu(benchmark::State& state) {
  OffscreenContext& context = Context();
  context.BindFramebuffer();
  Level level(100, 10);
  SceneRenderer renderer;
  level.Frame(renderer);
  context.Finish();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    level.Frame(renderer);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    context.Finish();
  }
  state.counters["draw_calls"] = renderer.LastFrameStats().drawCalls;
}
BENCHMARK(BM_ThousandFaceGroupsRendererCpu)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The walk alone: what the renderer spends before any GL call.
void BM_ThousandFaceGroupsWalk(benchmark::State& state) {
  OffscreenContext& context = Context();
  context.BindFramebuffer();
  Level level(100, 10);
  SceneRenderer renderer;
  level.Frame(renderer);
  for (auto _ : state) level.Walk(renderer);
  state.counters["batches"] = static_cast<double>(level.list.batches.size());
}
BENCHMARK(BM_ThousandFaceGroupsWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace paseo
