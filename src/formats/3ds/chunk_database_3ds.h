#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "formats/3ds/chunk_data_3ds.h"
#include "formats/3ds/chunk_ids_3ds.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace paseo {

class TMaterialList;
class TObjectList;

// One chunk of the file: its header, where it starts, its decoded data while a reader holds it,
// and its links into the tree.
struct TChunkNode3DS {
  std::uint16_t Id = 0;
  std::uint32_t Length = 0;
  std::uint32_t Offset = 0;
  std::unique_ptr<TChunkData3DS> Data;
  TChunkNode3DS* Next = nullptr;
  TChunkNode3DS* FirstChild = nullptr;
  // Lets the searches walk the tree without a stack of their own, however deep it is.
  TChunkNode3DS* Parent = nullptr;
};

struct TNameIndexEntry3DS {
  std::string Name;
  TChunkNode3DS* Chunk = nullptr;  // not owned
};

struct TNameIndex3DS {
  std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
  std::vector<TNameIndexEntry3DS> Entries;
};

// The chunk tree of one file and its two name indexes. The nodes live in one store rather than
// owning each other, so that neither a long sibling chain nor a deep tree makes freeing them
// recurse.
struct TChunkDatabase3DS {
  TChunkNode3DS* TopChunk = nullptr;
  bool ObjectIndexStale = true;
  bool MaterialIndexStale = true;
  std::unique_ptr<TNameIndex3DS> ObjectIndex;
  std::unique_ptr<TNameIndex3DS> MaterialIndex;

  // Every node of the tree; addresses stay put as nodes are added.
  std::deque<TChunkNode3DS> Nodes;
  // The object index entries whose subtree holds a triangle mesh, in index order: built with
  // the object index so that finding the mesh of an index takes no search over all entries.
  std::vector<TChunkNode3DS*> MeshEntries;
};

// The reader of one 3DS stream: the chunk tree read at OpenStream, chunk data decoded on demand
// and the caches of decoded materials and meshes.
class TFile3DS {
public:
  TFile3DS();
  ~TFile3DS();
  TFile3DS(const TFile3DS&) = delete;
  TFile3DS& operator=(const TFile3DS&) = delete;

  TChunkDatabase3DS Database;
  TMaterialList& Materials() { return *materials_; }
  TObjectList& Objects() { return *objects_; }

  // Forgets everything held and reads the chunk tree of the stream from position 0. The
  // stream's bytes are copied, so the stream is not needed afterwards.
  void OpenStream(TStream& stream);
  // Frees the cached records, the tree with its data and both indexes.
  void ClearContents();

  // Decodes the chunk's data when it has none; nothing otherwise.
  void ReadChunkData(TChunkNode3DS* chunk);
  void ReleaseChunkData(TChunkNode3DS* chunk);

  void UpdateObjectIndex();
  void UpdateMaterialIndex();

  // The file's bytes as read by OpenStream.
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
  void ReadChunkTree();
  void ResetDatabase();

  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<TMaterialList> materials_;
  std::unique_ptr<TObjectList> objects_;
};

// Depth first, pre-order: the chunk itself when its id matches, else its children in order,
// each searched the same way. None for a none start.
TChunkNode3DS* FindChunk(TChunkNode3DS* chunk, std::uint16_t id);
// The first node with the id in the sibling chain that starts at chunk (chunk included).
TChunkNode3DS* FindNextChunk(TChunkNode3DS* chunk, std::uint16_t id);

std::int32_t GetMaterialCount3DS(TFile3DS& file);
std::int32_t GetMeshCount3DS(TFile3DS& file);
// The material entry of an index after the database checks (scene, project and material
// library files); none when the index is not a position in the material index.
TChunkNode3DS* GetMaterialEntryByIndex3DS(TFile3DS& file, std::int32_t index);
// The named object of the index-th mesh after the database checks (scene and project files);
// none when there is no such mesh.
TChunkNode3DS* GetMeshEntryByIndex3DS(TFile3DS& file, std::int32_t index);

// The reader's errors, with their exact texts.
[[noreturn]] void RaiseNotCreated3DS();
[[noreturn]] void RaiseWrongKind3DS();
[[noreturn]] void RaiseInvalidChunk3DS();
[[noreturn]] void RaiseWrongObject3DS();
[[noreturn]] void RaiseInvalidIndex3DS(std::int32_t index);
extern const char* const kInvalidChunkText3DS;

// The decoded value of a chunk read with ReadChunkData, of the type its id decodes to; an
// assertion error when the data is none or of another type.
template <class T>
T& ChunkValue3DS(TChunkNode3DS* chunk) {
  PASEO_ASSERT(chunk != nullptr && chunk->Data != nullptr && std::holds_alternative<T>(chunk->Data->Value));
  return std::get<T>(chunk->Data->Value);
}

}  // namespace paseo
