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
#include "maker/model_shape.h"
#include "maker/paint.h"
#include "maker/walkthrough_scene.h"
#include "models/actor.h"
#include "models/base_mesh.h"
#include "formats/model_file_formats.h"
#include "models/model_formats.h"
#include "models/native_mesh_file.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"
#include "platform/scene/scene.h"
#include "walk/walkable_space.h"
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
                                     "Luz", "Luz1", "Luz2", "Luz3", "Luz4", "LuzCamara", "Sol"};

// The sun of made walkthroughs: 60 degrees up, so that it reaches into rooms without a roof
// and furniture casts short shadows, from 20 degrees off the level's -z axis, so that walls
// along either axis catch clearly different shares of it and of the sky's fill. Its colour, a warm white, is linear light
// that the sky fill adds to (see the viewer's daylight).
constexpr TAffineVector kSunTowards{0.1710f, 0.8660f, -0.4698f};
constexpr TVector kSunColour{0.62f, 0.6f, 0.55f, 1};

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

// The name, or when longer than longest its first longest characters and a hash of the whole
// (FNV-1a), which keeps cut names apart.
std::string CutWithHash(const std::string& name, std::size_t longest) {
  if (name.size() <= longest) return name;
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%016llx", static_cast<unsigned long long>(hash));
  return name.substr(0, longest) + suffix;
}

// A scene object name from a mesh name: ASCII letters, digits and '_' (the rest become '_'),
// unique among the names taken.
std::string ObjectName(const std::string& meshName, TakenNames& taken) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::string base;
  for (char c : meshName) base += letter(c) || (c >= '0' && c <= '9') || c == '_' ? c : '_';
  if (base.empty() || !letter(base.front())) base = "Malla" + base;
  // A description's values stop at 2,047 characters, so a long name is cut.
  base = CutWithHash(base, 200);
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

