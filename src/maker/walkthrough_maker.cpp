#include "maker/walkthrough_maker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "archive/material_library_file.h"
#include "collision/collision_behaviour.h"
#include "collision/collision_manager.h"
#include "maker/figure.h"
#include "maker/free_spot.h"
#include "maker/walkthrough_output.h"
#include "maker/walkthrough_scene.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"
#include "platform/scene/scene.h"
#include "walk/walker.h"

namespace paseo {

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr float kFigureHeight = 1.83f;
// A box covering more than this share of the footprint swallows the level.
constexpr float kCoveringShare = 0.5f;
// How far beyond the footprint the character may stand beside a model that fills it.
constexpr float kBesideMargin = 1.5f;
// A footprint narrower than this is an object to walk round rather than a place to walk in.
constexpr float kRoomSize = 4.0f;
// A floor is at most this far above the lowest floor under the character's feet (a step).
constexpr float kStepHeight = 0.5f;
// Level heights, in figure units, that look like a building or a room; outside them the maker
// suggests a scale that makes the level kBuildingHeight tall.
constexpr float kLowestLevel = 1.0f, kHighestLevel = 200.0f, kBuildingHeight = 3.0f;

// Names the walkthrough's own objects take; a level mesh never gets one of them.
const char* const kReservedNames[] = {"Actor", "personaje", "col_personaje", "Mira", "CamActor", "Nivel",
                                     "Luz", "Luz1", "Luz2", "Luz3", "Luz4", "LuzCamara"};

struct Piece {
  std::string object;
  std::unique_ptr<TMeshObject> mesh;
  TAffineVector centre, min, max;
};

// The names taken in the scene, letter case ignored as the scene's search ignores it, and for
// each base name the next number to try after it: thousands of objects of one name then cost
// one try each, not one per name taken before.
struct TakenNames {
  std::set<std::string> names;
  std::map<std::string, int> next;
};

// A scene object name from a mesh name: ASCII letters, digits and '_' (the rest become '_'),
// unique among the names taken.
std::string ObjectName(const std::string& meshName, TakenNames& taken) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::string base;
  for (char c : meshName) base += letter(c) || (c >= '0' && c <= '9') || c == '_' ? c : '_';
  if (base.empty() || !letter(base.front())) base = "Malla" + base;
  std::string name = base;
  int& n = taken.next.try_emplace(LowerCase(base), 2).first->second;
  while (taken.names.count(LowerCase(name)) > 0) name = base + "_" + std::to_string(n++);
  taken.names.insert(LowerCase(name));
  return name;
}

// Copies a model's materials into the walkthrough's library; a name an earlier model took is
// renamed (the library picks the first free one), and the model's face groups follow.
void MergeMaterials(TMaterialLibrary& from, TMaterialLibrary& into, std::vector<std::unique_ptr<TMeshObject>>& meshes) {
  std::map<std::string, std::string> renamed;
  for (std::int32_t i = 0; i < from.Materials().Count(); ++i) {
    const TLibMaterial& source = from.Materials()[i];
    TLibMaterial& copy = into.Materials().Add();
    // The character's material keeps its name, which the scene file asks for: a model's
    // material of that name is the one renamed.
    copy.SetName(source.Name() == kCharacterMaterial ? source.Name() + "_modelo" : source.Name());
    copy.Material().Assign(source.Material());
    copy.SetTextureOffset(source.TextureOffset());
    copy.SetTextureScale(source.TextureScale());
    copy.SetTexture2Name(source.Texture2Name());
    if (copy.Name() != source.Name()) renamed[source.Name()] = copy.Name();
  }
  if (renamed.empty()) return;
  for (auto& mesh : meshes)
    for (int g = 0; g < mesh->FaceGroupList.Count(); ++g) {
      TFaceGroup& group = *mesh->FaceGroupList.ItemAt(g);
      const auto found = renamed.find(group.MaterialKey);
      if (found != renamed.end()) group.MaterialKey = found->second;
    }
}

void ScalePositions(TMeshObject& mesh, float scale) {
  if (scale == 1) return;
  for (int i = 0; i < mesh.Positions.Count(); ++i) {
    TAffineVector& p = mesh.Positions[i];
    p = {p.x * scale, p.y * scale, p.z * scale};
  }
}

