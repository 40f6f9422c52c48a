#include "formats/md2/md2_vector_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/md2/file_md2.h"
#include "models/actor.h"
#include "models/face_groups.h"
#include "models/model_formats.h"
#include "models/morphable_mesh_object.h"
#include "models/triangle_normals.h"

namespace paseo {

void TMD2VectorFile::ReadModelStream(TStream& stream) {
  TFileMD2 md2;
  md2.ParseStream(stream);

  TMorphableMeshObject& mesh = TMorphableMeshObject::CreateAttached(Owner().MeshObjects);
  mesh.Layout = mlFaceGroups;
  TFGIndexTexCoordList& group = TFGIndexTexCoordList::CreateAttached(mesh.FaceGroupList);
  group.MaterialKey.clear();

  // Every list gets its final size first, so a load allocates each list once. The reader
  // refuses more triangles than 32-bit corner counts can hold.
  const int corners = 3 * md2.TriangleCount();
  group.PositionIndices.SetCapacity(corners);
  group.CornerTexturePoints.SetCapacity(corners);
  for (const TTexturedTriangle& triangle : md2.Triangles())
    for (int k = 0; k < 3; ++k) {
      const TTexPoint& st = triangle.CornerCoords[static_cast<std::size_t>(k)];
      group.AddCorner(triangle.CornerIndices[static_cast<std::size_t>(k)], st.s, -st.t);
    }

  mesh.TargetList.SetCapacity(md2.FrameCount());
  std::vector<TBaseMeshObject*> targets;
  targets.reserve(static_cast<std::size_t>(md2.FrameCount()));
  for (int f = 0; f < md2.FrameCount(); ++f) {
    TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(mesh.TargetList);
    target.MeshName = "Frame" + std::to_string(f);
    target.Positions.SetCapacity(md2.VertexCount());
    target.Positions.SetCount(md2.VertexCount());
    if (md2.VertexCount() > 0) md2.DecodeFrame(f, target.Positions.Data());
    targets.push_back(&target);
  }
  // Every frame's normals from the face group's triangles, as RebuildNormals gives them, the
  // triangles taken from the indices once and the frames side by side.
  if (!targets.empty())
    RebuildNormalsTogether(TTriangleTopology(group.PositionIndices, mlTriangleList, md2.VertexCount()), targets);

  if (auto* actor = dynamic_cast<TActor*>(&Owner())) {
    TActorAnimations& animations = actor->Animations();
    animations.ClearAll();
    const std::vector<TMD2AnimationName>& names = md2.AnimationNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
      TActorAnimation& animation = animations.Add();
      animation.Name = names[i].Name;
      animation.SetReference(aarMorph);
      animation.SetStartFrame(names[i].FirstFrame);
      animation.SetEndFrame(i + 1 < names.size() ? names[i + 1].FirstFrame - 1 : md2.FrameCount() - 1);
    }
  }

  if (mesh.TargetList.Count() > 0) mesh.ApplyTarget(0);
}

void RegisterMD2Module() { RegisterModelFormat("md2", "Quake II model files", TMD2VectorFile::Class()); }

}  // namespace paseo
