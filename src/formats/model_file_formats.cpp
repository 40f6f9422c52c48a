#include "formats/model_file_formats.h"

#include "models/model_formats.h"
#include "platform/core/ascii.h"

namespace paseo {

namespace {

// One row per extension. COLLADA, FBX and glTF files arrive y up in metres: glTF by its rules,
// COLLADA and FBX because their readers apply the unit and axes each file declares (an FBX file
// that says nothing is taken as the format's own y up and centimetres).
constexpr ModelFileFormat kFormats[] = {
    {"gltf", "glTF", maYUpInMetres, "glTF files are y up, in metres", "los ficheros glTF están en metros"},
    {"glb", "glTF", maYUpInMetres, "glTF files are y up, in metres", "los ficheros glTF están en metros"},
    {"dae", "COLLADA", maYUpInMetres, "COLLADA files declare their up axis and unit, which the reader applies",
     "los ficheros COLLADA dicen su unidad"},
    {"fbx", "FBX", maYUpInMetres, "FBX files declare their axes and unit, which the reader applies", "los ficheros FBX dicen su unidad"},
    {"obj", "Wavefront OBJ", maYUpByConvention, "OBJ files are usually exported y up", ""},
    {"3ds", "3D Studio", maZUpByConvention, "3D Studio files are z up", ""},
    {"prj", "3D Studio", maZUpByConvention, "3D Studio files are z up", ""},
    {"ply", "PLY", maYUpByConvention, "PLY files are usually y up", ""},
    {"stl", "STL", maZUpByConvention, "STL files (3D printing, CAD) are usually z up", ""},
    {"glsm", "Paseo", maYUpByConvention, "native meshes are y up", ""},
};

}  // namespace

std::span<const ModelFileFormat> AllModelFileFormats() { return kFormats; }

std::vector<ModelFileFormat> ModelFileFormats() {
  std::vector<ModelFileFormat> formats;
  for (const ModelFileFormat& format : kFormats)
    if (ModelFormats().FindByExtension(format.extension) != nullptr) formats.push_back(format);
  return formats;
}

const ModelFileFormat* FindModelFileFormat(std::string_view extension) {
  for (const ModelFileFormat& format : kFormats)
    if (SameText(format.extension, extension)) return ModelFormats().FindByExtension(format.extension) != nullptr ? &format : nullptr;
  return nullptr;
}

std::string ModelFileExtensionList() {
  std::string list;
  for (const ModelFileFormat& format : ModelFileFormats()) list.append(list.empty() ? "." : ", .").append(format.extension);
  return list;
}

std::string ModelFileDialogPatterns() {
  std::string patterns;
  for (const ModelFileFormat& format : ModelFileFormats()) patterns.append(patterns.empty() ? "*." : " *.").append(format.extension);
  return patterns;
}

}  // namespace paseo
