#pragma once

#include "formats/collada/collada_xml.h"
#include "models/vector_file.h"

namespace paseo {

// The model reader of COLLADA files ("dae", versions 1.4 and 1.5). The visual scene's node tree
// (matrix, translate, rotate, scale and lookat, instance_node) places every instance_geometry
// and instance_controller (its skin's or morph's geometry in the bind pose): one mesh object per
// instance, one face group per material it binds, the materials' common profile (constant,
// lambert, phong, blinn: colours, opacity, the diffuse texture's picture) created in the owner's
// material library when it has none of their name. The file's unit and up axis are applied: the
// mesh objects arrive y up, in metres. Pictures are looked for in the model's folder only; one
// that cannot be loaded is a load warning, and so are the parts not drawn (lines, other
// profiles). Anything the file gets wrong raises ECOLLADAError naming it.
class TCOLLADAVectorFile : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TCOLLADAVectorFile, dfcRead)

public:
  explicit TCOLLADAVectorFile(TBaseMesh* owner) : TVectorFile(owner) {}

  void ReadModelStream(TStream& stream) override;
};

// Registers "dae".
void RegisterCOLLADAModule();

}  // namespace paseo