// The character: its model file, how it stands on "Actor", and its library material.
struct Character {
  std::string modelFile;
  CharacterFit fit;
};

Character AddCharacter(const WalkthroughOptions& options, TMaterialLibrary& library, std::vector<std::string>& warnings) {
  Character character;
  TPicture skin;
  if (options.character.empty()) {
    const CharacterModel figure = BuildCharacter();
    character.modelFile = CharacterModelFile(figure);
    skin = figure.skin;
  } else {
    // Read as the walkthrough will read it, to refuse a bad file now and to measure it.
    TActor actor;
    try {
      character.modelFile = ReadWholeFile(options.character);
      // Read as the Quake II model it must be, whatever its name says: the walkthrough loads
      // it as "personaje.md2".
      TMemoryStream stream(character.modelFile);
      actor.LoadModelStream(kCharacterFile, stream);
    } catch (const std::exception& e) {
      throw EModelError::Unreadable(options.character, e.what());
    }
    TAffineVector min, max;
    actor.MeshExtents(min, max);
    const float height = max.z - min.z;
    if (!(height > 0) || !std::isfinite(height)) throw EModelError(options.character + ": the character model has no height",
                                                                                   "El personaje \"" + options.character + "\" no tiene altura");
    // Modelled z up and facing +x, turned by "personaje" so that its z is up and its x ahead;
    // scaled to the figure's height, its feet on the Actor's and its middle over them.
    const float s = kFigureHeight / height;
    character.fit.scale = s;
    character.fit.offset = {-(min.y + max.y) / 2 * s, -min.z * s, -(min.x + max.x) / 2 * s};
  }
  if (!options.skin.empty()) {
    try {
      skin = LoadPictureFile(options.skin);
    } catch (const std::exception& e) {
      throw EModelError(options.skin + ": " + e.what(), "No se puede leer la imagen \"" + options.skin + "\": " + e.what());
    }
  } else if (!options.character.empty()) {
    warnings.push_back("no --skin: the character is drawn in plain colours");
  }
  TLibMaterial& material = skin.HasGraphic() ? library.AddTextureMaterial(kCharacterMaterial, skin) : library.Materials().Add();
  material.SetName(kCharacterMaterial);
  TFaceProperties& front = material.Material().FrontProperties();
  // The texture modulates the lit colour: light colours keep the picture's own.
  front.SetAmbient({0.7f, 0.7f, 0.7f, 1});
  front.SetDiffuse({1, 1, 1, 1});
  front.SetSpecular({0.15f, 0.15f, 0.15f, 1});
  front.SetShininess(20);
  material.Material().BackProperties().Assign(front);
  return character;
}

// The scene's collision setup as the loading sequence makes it, to find where the character
// stands free: every level mesh a box in group 1, "col_personaje" a sphere in group 0.
class CollisionProbe {
public:
  CollisionProbe(TScene& scene, const TBaseSceneObject& level) {
    for (int i = 0; i < level.Count(); ++i) AttachCollision(level.Children(i), manager_, cbmCube, 1);
    AttachCollision(*scene.FindSceneObject("col_personaje"), manager_, cbmSphere, 0);
    actor_ = scene.FindSceneObject("Actor");
    manager_.OnCollision = [this](TCollisionManager&, TBaseSceneObject& a, TBaseSceneObject& b) {
      touched_.insert(a.Name() == "col_personaje" ? b.Name() : a.Name());
    };
  }

  // The level meshes the character's sphere touches with its feet at that place.
  const std::set<std::string>& TouchedAt(const TAffineVector& place) {
    actor_->SetPosition(place);
    touched_.clear();
    manager_.CheckAllCollisions();
    return touched_;
  }

private:
  TCollisionManager manager_;
  TBaseSceneObject* actor_ = nullptr;
  std::set<std::string> touched_;
};

std::string Place(const TAffineVector& p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%g, %g)", static_cast<double>(p.x), static_cast<double>(p.z));
  return text;
}

float FootprintArea(const SceneBox& b) { return std::max(b.max.x - b.min.x, 0.0f) * std::max(b.max.z - b.min.z, 0.0f); }

bool ReachesCharacter(const SceneBox& box, float floorY) {
  const float half = kSphereCubeSize / 2;
  return box.min.y <= floorY + kSphereHeight + half && box.max.y >= floorY + kSphereHeight - half;
}

