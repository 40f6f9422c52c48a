#pragma once

#include "formats/fbx/fbx_document.h"
#include "models/vector_file.h"

namespace paseo {

// The model reader of FBX files, binary (versions 6 and 7, 32- and 64-bit records, plain and
// zlib-compressed arrays) and text (versions 6 and 7). Every model that shows a mesh becomes a
// mesh object placed by its world transform (pivots, offsets, pre- and post-rotations and the
// geometric transform included), turned into Paseo's axes (y up) and metres from the file's
// GlobalSettings, with one face group per material; the materials are created in the owner's
// material library when it has none of their name, with their diffuse pictures embedded in the
// file or found beside it. Skins, animation, cameras and lights are passed over with a warning
// each. Files that break the format's rules raise EFBXError naming the file.
class TFBXVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TFBXVectorFile, dfcRead)

public:
  explicit TFBXVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;
};

// Registers "fbx".
void RegisterFBXModule();

}  // namespace paseo
