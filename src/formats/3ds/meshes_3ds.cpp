/*
 * Decodes the triangle mesh of a named object into a TMesh3DS and keeps the decoded meshes of one
 * file. ReadMeshObject takes the geometry from the children of the ckTriangleMesh chunk and the
 * object flags from the children of the named object itself, and leaves the face list with its
 * material groups, smoothing and box map to ReadFaces. TObjectList holds one slot per mesh and
 * fills it through GetMeshByIndex3DS when the mesh is first asked for.
 */
#include "formats/3ds/meshes_3ds.h"

namespace paseo {

namespace {

// The value is moved out before the release, so large arrays change hands without a copy. T has to
// match what the chunk's id decodes to.
template <class T>
T TakeValue(TFile3DS& file, TChunkNode3DS* chunk) {
  file.ReadChunkData(chunk);
  T value = std::move(ChunkValue3DS<T>(chunk));
  file.ReleaseChunkData(chunk);
  return value;
}

bool HasDirectChild(const TChunkNode3DS* chunk, std::uint16_t id) {
  return FindNextChunk(chunk->FirstChild, id) != nullptr;
}

// Writes the groups, smoothing and box map only when their chunks are there, so the caller must
// have cleared those fields.
void ReadFaces(TFile3DS& file, TChunkNode3DS* faces, TMesh3DS& mesh) {
  TFaces3DS decoded = TakeValue<TFaces3DS>(file, faces);
  // Here and in the reads below, the count is taken before the move, which leaves the decoded list
  // empty.
  mesh.FaceCount = static_cast<std::uint16_t>(decoded.Items.size());
  mesh.Faces = std::move(decoded.Items);
  if (faces->FirstChild == nullptr) return;
  if (TChunkNode3DS* group = FindChunk(faces, ckFaceMaterial)) {
    std::size_t count = 0;
    // Counts first, so the groups are allocated once; the second loop walks the same siblings in
    // the same order.
    for (TChunkNode3DS* g = group; g != nullptr; g = FindNextChunk(g->Next, ckFaceMaterial)) ++count;
    // The count is kept in 16 bits: groups past the 65535th are dropped rather than the count
    // wrapping round to a few.
    if (count > 0xFFFF) count = 0xFFFF;
    mesh.MaterialGroups.resize(count);
    std::size_t i = 0;
    for (TChunkNode3DS* g = group; g != nullptr && i < count; g = FindNextChunk(g->Next, ckFaceMaterial), ++i) {
      TFaceMaterial3DS value = TakeValue<TFaceMaterial3DS>(file, g);
      TObjMat3DS& entry = mesh.MaterialGroups[i];
      entry.MaterialName = std::move(value.MaterialName);
      entry.FaceIndexCount = static_cast<std::uint16_t>(value.FaceIndices.size());
      entry.FaceIndices = std::move(value.FaceIndices);
    }
    mesh.MaterialGroupCount = static_cast<std::uint16_t>(count);
  }
  if (TChunkNode3DS* smoothing = FindNextChunk(faces->FirstChild, ckFaceSmoothing)) {
    mesh.Smoothing = TakeValue<TSmoothing3DS>(file, smoothing).Items;
    // Tells a smoothing chunk with no words from a missing one, which the empty list alone could
    // not.
    mesh.HasSmoothing = true;
  }
  if (TChunkNode3DS* box = FindNextChunk(faces->FirstChild, ckFaceBoxMap)) {
    mesh.BoxMap = TakeValue<TBoxMap3DS>(file, box).Names;
    mesh.HasBoxMap = true;
  }
}

}  // namespace

void InitMesh3DS(TMesh3DS& mesh) { mesh = TMesh3DS(); }

// The triangle mesh is looked up before the reset, so the wrong-object error leaves the record as
// it was.
void ReadMeshObject(TFile3DS& file, TChunkNode3DS* n, TMesh3DS& mesh) {
  TChunkNode3DS* t = FindNextChunk(n->FirstChild, ckTriangleMesh);
  if (t == nullptr) RaiseWrongObject3DS();
  InitMesh3DS(mesh);
  file.ReadChunkData(n);
  mesh.Name = ChunkValue3DS<std::string>(n);
  // Chunks may come in any order. A repeated one replaces the earlier value, and unknown ids are
  // ignored.
  for (TChunkNode3DS* c = t->FirstChild; c != nullptr; c = c->Next) {
    switch (c->Id) {
      case ckMeshVertices: {
        TVertices3DS v = TakeValue<TVertices3DS>(file, c);
        mesh.VertexCount = static_cast<std::uint16_t>(v.Items.size());
        mesh.Vertices = std::move(v.Items);
        break;
      }
      case ckMeshVertexFlags: {
        TVertexFlags3DS v = TakeValue<TVertexFlags3DS>(file, c);
        mesh.VertexFlagCount = static_cast<std::uint16_t>(v.Items.size());
        mesh.VertexFlags = std::move(v.Items);
        break;
      }
      case ckMeshTexCoords: {
        TTexCoords3DS v = TakeValue<TTexCoords3DS>(file, c);
        mesh.TexCoordCount = static_cast<std::uint16_t>(v.Items.size());
        mesh.TexCoords = std::move(v.Items);
        break;
      }
      case ckMeshFaces:
        // A later face list replaces an earlier one with everything that hangs from it.
        mesh.MaterialGroups.clear();
        mesh.MaterialGroupCount = 0;
        mesh.Smoothing.clear();
        mesh.HasSmoothing = false;
        mesh.BoxMap = {};
        mesh.HasBoxMap = false;
        ReadFaces(file, c, mesh);
        break;
      case ckMeshMatrix:
        mesh.LocalMatrix = TakeValue<TMatrix3DS>(file, c).Items;
        break;
      case ckMeshColor:
        mesh.MeshColor = TakeValue<std::uint8_t>(file, c);
        break;
      case ckMeshMapInfo: {
        const TMapInfo3DS info = TakeValue<TMapInfo3DS>(file, c);
        // The map fields have usable defaults, so this flag alone shows that they came from the
        // file.
        mesh.HasMapInfo = true;
        mesh.MapType = info.MapType;
        mesh.MapTileX = info.TileX;
        mesh.MapTileY = info.TileY;
        mesh.MapIconPos = info.IconPos;
        mesh.MapIconScale = info.IconScale;
        mesh.MapMatrix = info.Matrix;
        mesh.MapPlanarWidth = info.PlanarWidth;
        mesh.MapPlanarHeight = info.PlanarHeight;
        mesh.MapCylinderHeight = info.CylinderHeight;
        break;
      }
      case ckMeshProcName:
        mesh.ProcName = TakeValue<std::string>(file, c);
        break;
      case ckMeshProcData: {
        TBlock3DS block = TakeValue<TBlock3DS>(file, c);
        mesh.ProcDataSize = static_cast<std::uint32_t>(block.Bytes.size());
        mesh.ProcData = std::move(block.Bytes);
        break;
      }
      default:
        break;
    }
  }
  // The flags hang from the named object, beside the triangle mesh and not inside it. Presence
  // alone sets them.
  mesh.Hidden = HasDirectChild(n, ckObjectHidden);
  mesh.LofterVisible = HasDirectChild(n, ckObjectLofterVisible);
  mesh.Matte = HasDirectChild(n, ckObjectMatte);
  mesh.NoCast = HasDirectChild(n, ckObjectNoCast);
  mesh.Fast = HasDirectChild(n, ckObjectFast);
  mesh.NoReceive = HasDirectChild(n, ckObjectNoReceive);
  mesh.Frozen = HasDirectChild(n, ckObjectFrozen);
  mesh.Procedural = HasDirectChild(n, ckObjectProcedural);
}

void GetMeshByIndex3DS(TFile3DS& file, std::int32_t index, TMesh3DS& mesh) {
  // Zero-filled, not the defaults of InitMesh3DS: that is what an index past the meshes leaves.
  mesh = TMesh3DS();
  // These are the fields whose defaults are not zero, so a new field with such a default must be
  // cleared here as well. When the mesh exists, ReadMeshObject puts the defaults back before
  // reading.
  mesh.MapTileX = mesh.MapTileY = mesh.MapIconScale = 0;
  mesh.MapMatrix = {};
  mesh.MapPlanarWidth = mesh.MapPlanarHeight = mesh.MapCylinderHeight = 0;
  TChunkNode3DS* entry = GetMeshEntryByIndex3DS(file, index);
  if (entry != nullptr) ReadMeshObject(file, entry, mesh);
}

std::int32_t TObjectList::MeshCount() {
  // An empty list asks the file again, so after Clear the next call brings the slots back, all of
  // them undecoded.
  if (slots_.empty()) slots_.resize(static_cast<std::size_t>(GetMeshCount3DS(file_)));
  return static_cast<std::int32_t>(slots_.size());
}

TMesh3DS* TObjectList::MeshAt(std::int32_t index) {
  // Called first because it creates the slots that are indexed below.
  const std::int32_t count = MeshCount();
  if (count == 0) return nullptr;
  PASEO_ASSERT(index >= 0 && index < count);
  std::unique_ptr<TMesh3DS>& slot = slots_[static_cast<std::size_t>(index)];
  if (slot == nullptr) {
    auto mesh = std::make_unique<TMesh3DS>();
    GetMeshByIndex3DS(file_, index, *mesh);
    // Stored after the decoding, so an error leaves the slot empty and the next call tries again.
    slot = std::move(mesh);
  }
  // The list keeps ownership; the pointer holds until Clear or the end of the list.
  return slot.get();
}

}  // namespace paseo