// The cosine of the steepest slope the character stands on (45 degrees).
constexpr float kWalkableCosine = 0.7071f;

// The top of the floor under the point: the highest upward-facing, walkable triangle there at
// most a step above the lowest floor (so a slab's top rather than its underside, and not the
// storey above); none when no triangle lies under it. Which way a triangle faces is told by its
// vertex normals, which exporters keep right more often than the corners' order.
std::optional<float> GroundUnder(const std::vector<Piece>& pieces, const TAffineVector& at, float floorY) {
  std::optional<float> ground;
  for (const Piece& piece : pieces) {
    if (at.x < piece.min.x || at.x > piece.max.x || at.z < piece.min.z || at.z > piece.max.z) continue;
    const TAffineVector p{at.x - piece.centre.x, 0, at.z - piece.centre.z};
    const TMeshObject& mesh = *piece.mesh;
    for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
      const auto& group = static_cast<const TFGVertexIndexList&>(*mesh.FaceGroupList.ItemAt(g));
      const int corners = group.PositionIndices.Count() / 3 * 3;
      for (int c = 0; c < corners; c += 3) {
        const TAffineVector& a = mesh.Positions[group.PositionIndices[c]];
        const TAffineVector& b = mesh.Positions[group.PositionIndices[c + 1]];
        const TAffineVector& d = mesh.Positions[group.PositionIndices[c + 2]];
        // Barycentric coordinates of the point in the triangle seen from above.
        const float det = (b.z - d.z) * (a.x - d.x) + (d.x - b.x) * (a.z - d.z);
        if (det == 0) continue;
        const float u = ((b.z - d.z) * (p.x - d.x) + (d.x - b.x) * (p.z - d.z)) / det;
        const float v = ((d.z - a.z) * (p.x - d.x) + (a.x - d.x) * (p.z - d.z)) / det;
        if (u < 0 || v < 0 || u + v > 1) continue;
        const float y = u * a.y + v * b.y + (1 - u - v) * d.y + piece.centre.y;
        if (y > floorY + kStepHeight || (ground && *ground >= y)) continue;
        const TAffineVector e1 = b - a, e2 = d - a;
        TAffineVector n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const int ia = group.PositionIndices[c], ib = group.PositionIndices[c + 1], id = group.PositionIndices[c + 2];
        if (mesh.VertexNormals.Count() == mesh.Positions.Count()) {
          const TAffineVector s = mesh.VertexNormals[ia] + mesh.VertexNormals[ib] + mesh.VertexNormals[id];
          if (s.x * n.x + s.y * n.y + s.z * n.z < 0) n = n * -1.0f;
        }
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0 && n.y >= kWalkableCosine * length) ground = y;
      }
    }
  }
  return ground;
}

// The level mesh's file name: its object's name, shortened when long, so that the name fits
// any file system (255 bytes) with room to spare; a hash of the whole name keeps shortened
// names apart.
std::string MeshFileName(const std::string& object) {
  constexpr std::size_t kLongest = 100;
  if (object.size() <= kLongest) return object + ".glsm";
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : object) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%016llx", static_cast<unsigned long long>(hash));
  return object.substr(0, kLongest) + suffix + ".glsm";
}

std::string NiceScale(float height) {
  const float wanted = kBuildingHeight / height;
  const float magnitude = std::pow(10.0f, std::floor(std::log10(wanted)));
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(std::round(wanted / magnitude) * magnitude));
  return text;
}

void CheckOptions(const std::string& folder, const WalkthroughOptions& options) {
  if (folder.empty()) throw EWalkthroughUsage("no output folder");
  if (options.models.empty()) throw EWalkthroughUsage("no model file");
  if (!(options.scale > 0) || !std::isfinite(options.scale)) throw EWalkthroughUsage("--scale must be a positive number");
  if (options.start && !(std::isfinite(options.start->s) && std::isfinite(options.start->t)))
    throw EWalkthroughUsage("--start must be two numbers X,Z");
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw EWalkthroughUsage("\"" + folder + "\" is not a folder");
    if (!options.force && !fs::is_empty(folder, error))
      throw EWalkthroughUsage("\"" + folder + "\" is not empty; --force writes into it");
  }
}

}  // namespace

