#include "formats/3ds/chunk_database_3ds.h"

#include <cstring>

#include "formats/3ds/chunk_decoding_3ds.h"
#include "formats/3ds/materials_3ds.h"
#include "formats/3ds/meshes_3ds.h"
#include "platform/core/byte_reader.h"

namespace paseo {

const char* const kInvalidChunkText3DS =
    "An invalid Chunk structure was encountered while reading\rthe database. Usually caused by a corrupt "
    "database or file.";

void RaiseNotCreated3DS() { throw E3DSError("The database passed as an argument has not be created yet."); }

void RaiseWrongKind3DS() {
  throw E3DSError("The database passed as an argument is the wrong kind of\rdatabase for this function.");
}

void RaiseInvalidChunk3DS() { throw E3DSError(kInvalidChunkText3DS); }

void RaiseWrongObject3DS() {
  throw E3DSError(
      "The Name passed to the functions exists but is not the type of object asked for.\rFor example asking for "
      "a mesh object with the GetCameraByName3DS function.");
}

void RaiseInvalidIndex3DS(std::int32_t index) { throw E3DSError("Invalid index " + std::to_string(index) + "."); }

namespace {

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool IsFileKind(std::uint16_t id) { return id == ckSceneFile || id == ckProjectFile || id == ckMaterialLibraryFile; }

// The position after a string that starts at pos: past its zero byte, or the chunk's end when
// the chunk ends first (the string then ends there).
std::uint64_t SkipString(const std::uint8_t* bytes, std::uint64_t pos, std::uint64_t end) {
  const void* zero = std::memchr(bytes + pos, 0, end - pos);
  return zero == nullptr ? end : static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - bytes) + 1;
}

// Moves past the chunk's own data to where its children start. A prefix that does not fit in
// the chunk is the invalid-chunk error: the children would start outside it.
std::uint64_t SkipChunkPrefix(const std::uint8_t* bytes, const TChunkNode3DS& chunk) {
  const std::uint64_t start = std::uint64_t{chunk.Offset} + 6;
  const std::uint64_t end = std::uint64_t{chunk.Offset} + chunk.Length;
  auto fixed = [&](std::uint64_t count) {
    if (count > end - start) RaiseInvalidChunk3DS();
    return start + count;
  };
  switch (ChunkPrefixKind3DS(chunk.Id)) {
    case cpkFixed:
      return fixed(ChunkPrefixSize3DS(chunk.Id));
    case cpkString:
      return SkipString(bytes, start, end);
    case cpkFaces: {
      const std::uint64_t pos = fixed(2);
      const std::uint64_t faces = Read16(bytes + start);
      if (faces * 8 > end - pos) RaiseInvalidChunk3DS();
      return pos + faces * 8;
    }
    case cpkKeyframeHeader: {
      const std::uint64_t pos = SkipString(bytes, fixed(2), end);
      if (end - pos < 4) RaiseInvalidChunk3DS();
      return pos + 4;
    }
    case cpkNodeHeader: {
      const std::uint64_t pos = SkipString(bytes, start, end);
      if (end - pos < 6) RaiseInvalidChunk3DS();
      return pos + 6;
    }
    case cpkWhole:
      break;
  }
  return end;
}

}  // namespace

TFile3DS::TFile3DS()
    : materials_(std::make_unique<TMaterialList>(*this)), objects_(std::make_unique<TObjectList>(*this)) {}

TFile3DS::~TFile3DS() {
  objects_.reset();
  materials_.reset();
}

void TFile3DS::ClearContents() {
  objects_->Clear();
  materials_->Clear();
  Database.ObjectIndex.reset();
  Database.MaterialIndex.reset();
  Database.MeshEntries.clear();
  Database.Nodes.clear();
  Database.TopChunk = nullptr;
  bytes_.clear();
}

void TFile3DS::ResetDatabase() {
  Database.TopChunk = nullptr;
  Database.ObjectIndexStale = true;
  Database.MaterialIndexStale = true;
}

