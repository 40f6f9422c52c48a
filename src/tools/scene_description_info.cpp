#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/material_library_file.h"
#include "collision/collision_manager.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"
#include "platform/core/ini_file.h"
#include "platform/materials/material_library.h"
#include "platform/scene/camera.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "tools/info_kinds.h"
#include "tools/walk_warnings.h"

namespace paseo {

namespace {

using nlohmann::ordered_json;

// A description's names resolve against its folder, as in the viewer, whose open dialog moves
// the working directory there; 3DS files name their pictures relative to it too.
class ScopedWorkingDirectory {
public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
  std::filesystem::path previous_;
};

// A count of millions of sections would take as many reads of the file; a description lists
// no more than this many meshes and says how many it left out.
constexpr std::int32_t kMaxListedMeshes = 1000;

// The viewer reads the character's animations from this fixed name.
constexpr const char* kAnimationListFileName = "Quake2Animations.aaf";

struct MeshEntry {
  std::string file;
  std::string name;
};

// The values, read in the viewer's order with its rules.
struct DescriptionValues {
  std::string sceneFile;
  std::string materialsFile;
  std::string actorFile;
  std::int32_t meshCount = 0;
  std::vector<MeshEntry> meshes;
  std::string walk;  // "triangles": the character walks on the level's own triangles
  std::string sky;   // "gradient": a sky behind everything (made walkthroughs)
};

DescriptionValues ReadValues(const TIniFile& ini) {
  DescriptionValues values;
  values.sceneFile = ini.ReadString("General", "File", "");
  values.materialsFile = ini.ReadString("General", "Materials", "");
  values.actorFile = ini.ReadString("General", "Actor_File", "");
  values.meshCount = ini.ReadInteger("General", "Number_of_Mallas", 0);
  values.walk = ini.ReadString("General", "Walk", "");
  values.sky = ini.ReadString("General", "Sky", "");
  for (std::int32_t i = 0; i < std::min(values.meshCount, kMaxListedMeshes); ++i) {
    const std::string section = "Malla" + std::to_string(i);
    values.meshes.push_back({ini.ReadString(section, "File", ""), ini.ReadString(section, "Name", "")});
  }
  return values;
}

ordered_json NamedFile(const char* role, const std::string& name) {
  ordered_json out = ordered_json::object();
  out["role"] = role;
  out["name"] = Cp1252ToUtf8(name);
  out["exists"] = !name.empty() && FileExists(name);
  return out;
}

ordered_json ErrorJson(const std::exception& e) { return {{"error", Cp1252ToUtf8(e.what())}}; }

// What the viewer needs of each fixed name, and whether the scene gives it.
ordered_json ObjectCheck(const TScene& scene, const std::string& name, const char* needs) {
  const TBaseSceneObject* object = scene.FindSceneObject(name);
  ordered_json out = ordered_json::object();
  out["name"] = Cp1252ToUtf8(name);
  out["needs"] = needs;
  out["class"] = object != nullptr ? ordered_json(object->ClassName()) : ordered_json(nullptr);
  bool suitable = object != nullptr;
  if (suitable && std::string(needs) == "TCamera") suitable = dynamic_cast<const TCamera*>(object) != nullptr;
  if (suitable && std::string(needs) == "TFreeForm") suitable = dynamic_cast<const TFreeForm*>(object) != nullptr;
  if (suitable && std::string(needs) == "TActor") suitable = dynamic_cast<const TActor*>(object) != nullptr;
  out["suitable"] = suitable;
  return out;
}

// The model a mesh holds after a load, for a check by eye: its size, and the half-extents of
// the box the collision engine will give it around the object's origin.
void AddModelSummary(const TBaseMesh& mesh, ordered_json& out) {
  out["meshObjects"] = mesh.MeshObjects.Count();
  out["triangles"] = mesh.MeshObjects.CountTriangles();
  TAffineVector min, max;
  mesh.MeshExtents(min, max);
  ordered_json minJson = JsonVector(min), maxJson = JsonVector(max);
  for (int axis = 0; axis < 3; ++axis)
    if (min[axis] > max[axis]) minJson[axis] = maxJson[axis] = nullptr;  // no position on this axis
  out["bounds"] = {{"min", std::move(minJson)}, {"max", std::move(maxJson)}};
  const TVector half = mesh.UnscaledHalfExtents();
  out["halfExtents"] = JsonVector(TAffineVector{half.x, half.y, half.z});
  ordered_json warnings = ordered_json::array();
  for (const std::string& warning : mesh.LoadWarnings()) warnings.push_back(Cp1252ToUtf8(warning));
  out["warnings"] = std::move(warnings);
}

// Loads a model as the viewer would; answers whether it loaded.
bool LoadModel(TBaseMesh& target, const std::string& fileName, ordered_json& out) {
  try {
    target.LoadModelFile(fileName);
    AddModelSummary(target, out);
    return true;
  } catch (const std::exception& e) {
    out["error"] = Cp1252ToUtf8(e.what());
    return false;
  }
}

// The scene's object of that name when it is a T, otherwise one of the tool's own, so that the
// file is checked either way.
template <class T>
T& TargetOrOwn(TScene& scene, const std::string& name, TMaterialLibrary& library, std::unique_ptr<T>& own) {
  if (auto* found = dynamic_cast<T*>(scene.FindSceneObject(name))) return *found;
  own = std::make_unique<T>();
  own->SetMaterialLibrary(&library);
  return *own;
}

// The animation list the viewer gives the character: the list file read into the actor.
void DescribeCharacterAnimations(TActor& actor, ordered_json& out) {
  try {
    actor.Animations().LoadAnimationsFile(kAnimationListFileName);
    out["animations"] = AnimationsJson(actor.Animations());
  } catch (const std::exception& e) {
    out["animations"] = ErrorJson(e);
  }
}

}  // namespace

bool ClaimsSceneDescription(const std::string& fileName, const TInfoOptions&) {
  return HasExtension(fileName, "scn");
}

void DescribeSceneDescription(const std::string& fileName, const TInfoOptions&, ordered_json& out) {
  // The viewer reads a missing description as all defaults; a tool asked about it says so.
  const std::optional<std::string> resolved = ResolveFileName(fileName);
  if (!resolved || !FileExists(*resolved)) throw EFOpenError("File not found: \"" + fileName + "\"");
  const std::filesystem::path path = std::filesystem::absolute(*resolved);
  const DescriptionValues values = ReadValues(TIniFile(path.string()));
  ScopedWorkingDirectory folder(path.parent_path());

  ordered_json read = ordered_json::object();
  read["File"] = Cp1252ToUtf8(values.sceneFile);
  read["Materials"] = Cp1252ToUtf8(values.materialsFile);
  read["Actor_File"] = Cp1252ToUtf8(values.actorFile);
  read["Number_of_Mallas"] = values.meshCount;
  if (!values.walk.empty()) read["Walk"] = Cp1252ToUtf8(values.walk);
  if (!values.sky.empty()) read["Sky"] = Cp1252ToUtf8(values.sky);
  ordered_json mallas = ordered_json::array();
  for (const MeshEntry& mesh : values.meshes)
    mallas.push_back({{"File", Cp1252ToUtf8(mesh.file)}, {"Name", Cp1252ToUtf8(mesh.name)}});
  read["Mallas"] = std::move(mallas);
  if (values.meshCount > kMaxListedMeshes) read["mallasNotListed"] = values.meshCount - kMaxListedMeshes;
  out["values"] = std::move(read);

  ordered_json files = ordered_json::array();
  files.push_back(NamedFile("materials", values.materialsFile));
  files.push_back(NamedFile("scene", values.sceneFile));
  for (const MeshEntry& mesh : values.meshes) files.push_back(NamedFile("mesh", mesh.file));
  if (!values.actorFile.empty()) {
    files.push_back(NamedFile("character", values.actorFile));
    files.push_back(NamedFile("animations", kAnimationListFileName));
  }
  out["files"] = std::move(files);

  // Declared before the scene, which refers to them until it is gone.
  TMaterialLibrary library;
  // The window's manager, so that the check before the first step also meets the volumes the
  // scene file links to it.
  TCollisionManager collisions("CollisionManager1");
  TComponentResolver components;
  components.Register<TMaterialLibrary>("MaterialLibrary1", &library);
  components.Register<TCollisionManager>("CollisionManager1", &collisions);
  TScene scene;
  scene.SetComponentResolver(&components);

  try {
    LoadLibraryFile(library, values.materialsFile);
    ordered_json names = ordered_json::array();
    for (const auto& material : library.Materials()) names.push_back(Cp1252ToUtf8(material->Name()));
    out["materials"] = {{"names", std::move(names)}};
  } catch (const std::exception& e) {
    out["materials"] = ErrorJson(e);
  }

  bool sceneLoaded = false;
  try {
    scene.LoadSceneFile(values.sceneFile);
    sceneLoaded = true;
  } catch (const std::exception& e) {
    out["scene"] = ErrorJson(e);
  }
  if (sceneLoaded) {
    ordered_json objects = ordered_json::array();
    objects.push_back(ObjectCheck(scene, "CamActor", "TCamera"));
    if (!values.actorFile.empty()) {
      objects.push_back(ObjectCheck(scene, "personaje", "TActor"));
      objects.push_back(ObjectCheck(scene, "col_personaje", "any"));
    }
    objects.push_back(ObjectCheck(scene, "Actor", "any"));
    for (const MeshEntry& mesh : values.meshes) objects.push_back(ObjectCheck(scene, mesh.name, "TFreeForm"));
    out["scene"] = {{"objects", std::move(objects)}};
  }

  ordered_json meshes = ordered_json::array();
  std::vector<WalkLevelMesh> levelMeshes;  // the scene's, as the viewer leaves them
  for (std::size_t i = 0; i < values.meshes.size(); ++i) {
    const MeshEntry& mesh = values.meshes[i];
    ordered_json entry = {{"index", i}, {"file", Cp1252ToUtf8(mesh.file)}, {"name", Cp1252ToUtf8(mesh.name)}};
    std::unique_ptr<TFreeForm> own;
    TFreeForm& target = TargetOrOwn(scene, mesh.name, library, own);
    const bool loaded = mesh.file.empty() || LoadModel(target, mesh.file, entry);
    if (loaded && own == nullptr) levelMeshes.push_back({mesh.name, &target});
    meshes.push_back(std::move(entry));
  }
  out["meshes"] = std::move(meshes);

  if (!values.actorFile.empty()) {
    ordered_json character = {{"file", Cp1252ToUtf8(values.actorFile)}};
    std::unique_ptr<TActor> own;
    TActor& personaje = TargetOrOwn(scene, "personaje", library, own);
    LoadModel(personaje, values.actorFile, character);
    // Read even when the model fails (where the viewer stops), so one check finds both faults.
    DescribeCharacterAnimations(personaje, character);
    out["character"] = std::move(character);
  }

  if (sceneLoaded) {
    TBaseSceneObject* sphere = values.actorFile.empty() ? nullptr : scene.FindSceneObject("col_personaje");
    // A walkthrough that walks on the level's triangles is judged by that walk, not by boxes.
    out["walkWarnings"] = values.walk == "triangles" ? TriangleWalkWarnings(levelMeshes, scene.FindSceneObject("Actor"))
                                                     : WalkWarnings(collisions, levelMeshes, sphere);
  }
  scene.SetComponentResolver(nullptr);
}

}  // namespace paseo