namespace {

// A start for a walkthrough that walks on the level's triangles: the given place, or the grid
// point nearest the middle of the footprint where the character stands on walkable ground of
// the lowest floor (at most a step above the level's lowest point) and its body touches
// nothing; failing that, any point where the body touches nothing, beside the level. Faces
// the way it can walk furthest.
void FindWalkingStart(const Walker& walker, const SceneBox& bounds, float floorY, const std::optional<TTexPoint>& given,
                      WalkthroughReport& report) {
  const WalkerShape& shape = walker.Shape();
  // With room, the body could also stand a metre away on every side: the camera behind it then
  // has room too.
  const auto standAt = [&](float x, float z, bool room, TAffineVector& feet) {
    float ground;
    if (!walker.GroundAt({x, floorY, z}, floorY + shape.step, floorY - 0.01f, ground)) return false;
    feet = {x, ground, z};
    std::int32_t mesh;
    if (walker.Touches(feet, mesh)) return false;
    if (!room) return true;
    for (const TAffineVector& side : {TAffineVector{1, 0, 0}, TAffineVector{-1, 0, 0}, TAffineVector{0, 0, 1}, TAffineVector{0, 0, -1}})
      for (const float reach : {0.5f, 1.0f})
        if (walker.Touches(feet + side * reach, mesh)) return false;
    return true;
  };
  if (given) {
    TAffineVector feet{given->s, floorY, given->t};
    float ground;
    if (walker.GroundAt(feet, floorY + shape.step, -3.4e38f, ground))
      feet.y = ground;
    else
      report.warnings.push_back("no floor under the start " + Place(feet) + ": the character stands on nothing");
    std::int32_t mesh;
    if (walker.Touches(feet, mesh)) report.warnings.push_back("the character starts touching the level: it may not move");
    report.start = feet;
  } else {
    // Points a quarter of the body's width apart, at most about 400 along the longer side,
    // nearest the middle first; a margin beyond the footprint for a model that fills it.
    const float margin = 1.5f;
    const float sizeX = bounds.max.x - bounds.min.x + 2 * margin, sizeZ = bounds.max.z - bounds.min.z + 2 * margin;
    const float step = std::max(shape.radius * 0.5f, std::max(sizeX, sizeZ) / 400);
    const int nx = std::max(1, static_cast<int>(sizeX / step) + 1), nz = std::max(1, static_cast<int>(sizeZ / step) + 1);
    const float midX = (bounds.min.x + bounds.max.x) / 2, midZ = (bounds.min.z + bounds.max.z) / 2;
    std::vector<std::pair<float, TTexPoint>> points;
    points.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz));
    for (int k = 0; k < nz; ++k)
      for (int i = 0; i < nx; ++i) {
        const float x = bounds.min.x - margin + step * static_cast<float>(i), z = bounds.min.z - margin + step * static_cast<float>(k);
        points.push_back({(x - midX) * (x - midX) + (z - midZ) * (z - midZ), {x, z}});
      }
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool found = false;
    for (const bool room : {true, false}) {
      for (const auto& [distance, p] : points) {
        TAffineVector feet;
        if (standAt(p.s, p.t, room, feet)) {
          report.start = feet;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) {
      for (const auto& [distance, p] : points) {
        // Beside the level, not under or inside it.
        if (p.s >= bounds.min.x && p.s <= bounds.max.x && p.t >= bounds.min.z && p.t <= bounds.max.z) continue;
        const TAffineVector feet{p.s, floorY, p.t};
        std::int32_t mesh;
        if (!walker.Touches(feet, mesh)) {
          report.start = feet;
          found = true;
          report.warnings.push_back("no floor to stand on in the level: the character starts beside it, on nothing");
          break;
        }
      }
    }
    if (!found)
      throw ENoFreeSpot("no free spot for the character: the level leaves its body no room; --start=X,Z says where to stand",
                        "No hay sitio libre para el personaje: el nivel no le deja sitio", false);
    report.startFound = true;
  }
  // The heading along which the body walks furthest, up to a few units.
  const TAffineVector headings[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  float furthest = -1;
  for (const TAffineVector& heading : headings) {
    WalkState state{report.start, 0, true};
    walker.Move(state, heading * 4.0f, 0);
    const float walked = std::hypot(state.feet.x - report.start.x, state.feet.z - report.start.z);
    if (walked > furthest + 0.01f) {
      furthest = walked;
      report.direction = heading;
    }
  }
}

// The reason given for a model's up axis.
std::string UpReason(const std::string& file, UpAxis asked) {
  if (asked != UpAxis::automatic) return std::string("as asked (--up=") + (asked == UpAxis::z ? "z" : "y") + ")";
  const std::string extension = LowerCase(ExtractFileExtension(file));
  if (extension == "3ds" || extension == "prj") return "3D Studio files are z up";
  if (extension == "gltf" || extension == "glb") return "glTF files are y up";
  if (extension == "obj") return "OBJ files are usually exported y up";
  return "native meshes are y up";
}

StagedWalkthrough StageWith(const std::string& folder, const WalkthroughOptions& options, SplitMode split) {
  WalkthroughReport report;
  report.folder = folder;
  report.split = split;
  report.walk = options.walk;
  report.scale = options.scale;
  report.character = options.character;

  // The level: every mesh object, or every connected piece of one, centred on itself.
  TMaterialLibrary library;
  std::vector<Piece> pieces;
  TakenNames taken;
  for (const char* name : kReservedNames) taken.names.insert(LowerCase(name));
  for (const std::string& file : options.models) {
    LoadedModel model = LoadLevelModel(file);
    report.warnings.insert(report.warnings.end(), model.warnings.begin(), model.warnings.end());
    const UpAxis up = ModelUpAxis(file, options.up);
    report.up.push_back({file, up, UpReason(file, options.up)});
    if (up == UpAxis::z)
      for (auto& loaded : model.meshes) TurnZUpToYUp(*loaded);
    MergeMaterials(*model.materials, library, model.meshes);
    for (auto& loaded : model.meshes) {
      std::unique_ptr<TMeshObject> mesh = AsIndexedTriangles(std::move(loaded));
      ScalePositions(*mesh, options.scale);
      std::vector<std::unique_ptr<TMeshObject>> parts;
      if (split == SplitMode::parts)
        parts = SplitIntoParts(*mesh);
      else
        parts.push_back(WithoutUnusedVertices(std::move(mesh)));
      for (auto& part : parts) {
        if (part->CountTriangles() == 0) continue;
        Piece piece;
        part->GetBounds(piece.min, piece.max);
        // Each coordinate on its own: a sum of large but finite ones overflows.
        const float coordinates[6] = {piece.min.x, piece.min.y, piece.min.z, piece.max.x, piece.max.y, piece.max.z};
        if (!std::all_of(std::begin(coordinates), std::end(coordinates), [](float v) { return std::isfinite(v); }))
          throw EModelError(file + ": mesh \"" + part->MeshName + "\" has positions that are not finite numbers",
                            "La malla \"" + part->MeshName + "\" del modelo \"" + file + "\" tiene posiciones que no son números finitos");
        // Halves first: the sum of two large coordinates overflows.
        piece.centre = piece.min * 0.5f + piece.max * 0.5f;
        part->ShiftBy(-piece.centre);
        piece.object = ObjectName(part->MeshName, taken);
        piece.mesh = std::move(part);
        pieces.push_back(std::move(piece));
      }
    }
  }
  if (pieces.empty())
    throw EModelError(options.models.front() + ": the models hold no triangles", "El modelo \"" + options.models.front() + "\" no tiene triángulos");

  SceneBox bounds{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  std::vector<SceneBox> boxes;
  for (const Piece& piece : pieces) {
    boxes.push_back({piece.min, piece.max});
    bounds.min = MinVector(bounds.min, piece.min);
    bounds.max = MaxVector(bounds.max, piece.max);
  }
  const float floorY = bounds.min.y;
  const float height = bounds.max.y - bounds.min.y;
  const TAffineVector size = bounds.max - bounds.min;
  // In double and bounded: a stray vertex far away must not make the numbers infinite.
  const float reach = static_cast<float>(std::clamp(std::hypot(static_cast<double>(size.x), static_cast<double>(size.z)), 20.0, 1e6));
  if (!(height > 0) || !std::isfinite(height))
    report.warnings.push_back("the level is flat (no height): is it a floor plan, or does it lie on its side?");
  else if (height < kLowestLevel || height > kHighestLevel)
    report.warnings.push_back("the level is " + std::to_string(height) + " units high and the character " +
                              "1.83: for a building, try --scale=" + NiceScale(height));
  // A level much taller than it is wide is more likely a building on its side than a tower.
  if (height > 2 * std::min(size.x, size.z)) {
    const bool zWasUp = !report.up.empty() && report.up.front().axis == UpAxis::z;
    char text[160];
    std::snprintf(text, sizeof text, "the level is %g units high and only %g wide: it may lie on its side; try --up=%s",
                  static_cast<double>(height), static_cast<double>(std::min(size.x, size.z)), zWasUp ? "y" : "z");
    report.warnings.push_back(text);
  }

  const Character character = AddCharacter(options, library, report.warnings);
  std::vector<LevelPiece> placed;
  for (const Piece& piece : pieces) placed.push_back({piece.object, MeshFileName(piece.object), piece.centre});
  CameraRig camera;
  camera.depthOfView = std::max(camera.depthOfView, 2 * reach);
  const auto sceneText = [&](const TAffineVector& start, const TAffineVector& direction) {
    ordered_json objects = ordered_json::array();
    objects.push_back(ActorObject(start, direction, character.fit, camera, true));
    const TAffineVector middle = bounds.min * 0.5f + bounds.max * 0.5f;
    const float above = bounds.max.y + std::max(1.0f, height * 0.25f);
    objects.push_back(LightObject("Luz", {middle.x, above, middle.z}, 1, reach));
    // Larger levels get four more lights, over the quarters of the footprint.
    if (std::max(size.x, size.z) > 20 && std::isfinite(size.x) && std::isfinite(size.z)) {
      int n = 0;
      for (float fx : {-0.25f, 0.25f})
        for (float fz : {-0.25f, 0.25f})
          objects.push_back(LightObject("Luz" + std::to_string(++n), {middle.x + fx * size.x, above, middle.z + fz * size.z}, 0.6f, reach));
    }
    objects.push_back(LevelObject(placed));
    return SceneFileText(std::move(objects));
  };

  // The walkthrough's own scene, with the level meshes in their freeforms, probes the start.
  TScene scene;
  scene.LoadSceneText(sceneText({0, floorY, 0}, {1, 0, 0}), kSceneFile);
  // "Nivel" holds the freeforms in the pieces' order (a search by name for each would make
  // this quadratic).
  const TBaseSceneObject& level = *scene.FindSceneObject("Nivel");
  const auto freeformOf = [&](std::size_t i) -> TFreeForm& { return static_cast<TFreeForm&>(level.Children(static_cast<int>(i))); };
  for (std::size_t i = 0; i < pieces.size(); ++i) freeformOf(i).MeshObjects.Attach(std::move(pieces[i].mesh));
  const auto restore = [&] {
    for (std::size_t i = 0; i < pieces.size(); ++i)
      pieces[i].mesh = freeformOf(i).MeshObjects.Detach(*freeformOf(i).MeshObjects.ItemAt(0));
  };
  if (options.walk == WalkMode::triangles) {
    // The walkthrough walks on the triangles: the start follows the walker's own rules.
    LevelTriangles triangles;
    std::vector<TBaseMesh*> meshes;
    for (std::size_t i = 0; i < pieces.size(); ++i) meshes.push_back(&freeformOf(i));
    triangles.AddMeshes(meshes);
    triangles.Build();
    const Walker walker(triangles);
    FindWalkingStart(walker, bounds, floorY, options.start, report);
  } else {
    CollisionProbe probe(scene, level);
    FreeSpotGrid grid(bounds, floorY, kBesideMargin, boxes);
    const auto isFree = [&](const TAffineVector& p) { return probe.TouchedAt(p).empty(); };

    std::string covering;
    for (const Piece& piece : pieces) {
      const SceneBox box{piece.min, piece.max};
      if (ReachesCharacter(box, floorY) && FootprintArea(box) > kCoveringShare * FootprintArea(bounds)) {
        covering += (covering.empty() ? "" : ", ") + piece.object;
        report.warnings.push_back("the box of " + piece.object + " covers " +
                                  std::to_string(static_cast<int>(100 * FootprintArea(box) / FootprintArea(bounds))) +
                                  "% of the level's footprint: the character cannot walk inside it");
      }
    }

    if (options.start) {
      report.start = {options.start->s, floorY, options.start->t};
      const std::set<std::string>& touched = probe.TouchedAt(report.start);
      std::string names;
      for (const std::string& n : touched) names += (names.empty() ? "" : ", ") + n;
      if (!names.empty()) report.warnings.push_back("the character starts touching " + names + ": it cannot move");
    } else {
      std::optional<TAffineVector> spot = grid.Nearest(false, isFree);
      if (!spot && split != SplitMode::parts && std::min(size.x, size.z) >= kRoomSize) {
        // Boxes of whole objects swallow a level large enough to walk in; would its connected
        // pieces leave room? Then splitting is what the person wants, not a start outside.
        std::vector<SceneBox> partBoxes;
        for (std::size_t i = 0; i < pieces.size(); ++i)
          for (const PartBox& part : PartBoxes(*freeformOf(i).MeshObjects.ItemAt(0)))
            partBoxes.push_back({part.min + pieces[i].centre, part.max + pieces[i].centre});
        if (FreeSpotGrid(bounds, floorY, 0, partBoxes).Nearest(false, [](const TAffineVector&) { return true; }))
          throw ENoFreeSpot("no free spot for the character: the boxes of " + (covering.empty() ? std::string("the level meshes") : covering) +
                                " cover the level; --split=parts makes a level mesh of each connected piece, or --start=X,Z "
                                "says where to stand",
                            "No hay sitio libre para el personaje: las cajas de " + (covering.empty() ? std::string("las mallas del nivel") : covering) +
                                " cubren el nivel",
                            true);
      }
      if (!spot) {
        spot = grid.Nearest(true, isFree);
        if (spot) report.warnings.push_back("the model fills its footprint: the character starts beside it");
      }
      if (!spot)
        throw ENoFreeSpot("no free spot for the character: the boxes of " + (covering.empty() ? std::string("the level meshes") : covering) +
                              " cover the level; try --split=parts or --start=X,Z",
                          "No hay sitio libre para el personaje: las cajas de " + (covering.empty() ? std::string("las mallas del nivel") : covering) +
                              " cubren el nivel",
                          false);
      report.start = *spot;
      report.startFound = true;
    }
    report.direction = grid.OpenHeading(report.start);
  }
  restore();
  // The feet stand on the top of the floor there (a slab's top, a step), not at the level's
  // lowest point. (Walking on triangles, the walker has stood them there already.)
  if (options.walk == WalkMode::boxes) {
    if (const std::optional<float> ground = GroundUnder(pieces, report.start, floorY)) {
      if (*ground > report.start.y) report.start.y = *ground;
    } else {
      report.warnings.push_back("no floor under the start " + Place(report.start) + ": the character stands on nothing");
    }
  }

  for (std::size_t i = 0; i < pieces.size(); ++i)
    report.meshes.push_back({pieces[i].object, placed[i].modelFile, pieces[i].mesh->CountTriangles(), pieces[i].min, pieces[i].max});

  // Everything is written into a folder beside the destination, then moved in by Commit.
  WalkthroughWriter writer(folder, options.force);
  for (Piece& piece : pieces) {
    TFreeForm model;
    model.MeshObjects.Attach(std::move(piece.mesh));
    writer.Write(MeshFileName(piece.object), [&](TStream& stream) { SaveNativeMesh(model, stream); });
  }
  writer.Write(kMaterialsFile, [&](TStream& stream) { WriteLibraryStream(library, stream); });
  writer.Write(kCharacterFile, character.modelFile);
  writer.Write(kAnimationsFile, AnimationListFile(QuakeAnimations()));
  writer.Write(kSceneFile, sceneText(report.start, report.direction));
  writer.Write(kDescriptionFile, DescriptionText(kSceneFile, kMaterialsFile, kCharacterFile, placed, options.walk == WalkMode::triangles));
  return writer.Finish(std::move(report));
}

}  // namespace

StagedWalkthrough StageWalkthrough(const std::string& folder, const WalkthroughOptions& options) {
  CheckOptions(folder, options);
  if (options.split != SplitMode::automatic) return StageWith(folder, options, options.split);
  try {
    return StageWith(folder, options, SplitMode::objects);
  } catch (const ENoFreeSpot& e) {
    if (!e.PartsWouldFit()) throw;
  }
  return StageWith(folder, options, SplitMode::parts);
}

WalkthroughReport MakeWalkthrough(const std::string& folder, const WalkthroughOptions& options) {
  StagedWalkthrough staged = StageWalkthrough(folder, options);
  staged.Commit();
  return staged.Report();
}

}  // namespace paseo