void TFile3DS::OpenStream(TStream& stream) {
  ClearContents();
  ResetDatabase();
  TChunkNode3DS& root = Database.Nodes.emplace_back();
  Database.TopChunk = &root;
  stream.SetPosition(0);
  std::uint8_t header[6];
  stream.ReadBuffer(header, 6);
  root.Id = Read16(header);
  root.Length = ByteReader::Decode32(header + 2);
  bytes_.assign(header, header + 6);
  if (!IsFileKind(root.Id)) return;
  // The whole root chunk is read at once (decoding then needs no seeks); its length is checked
  // against the stream before anything is allocated. Bytes after the root chunk are not part of
  // the file.
  if (root.Length < 6) RaiseInvalidChunk3DS();
  if (stream.Remaining() < static_cast<std::int64_t>(root.Length) - 6) RaiseStreamEndsEarly();
  bytes_.resize(root.Length);
  stream.ReadBuffer(bytes_.data() + 6, root.Length - 6);
  ReadChunkTree();
}

// The one pass over the chunk headers, with a stack of open chunks instead of recursion, so that
// no nesting depth can exhaust the call stack. A chunk shorter than its header, or one that ends
// past its parent, is the invalid-chunk error: walking on would loop or leave the parent.
void TFile3DS::ReadChunkTree() {
  struct Open {
    TChunkNode3DS* node;
    TChunkNode3DS* lastChild;
    std::uint64_t end;
    bool extended;  // inside a ckExtEntry: only extended-data ids are children
  };
  const std::uint8_t* bytes = bytes_.data();
  TChunkNode3DS* root = Database.TopChunk;
  std::vector<Open> open;
  open.push_back({root, nullptr, root->Length, false});
  std::uint64_t pos = SkipChunkPrefix(bytes, *root);
  while (!open.empty()) {
    Open& parent = open.back();
    if (pos >= parent.end) {
      open.pop_back();
      continue;
    }
    if (parent.extended) {
      // Inside an entry the id decides first: another kind of chunk ends the entry's walk,
      // whatever its length. A header the entry cuts short ends it too (an extended chunk there
      // runs past the entry, and passing over its header leaves the entry). An extended-data
      // chunk that runs past the entry is passed over, the walk going on after its header.
      if (parent.end - pos < 6 || Read16(bytes + pos) < ckExtName || Read16(bytes + pos) > 0x800F) {
        pos = parent.end;
        continue;
      }
      if (ByteReader::Decode32(bytes + pos + 2) > parent.end - pos) {
        pos += 6;
        continue;
      }
    }
    if (parent.end - pos < 6) RaiseInvalidChunk3DS();
    const std::uint16_t id = Read16(bytes + pos);
    const std::uint32_t length = ByteReader::Decode32(bytes + pos + 2);
    if (length < 6 || length > parent.end - pos) RaiseInvalidChunk3DS();
    TChunkNode3DS& node = Database.Nodes.emplace_back();
    node.Id = id;
    node.Length = length;
    node.Offset = static_cast<std::uint32_t>(pos);
    node.Parent = parent.node;
    if (parent.lastChild == nullptr) {
      parent.node->FirstChild = &node;
    } else {
      parent.lastChild->Next = &node;
    }
    parent.lastChild = &node;
    const bool extended = parent.extended || id == ckExtEntry;
    const std::uint64_t end = pos + length;
    pos = SkipChunkPrefix(bytes, node);
    if (pos < end) open.push_back({&node, nullptr, end, extended});
    else pos = end;
  }
}

void TFile3DS::ReadChunkData(TChunkNode3DS* chunk) {
  PASEO_ASSERT(chunk != nullptr);
  if (chunk->Data != nullptr) return;
  const std::uint64_t end = std::uint64_t{chunk->Offset} + chunk->Length;
  // Only the root of a file of unknown kind can reach past the bytes read.
  if (end > bytes_.size()) RaiseStreamEndsEarly();
  const std::uint64_t start = std::uint64_t{chunk->Offset} + 6;
  chunk->Data = DecodeChunkData3DS(chunk->Id, bytes_.data() + (start < end ? start : end),
                                   start < end ? end - start : 0);
}

void TFile3DS::ReleaseChunkData(TChunkNode3DS* chunk) {
  if (chunk != nullptr) chunk->Data.reset();
}