Character AddCharacter(const WalkthroughOptions& options, TMaterialLibrary& library, std::vector<MakerWarning>& warnings) {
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
      throw EModelError::Unreadable(options.character, e);
    }
    TAffineVector min, max;
    actor.MeshExtents(min, max);
    const float height = max.z - min.z;
    if (!(height > 0) || !std::isfinite(height))
      throw EModelError(pkDamaged, options.character, options.character + ": the character model has no height",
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
      throw EModelError(KindOf(e, pkDamaged), options.skin, options.skin + ": " + e.what(),
                        "No se puede leer la imagen \"" + options.skin + "\": " + e.what());
    }
  } else if (!options.character.empty()) {
    warnings.push_back({pkOther, {}, "no --skin: the character is drawn in plain colours"});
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
//
// Walker::GroundAt (walk/walker.h) answers the same question for walking on triangles, and
// differs on purpose: the box walk's character moves on one flat height, so its feet stand on
// the floor under the point itself, where the walker's lower sphere of radius 0.3 rests on the
// edges and corners round it too (beside a step, on the step's edge, above the floor); it
// keeps to the lowest storey, where the walker takes any ground within the band it is given;
// and a triangle that faces down stays an underside here, where the walker's level turns it up
// when a person fits above it. The box walk builds no triangle tree either: one question does
// not pay for it.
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
std::string MeshFileName(const std::string& object) { return CutWithHash(object, 100) + ".glsm"; }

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
  if (options.scale && (!(*options.scale > 0) || !std::isfinite(*options.scale)))
    throw EWalkthroughUsage("--scale must be a positive number");
  if (options.start && !(std::isfinite(options.start->x) && std::isfinite(options.start->z) && (!options.start->y || std::isfinite(*options.start->y))))
    throw EWalkthroughUsage("--start must be numbers X,Z or X,Y,Z");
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

// The level's triangles as the walkthrough places them, for the questions the maker asks while
// it makes it: each piece's mesh in a freeform at the piece's centre, given back at the end.
class LevelProbe {
public:
  explicit LevelProbe(std::vector<Piece>& pieces) : pieces_(pieces) {
    std::vector<TBaseMesh*> meshes;
    for (Piece& piece : pieces_) {
      auto freeform = std::make_unique<TFreeForm>();
      freeform->SetPosition(piece.centre);
      freeform->MeshObjects.Attach(std::move(piece.mesh));
      meshes.push_back(freeform.get());
      freeforms_.push_back(std::move(freeform));
    }
    triangles_.AddMeshes(meshes);
    triangles_.Build();
  }
  ~LevelProbe() {
    for (std::size_t i = 0; i < pieces_.size(); ++i)
      pieces_[i].mesh = freeforms_[i]->MeshObjects.Detach(*freeforms_[i]->MeshObjects.ItemAt(0));
  }
  LevelProbe(const LevelProbe&) = delete;
  LevelProbe& operator=(const LevelProbe&) = delete;

  const LevelTriangles& Triangles() const { return triangles_; }

private:
  std::vector<Piece>& pieces_;
  std::vector<std::unique_ptr<TFreeForm>> freeforms_;
  LevelTriangles triangles_;
};

// The row of the format table for a model file; none for a native format the table lacks.
const ModelFileFormat* FormatOf(const std::string& file) { return FindModelFileFormat(ExtractFileExtension(file)); }

bool DeclaresItsAxes(const std::string& file) {
  const ModelFileFormat* format = FormatOf(file);
  return format != nullptr && format->axes == maYUpInMetres;
}

// The up axis of a model: the one asked for; the one its format declares (glTF, COLLADA, FBX); else
// the one its shape tells, or the format's convention when the shape leaves it open.
UpChoice ChooseUp(const std::string& file, UpAxis asked, const std::vector<std::unique_ptr<TMeshObject>>& meshes,
                  std::vector<MakerWarning>& warnings) {
  UpChoice choice;
  choice.model = file;
  if (asked != UpAxis::automatic) {
    choice.axis = asked;
    choice.axisAsked = true;
    choice.reason = std::string("as asked (--up=") + (asked == UpAxis::z ? "z" : "y") + ")";
    return choice;
  }
  if (DeclaresItsAxes(file)) {
    choice.axis = UpAxis::y;
    choice.reason = FormatOf(file)->rule;
    choice.declared = true;
    return choice;
  }
  const UpGuess guess = GuessUpAxis(meshes);
  if (!guess.close) {
    choice.axis = guess.axis;
    choice.reason = guess.reason;
    return choice;
  }
  choice.axis = ModelUpAxis(file, UpAxis::automatic);
  const ModelFileFormat* format = FormatOf(file);
  const std::string convention = format != nullptr ? format->rule : "native meshes are y up";
  const char* taken = choice.axis == UpAxis::z ? "z" : "y";
  const char* other = choice.axis == UpAxis::z ? "y" : "z";
  choice.reason = convention + " (its shape fits y up and z up alike)";
  // Where the shape leans the convention's way, however little, nothing is in doubt.
  if (guess.axis != choice.axis) {
    char figures[96];
    std::snprintf(figures, sizeof figures, "y up %.2f, z up %.2f", guess.y.score, guess.z.score);
    warnings.push_back({pkDoubtfulShape, file,
                        file + ": its shape fits y up and z up alike (" + figures + "); " + taken + " was taken, as " + convention +
                            ": it may lie on its side",
                        std::string("try --up=") + other});
  }
  return choice;
}

// The unit of a model's numbers: as asked, as its format declares (glTF, COLLADA, FBX: metres, as
// their readers hand them over), or as its storeys, doors and stairs tell; left as they are
// when nothing tells.
void ChooseUnits(const std::string& file, const std::optional<float>& asked, const std::vector<std::unique_ptr<TMeshObject>>& meshes,
                 UpChoice& choice) {
  if (asked) {
    char text[48];
    std::snprintf(text, sizeof text, "as asked (--scale=%g)", static_cast<double>(*asked));
    choice.scale = *asked;
    choice.scaleAsked = true;
    choice.unit = "units";
    choice.unitReason = text;
    return;
  }
  if (DeclaresItsAxes(file)) {
    choice.scale = 1;
    choice.unit = "metres";
    choice.unitReason = FormatOf(file)->rule;
    choice.unitSpanish = FormatOf(file)->ruleSpanish;
    return;
  }
  const UnitGuess guess = GuessUnits(meshes);
  choice.scale = static_cast<float>(guess.scale);
  choice.unit = guess.unit;
  choice.unitReason = guess.reason;
  choice.storey = static_cast<float>(guess.storey);
}

// A ground under an object, so that the character can walk round it: a square about three
// times the object's size (a room's width at least) at its lowest point, of stone tiles.
Piece GroundPiece(const SceneBox& object, TMaterialLibrary& library, TakenNames& taken) {
  const TAffineVector size = object.max - object.min;
  const float half = std::max(1.5f * std::max(size.x, size.z), 6.0f);
  Piece piece;
  piece.centre = {object.min.x * 0.5f + object.max.x * 0.5f, object.min.y, object.min.z * 0.5f + object.max.z * 0.5f};
  piece.min = piece.centre - TAffineVector{half, 0, half};
  piece.max = piece.centre + TAffineVector{half, 0, half};
  piece.object = ObjectName("Suelo", taken);
  auto mesh = std::make_unique<TMeshObject>();
  mesh->MeshName = piece.object;
  mesh->Layout = mlFaceGroups;
  // A tile of the picture every two units.
  const float tiles = half;
  for (const auto& [x, z] : {std::pair{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}}) {
    mesh->Positions.Add({x * half, 0, z * half});
    mesh->VertexNormals.Add({0, 1, 0});
    mesh->TexturePoints.Add({(x + 1) * tiles / 2, (z + 1) * tiles / 2, 0});
  }
  auto& group = TFGVertexIndexList::CreateAttached(mesh->FaceGroupList);
  group.MaterialKey = library.AddTextureMaterial("Suelo", FloorPicture()).Name();
  for (const int i : {0, 1, 2, 0, 2, 3}) group.AddIndex(i);
  piece.mesh = std::move(mesh);
  return piece;
}

SceneBox BoundsOf(const std::vector<Piece>& pieces) {
  if (pieces.empty()) return {{0, 0, 0}, {0, 0, 0}};
  SceneBox bounds{pieces.front().min, pieces.front().max};
  for (const Piece& piece : pieces) {
    bounds.min = MinVector(bounds.min, piece.min);
    bounds.max = MaxVector(bounds.max, piece.max);
  }
  return bounds;
}

float LargestRegion(const WalkableSpace& space) { return space.Regions().empty() ? 0.0f : space.Regions().front().area; }

// The models' meshes as level pieces: every mesh object, or every connected piece of one,
// turned upright, in metres where the model tells its unit, centred on itself.
std::vector<Piece> LoadPieces(const WalkthroughOptions& options, SplitMode split, TMaterialLibrary& library, TakenNames& taken,
                              WalkthroughReport& report) {
  std::vector<Piece> pieces;
  for (const std::string& file : options.models) {
    LoadedModel model = LoadLevelModel(file);
    report.warnings.insert(report.warnings.end(), model.warnings.begin(), model.warnings.end());
    std::vector<std::unique_ptr<TMeshObject>> meshes;
    for (auto& loaded : model.meshes) meshes.push_back(AsIndexedTriangles(std::move(loaded)));
    UpChoice choice = ChooseUp(file, options.up, meshes, report.warnings);
    if (choice.axis == UpAxis::z)
      for (auto& mesh : meshes) TurnZUpToYUp(*mesh);
    ChooseUnits(file, options.scale, meshes, choice);
    report.up.push_back(choice);
    MergeMaterials(*model.materials, library, meshes);
    for (auto& mesh : meshes) {
      ScalePositions(*mesh, choice.scale);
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
          throw EModelError(pkDamaged, file, file + ": mesh \"" + part->MeshName + "\" has positions that are not finite numbers",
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
    throw EModelError(pkNoTriangles, options.models.front(), options.models.front() + ": the models hold no triangles", "El modelo \"" + options.models.front() + "\" no tiene triángulos");
  return pieces;
}

// Far from the origin a float leaves the character's small steps no room (at two million units
// it does not move at all), and a level too large has no walking to be done in it: such a level
// is moved to the origin, and one too large refused, each with a word to the person.
constexpr double kFarOut = 1e4, kLargestLevel = 1e6;

void BringNearTheOrigin(std::vector<Piece>& pieces, const std::vector<std::string>& models, WalkthroughReport& report) {
  const SceneBox b = BoundsOf(pieces);
  const double size = std::max({static_cast<double>(b.max.x) - b.min.x, static_cast<double>(b.max.y) - b.min.y,
                                static_cast<double>(b.max.z) - b.min.z});
  if (!(size <= kLargestLevel)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", size);
    throw EModelError(pkDoubtfulShape, models.front(), models.front() + ": the level is " + text + " units across, too large to walk in (1e+06 at most)",
                      "El modelo \"" + models.front() + "\" mide " + text + " unidades: es demasiado grande para recorrerlo",
                      "is it in millimetres? --scale=0.001 makes it metres");
  }
  const double middleX = 0.5 * b.min.x + 0.5 * b.max.x, middleZ = 0.5 * b.min.z + 0.5 * b.max.z;
  const bool far = std::max(std::fabs(middleX), std::fabs(middleZ)) > kFarOut, deep = std::fabs(b.min.y) > kFarOut;
  if (!far && !deep) return;
  const TAffineVector shift{far ? static_cast<float>(-middleX) : 0.0f, deep ? -b.min.y : 0.0f, far ? static_cast<float>(-middleZ) : 0.0f};
  for (Piece& piece : pieces) {
    piece.centre = piece.centre + shift;
    piece.min = piece.min + shift;
    piece.max = piece.max + shift;
  }
  char text[160];
  std::snprintf(text, sizeof text, "the level lies far from the origin: it was moved by (%g, %g, %g), where the character can walk it",
                static_cast<double>(shift.x), static_cast<double>(shift.y), static_cast<double>(shift.z));
  report.warnings.push_back({pkDoubtfulShape, {}, text});
}

// The shape of the level as a person would be warned about it: flat, of an odd size for its
// units, or standing on its side.
void WarnAboutShape(const SceneBox& bounds, const WalkthroughReport& report, bool walkable, std::vector<MakerWarning>& warnings) {
  const float height = bounds.max.y - bounds.min.y;
  const TAffineVector size = bounds.max - bounds.min;
  const bool unitsTold = std::all_of(report.up.begin(), report.up.end(), [](const UpChoice& c) { return c.unit != "units"; });
  const bool askedScale = std::any_of(report.up.begin(), report.up.end(), [](const UpChoice& c) { return c.scaleAsked; });
  // A flat level with ground to walk on is a floor; without, a floor plan or a wall laid down.
  if (!(height > 0) || !std::isfinite(height)) {
    if (!walkable) warnings.push_back({pkDoubtfulShape, {}, "the level is flat (no height): is it a floor plan, or does it lie on its side?"});
  }
  else if ((height < kLowestLevel || height > kHighestLevel) && !unitsTold && !askedScale)
    warnings.push_back({pkDoubtfulShape, {}, "the level is " + std::to_string(height) + " units high and the character 1.83",
                        "for a building, try --scale=" + NiceScale(height), ": "});
  // A level much taller than it is wide is more likely a building on its side than a tower;
  // where the shape chose the axis, or the level has ground to walk on, it does not lie so.
  const bool shapeChose = std::any_of(report.up.begin(), report.up.end(), [](const UpChoice& c) {
    return !c.axisAsked && !c.declared;
  });
  if (height > 2 * std::min(size.x, size.z) && !shapeChose && !walkable) {
    const bool zWasUp = !report.up.empty() && report.up.front().axis == UpAxis::z;
    char text[160];
    std::snprintf(text, sizeof text, "the level is %g units high and only %g wide: it may lie on its side", static_cast<double>(height),
                  static_cast<double>(std::min(size.x, size.z)));
    warnings.push_back({pkDoubtfulShape, {}, text, std::string("try --up=") + (zWasUp ? "y" : "z")});
  }
}

// The level as the maker makes it: its pieces (the level meshes to be, each centred on itself),
// the materials they use, the names taken in the scene, and the report filled as it goes.
struct Level {
  Level(const std::string& folder, const WalkthroughOptions& options, SplitMode split) {
    report.folder = folder;
    report.split = split;
    report.walk = options.walk;
    report.character = options.character;
    for (const char* name : kReservedNames) taken.names.insert(LowerCase(name));
  }

  WalkthroughReport report;
  TMaterialLibrary library;
  TakenNames taken;
  std::vector<Piece> pieces;
};

// The first step: the models' pieces, brought near the origin when they lie far from it.
void LoadLevel(const WalkthroughOptions& options, SplitMode split, Level& level) {
  level.pieces = LoadPieces(options, split, level.library, level.taken, level.report);
  BringNearTheOrigin(level.pieces, options.models, level.report);
  level.report.scale = level.report.up.front().scale;
}

// Walking on triangles: the walkable space of the level (with a ground laid under an object),
// the start on it, and the regions the start cannot reach.
WalkableSpace StartOnTriangles(const WalkthroughOptions& options, Level& level) {
  std::vector<Piece>& pieces = level.pieces;
  WalkthroughReport& report = level.report;
  const SceneBox model = BoundsOf(pieces);
  WalkableSpace space;
  {
    const LevelProbe probe(pieces);
    space = WalkableSpace::Build(probe.Triangles());
  }
  std::optional<SceneBox> object;
  if (LargestRegion(space) < kSmallestWalkablePlace) {
    object = model;
    pieces.push_back(GroundPiece(model, level.library, level.taken));
    report.groundAdded = true;
  }
  const LevelProbe probe(pieces);
  if (object) space = WalkableSpace::Build(probe.Triangles());
  const Walker walker(probe.Triangles());
  const WalkingStart start = options.start ? GivenWalkingStart(space, walker, probe.Triangles(), *options.start)
                                           : ChosenWalkingStart(space, walker, probe.Triangles(), object);
  report.start = start.feet;
  report.direction = start.direction;
  report.startFound = !options.start;
  report.startReason = start.reason;
  report.startSpanish = start.spanish;
  if (start.touching) report.warnings.push_back({pkNoRoom, {}, "the character starts touching the level: it may not move"});
  for (const WalkableRegion& region : space.Regions()) report.walkableArea += region.area;
  report.walkableRegions = static_cast<int>(space.Regions().size());
  report.unreachable = UnreachableRegions(space, probe.Triangles(), start.region);
  return space;
}

// Walking with boxes: a free spot for the character's sphere among the level meshes' boxes, as
// the collision engine finds it.
void PlaceOnBoxes(const WalkthroughOptions& options, SplitMode split, const std::vector<Piece>& pieces, TScene& scene,
                  const SceneBox& bounds, WalkthroughReport& report) {
  const TBaseSceneObject& level = *scene.FindSceneObject("Nivel");
  const float floorY = bounds.min.y;
  const TAffineVector size = bounds.max - bounds.min;
  std::vector<SceneBox> boxes;
  for (const Piece& piece : pieces) boxes.push_back({piece.min, piece.max});
  CollisionProbe probe(scene, level);
  FreeSpotGrid grid(bounds, floorY, kBesideMargin, boxes);
  const auto isFree = [&](const TAffineVector& p) { return probe.TouchedAt(p).empty(); };

  std::string covering;
  for (const Piece& piece : pieces) {
    const SceneBox box{piece.min, piece.max};
    if (ReachesCharacter(box, floorY) && FootprintArea(box) > kCoveringShare * FootprintArea(bounds)) {
      covering += (covering.empty() ? "" : ", ") + piece.object;
      report.warnings.push_back({pkNoRoom, {},
                                 "the box of " + piece.object + " covers " +
                                     std::to_string(static_cast<int>(100 * FootprintArea(box) / FootprintArea(bounds))) +
                                     "% of the level's footprint: the character cannot walk inside it"});
    }
  }

  if (options.start) {
    report.start = {options.start->x, floorY, options.start->z};
    const std::set<std::string>& touched = probe.TouchedAt(report.start);
    std::string names;
    for (const std::string& n : touched) names += (names.empty() ? "" : ", ") + n;
    if (!names.empty()) report.warnings.push_back({pkNoRoom, {}, "the character starts touching " + names + ": it cannot move"});
    report.startReason = "as given";
    report.startSpanish = "donde se pidió";
  } else {
    const std::string noSpot = "no free spot for the character: the boxes of " + (covering.empty() ? std::string("the level meshes") : covering) + " cover the level";
    const std::string noSpotSpanish =
        "No hay sitio libre para el personaje: las cajas de " + (covering.empty() ? std::string("las mallas del nivel") : covering) + " cubren el nivel";
    std::optional<TAffineVector> spot = grid.Nearest(false, isFree);
    report.startReason = "the free spot nearest the middle";
    report.startSpanish = "el sitio libre más cercano al centro";
    if (!spot && split != SplitMode::parts && std::min(size.x, size.z) >= kRoomSize) {
      // Boxes of whole objects swallow a level large enough to walk in; would its connected
      // pieces leave room? Then splitting is what the person wants, not a start outside.
      std::vector<SceneBox> partBoxes;
      for (std::size_t i = 0; i < pieces.size(); ++i)
        for (const PartBox& part : PartBoxes(*static_cast<const TFreeForm&>(level.Children(static_cast<int>(i))).MeshObjects.ItemAt(0)))
          partBoxes.push_back({part.min + pieces[i].centre, part.max + pieces[i].centre});
      if (FreeSpotGrid(bounds, floorY, 0, partBoxes).Nearest(false, [](const TAffineVector&) { return true; }))
        throw ENoFreeSpot(noSpot, noSpotSpanish, "--split=parts makes a level mesh of each connected piece, or --start=X,Z says where to stand", true);
    }
    if (!spot) {
      spot = grid.Nearest(true, isFree);
      if (spot) report.warnings.push_back({pkNoRoom, {}, "the model fills its footprint: the character starts beside it"});
      report.startReason = "beside the model, which fills its footprint";
      report.startSpanish = "junto al modelo, que ocupa todo su sitio";
    }
    if (!spot)
      throw ENoFreeSpot(noSpot, noSpotSpanish, "try --split=parts or --start=X,Z", false);
    report.start = *spot;
    report.startFound = true;
  }
  report.direction = grid.OpenHeading(report.start);
}

// The walkthrough's scene but for where the character starts: the character, the level meshes'
// places (their files named after their objects), and the camera, which sees as far as the level
// is wide. Daylight: the sun and the sky light the level, so no lamps hang over it and none rides
// on the camera.
struct MadeScene {
  Character character;
  std::vector<LevelPiece> placed;
  CameraRig camera;

  // The scene file with the character's feet at start, facing direction.
  std::string Text(const TAffineVector& start, const TAffineVector& direction) const {
    ordered_json objects = ordered_json::array();
    objects.push_back(ActorObject(start, direction, character.fit, camera, false));
    objects.push_back(SunObject(kSunTowards, kSunColour));
    objects.push_back(LevelObject(placed));
    return SceneFileText(std::move(objects));
  }
};

MadeScene SceneOf(const WalkthroughOptions& options, Level& level) {
  // The level as the walkthrough shows it, the ground under an object included.
  const SceneBox bounds = BoundsOf(level.pieces);
  const TAffineVector size = bounds.max - bounds.min;
  // In double and bounded: a stray vertex far away must not make the numbers infinite.
  const float reach = static_cast<float>(std::clamp(std::hypot(static_cast<double>(size.x), static_cast<double>(size.z)), 20.0, 1e6));
  MadeScene scene;
  scene.character = AddCharacter(options, level.library, level.report.warnings);
  for (const Piece& piece : level.pieces) scene.placed.push_back({piece.object, MeshFileName(piece.object), piece.centre});
  scene.camera.depthOfView = std::max(scene.camera.depthOfView, 2 * reach);
  return scene;
}

// Walking with boxes: the start found in the walkthrough's own scene, with the level meshes in
// their freeforms and the behaviours the loading sequence gives, its feet then on the top of the
// floor there (a slab's top, a step), not at the level's lowest point.
void StartOnBoxes(const WalkthroughOptions& options, SplitMode split, const MadeScene& made, Level& level) {
  std::vector<Piece>& pieces = level.pieces;
  WalkthroughReport& report = level.report;
  const SceneBox bounds = BoundsOf(pieces);
  TScene scene;
  scene.LoadSceneText(made.Text({0, bounds.min.y, 0}, {1, 0, 0}), kSceneFile);
  // "Nivel" holds the freeforms in the pieces' order (a search by name for each would make this
  // quadratic).
  const TBaseSceneObject& nivel = *scene.FindSceneObject("Nivel");
  const auto freeformOf = [&](std::size_t i) -> TFreeForm& { return static_cast<TFreeForm&>(nivel.Children(static_cast<int>(i))); };
  for (std::size_t i = 0; i < pieces.size(); ++i) freeformOf(i).MeshObjects.Attach(std::move(pieces[i].mesh));
  PlaceOnBoxes(options, split, pieces, scene, bounds, report);
  for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].mesh = freeformOf(i).MeshObjects.Detach(*freeformOf(i).MeshObjects.ItemAt(0));
  if (const std::optional<float> ground = GroundUnder(pieces, report.start, bounds.min.y)) {
    if (*ground > report.start.y) report.start.y = *ground;
  } else {
    report.warnings.push_back({pkNoRoom, {}, "no floor under the start " + Place(report.start) + ": the character stands on nothing"});
  }
}

void SaveNativeMesh(TBaseMesh& model, TStream& stream) {
  TNativeMeshVectorFile file(&model);
  file.WriteModelStream(stream);
}

// The last step: every file of the walkthrough written into a folder beside the destination (or
// inside it), which Commit then moves in; the description last.
StagedWalkthrough WriteFiles(const std::string& folder, const WalkthroughOptions& options, const MadeScene& scene,
                             const std::optional<WalkableSpace>& space, Level& level) {
  WalkthroughReport& report = level.report;
  for (std::size_t i = 0; i < level.pieces.size(); ++i) {
    const Piece& piece = level.pieces[i];
    report.meshes.push_back({piece.object, scene.placed[i].modelFile, piece.mesh->CountTriangles(), piece.min, piece.max});
  }
  StagingWriter writer(folder, options.force);
  for (Piece& piece : level.pieces) {
    TFreeForm model;
    model.MeshObjects.Attach(std::move(piece.mesh));
    writer.Write(MeshFileName(piece.object), [&](TStream& stream) { SaveNativeMesh(model, stream); });
  }
  writer.Write(kMaterialsFile, [&](TStream& stream) { WriteLibraryStream(level.library, stream); });
  writer.Write(kCharacterFile, scene.character.modelFile);
  writer.Write(kAnimationsFile, AnimationListFile(QuakeAnimations()));
  if (space) writer.Write(kWalkableSpaceFile, space->Save());
  writer.Write(kSceneFile, scene.Text(report.start, report.direction));
  writer.Write(kDescriptionFile, DescriptionText(kSceneFile, kMaterialsFile, kCharacterFile, scene.placed, {options.walk == WalkMode::triangles, true, true}));
  return writer.Finish(std::move(report));
}

// The maker's steps: load the pieces, find the start, judge the level's shape, make the scene,
// write the files. Walking on triangles, the start is found on the walkable space before the
// shape is judged, since whether the level has ground of its own (not a ground laid under an
// object) spares it warnings; walking with boxes, it is found in the walkthrough's own scene.
StagedWalkthrough StageWith(const std::string& folder, const WalkthroughOptions& options, SplitMode split) {
  Level level(folder, options, split);
  LoadLevel(options, split, level);
  const SceneBox model = BoundsOf(level.pieces);
  std::optional<WalkableSpace> space;
  if (options.walk == WalkMode::triangles) space = StartOnTriangles(options, level);
  // Ground of the level's own, not a ground laid under an object, spares it the shape's warnings.
  const bool walkable = space && LargestRegion(*space) >= kSmallestWalkablePlace && !level.report.groundAdded;
  WarnAboutShape(model, level.report, walkable, level.report.warnings);
  const MadeScene scene = SceneOf(options, level);
  if (options.walk == WalkMode::boxes) StartOnBoxes(options, split, scene, level);
  return WriteFiles(folder, options, scene, space, level);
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