void TFile3DS::UpdateObjectIndex() {
  TChunkDatabase3DS& db = Database;
  if (!db.ObjectIndexStale) return;
  db.ObjectIndex = std::make_unique<TNameIndex3DS>();
  db.MeshEntries.clear();
  TChunkNode3DS* editor = FindChunk(db.TopChunk, ckEditorData);
  if (editor == nullptr) return;  // stays stale
  for (TChunkNode3DS* object = FindChunk(editor, ckNamedObject); object != nullptr;
       object = FindNextChunk(object->Next, ckNamedObject)) {
    ReadChunkData(object);
    db.ObjectIndex->Entries.push_back({ChunkValue3DS<std::string>(object), object});
    if (FindChunk(object, ckTriangleMesh) != nullptr) db.MeshEntries.push_back(object);
  }
  db.ObjectIndexStale = false;
}

void TFile3DS::UpdateMaterialIndex() {
  TChunkDatabase3DS& db = Database;
  if (!db.MaterialIndexStale) return;
  db.MaterialIndex = std::make_unique<TNameIndex3DS>();
  TChunkNode3DS* container = FindChunk(db.TopChunk, ckEditorData);
  if (container == nullptr) container = FindChunk(db.TopChunk, ckMaterialLibraryFile);
  if (container == nullptr) return;  // stays stale
  for (TChunkNode3DS* entry = FindChunk(container, ckMaterialEntry); entry != nullptr;
       entry = FindNextChunk(entry->Next, ckMaterialEntry)) {
    // An entry without a name chunk is indexed under the empty name.
    std::string name;
    if (TChunkNode3DS* nameChunk = FindChunk(entry, ckMaterialName)) {
      ReadChunkData(nameChunk);
      name = ChunkValue3DS<std::string>(nameChunk);
    }
    db.MaterialIndex->Entries.push_back({std::move(name), entry});
  }
  db.MaterialIndexStale = false;
}

TChunkNode3DS* FindChunk(TChunkNode3DS* chunk, std::uint16_t id) {
  // Pre-order through the parent links: down to the first child, else on to the next sibling,
  // else up until an ancestor below the start has one.
  TChunkNode3DS* node = chunk;
  while (node != nullptr) {
    if (node->Id == id) return node;
    if (node->FirstChild != nullptr) {
      node = node->FirstChild;
      continue;
    }
    while (node != chunk && node->Next == nullptr) node = node->Parent;
    if (node == chunk) return nullptr;
    node = node->Next;
  }
  return nullptr;
}

TChunkNode3DS* FindNextChunk(TChunkNode3DS* chunk, std::uint16_t id) {
  while (chunk != nullptr && chunk->Id != id) chunk = chunk->Next;
  return chunk;
}

std::int32_t GetMaterialCount3DS(TFile3DS& file) {
  file.UpdateMaterialIndex();
  return file.Database.MaterialIndex != nullptr ? file.Database.MaterialIndex->Count() : 0;
}

std::int32_t GetMeshCount3DS(TFile3DS& file) {
  file.UpdateObjectIndex();
  return static_cast<std::int32_t>(file.Database.MeshEntries.size());
}

TChunkNode3DS* GetMaterialEntryByIndex3DS(TFile3DS& file, std::int32_t index) {
  const TChunkNode3DS* top = file.Database.TopChunk;
  if (top == nullptr) RaiseNotCreated3DS();
  if (!IsFileKind(top->Id)) RaiseWrongKind3DS();
  file.UpdateMaterialIndex();
  const TNameIndex3DS* materials = file.Database.MaterialIndex.get();
  if (materials == nullptr || index < 0 || index >= materials->Count()) return nullptr;
  return materials->Entries[static_cast<std::size_t>(index)].Chunk;
}

TChunkNode3DS* GetMeshEntryByIndex3DS(TFile3DS& file, std::int32_t index) {
  const TChunkNode3DS* top = file.Database.TopChunk;
  if (top == nullptr) RaiseNotCreated3DS();
  if (top->Id != ckSceneFile && top->Id != ckProjectFile) RaiseWrongKind3DS();
  file.UpdateObjectIndex();
  const std::vector<TChunkNode3DS*>& meshes = file.Database.MeshEntries;
  if (index < 0 || static_cast<std::size_t>(index) >= meshes.size()) return nullptr;
  return meshes[static_cast<std::size_t>(index)];
}

}  // namespace paseo
