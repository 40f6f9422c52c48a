#include "formats/obj/vector_file_obj.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/obj/obj_materials.h"
#include "formats/obj/obj_mesh_builder.h"
#include "formats/obj/obj_text.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"
#include "platform/materials/material_library.h"

namespace paseo {

namespace {

using obj::Corner;
using obj::Fail;
using obj::IsSpace;
using obj::Quoted;
using obj::TextPlace;
using obj::Words;

// The most positions, texture coordinates or normals a file may list (indices are kept in 32
// bits); reaching it takes a file of gigabytes.
constexpr std::size_t kMaxFileItems = std::size_t{1} << 30;

// A name from a file resolved against the folder of the file naming it. Files exported on
// another machine often name folders that do not exist here, while the file itself was
// copied beside the one that names it: that place is tried second.
std::string FindBeside(std::string_view folder, std::string_view name) {
  std::string path = obj::ResolveAgainst(folder, name);
  if (FileExists(path)) return path;
  const std::size_t at = name.find_last_of("/\\");
  if (at != std::string_view::npos) {
    std::string beside = std::string(folder) + std::string(name.substr(at + 1));
    if (FileExists(beside)) return beside;
  }
  return path;
}

// The names of an mtllib statement. Names may hold blanks, so words are joined into one name
// up to a word ending in ".mtl"; words after the last such word form one more name.
std::vector<std::string_view> LibraryNames(std::string_view rest) {
  std::vector<std::string_view> names;
  std::size_t start = std::string_view::npos;
  std::size_t k = 0;
  while (k < rest.size()) {
    while (k < rest.size() && IsSpace(rest[k])) ++k;
    if (k == rest.size()) break;
    const std::size_t word = k;
    while (k < rest.size() && !IsSpace(rest[k])) ++k;
    if (start == std::string_view::npos) start = word;
    const std::string_view text = rest.substr(word, k - word);
    if (text.size() >= 4 && SameText(text.substr(text.size() - 4), ".mtl")) {
      names.push_back(rest.substr(start, k - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) {
    std::size_t last = rest.size();
    while (IsSpace(rest[last - 1])) --last;
    names.push_back(rest.substr(start, last - start));
  }
  return names;
}

// One load: the statements of the file in order, the object being collected, and the
// material libraries read so far.
class Loader {
public:
  explicit Loader(TOBJVectorFile& reader)
      : owner_(reader.Owner()), file_name_(reader.SourceName()), folder_(obj::FolderOf(file_name_)),
        library_(owner_.MaterialLibrary()), invert_(reader.NormalsOrientation() == mnoInvert), builder_(vertices_) {}

  void Run(TStream& stream) {
    obj::LineReader lines(stream);
    std::string_view statement;
    while (lines.Next(statement)) {
      place_.line = lines.LineNumber();
      Statement(statement);
    }
    builder_.Finish(owner_.MeshObjects, object_name_, invert_);
  }

private:
  struct LibraryRecord {
    obj::MTLMaterial material;
    std::string folder;  // of the library that defines it: pictures are found there
  };

  void Statement(std::string_view statement) {
    const char* p = statement.data();
    const char* end = p + statement.size();
    while (p != end && IsSpace(*p)) ++p;
    if (p == end || *p == '#') return;
    const char* keyword = p;
    while (p != end && !IsSpace(*p)) ++p;
    const std::string_view word(keyword, static_cast<std::size_t>(p - keyword));
    Words words(std::string_view(p, static_cast<std::size_t>(end - p)), place_);
    if (word.size() == 1) {
      switch (word[0]) {
        case 'v': return Position(p, end, words);
        case 'f': return Face(p, end);
        case 'o':
        case 'g': return StartObject(words.Rest());
        case 's': return Smoothing(words);
        case 'p':
        case 'l': return PassOver();
        default: return;
      }
    }
    if (word == "vt") return TexCoord(p, end, words);
    if (word == "vn") return Normal(p, end, words);
    if (word == "usemtl") return UseMaterial(words.Rest());
    if (word == "mtllib") return MaterialLibraries(words.Rest());
    // Anything else (free-form curves and surfaces, vp, display attributes) is not drawn.
  }

  void CheckRoom(std::size_t count, const char* what) {
    if (count >= kMaxFileItems) Fail(place_, std::string("too many ") + what);
  }

  // The numbers of a v or vn statement, quickly; false when anything is unusual, and the
  // statement is then read again word by word, which finds the fault and names it.
  static bool ThreeFloats(const char* p, const char* end, TAffineVector& v) {
    for (float* c : {&v.x, &v.y, &v.z}) {
      while (p != end && IsSpace(*p)) ++p;
      p = obj::ParseFloat(p, end, *c);
      if (p == nullptr || (p != end && !IsSpace(*p))) return false;
    }
    return true;
  }

  void Position(const char* p, const char* end, Words& words) {
    CheckRoom(vertices_.positions.size(), "positions");
    TAffineVector v;
    if (!ThreeFloats(p, end, v)) {
      v.x = words.Float("an x coordinate");
      v.y = words.Float("a y coordinate");
      v.z = words.Float("a z coordinate");
    }
    // A weight or a vertex colour may follow; neither is drawn.
    vertices_.positions.push_back(v);
  }

  void TexCoord(const char* p, const char* end, Words& words) {
    CheckRoom(vertices_.texCoords.size(), "texture coordinates");
    TTexPoint t;
    while (p != end && IsSpace(*p)) ++p;
    p = obj::ParseFloat(p, end, t.s);
    if (p == nullptr || (p != end && !IsSpace(*p))) {
      t.s = words.Float("a texture coordinate");
    } else {
      while (p != end && IsSpace(*p)) ++p;
      // A missing or unreadable v is 0, like a third coordinate (depth), which is not drawn.
      const char* after = obj::ParseFloat(p, end, t.t);
      if (after == nullptr || (after != end && !IsSpace(*after))) t.t = 0;
    }
    vertices_.texCoords.push_back(t);
  }

  void Normal(const char* p, const char* end, Words& words) {
    CheckRoom(vertices_.normals.size(), "normals");
    TAffineVector n;
    if (!ThreeFloats(p, end, n)) {
      n.x = words.Float("a normal's x");
      n.y = words.Float("a normal's y");
      n.z = words.Float("a normal's z");
    }
    vertices_.normals.push_back(n);
  }

  // A corner's index, p at its first character: 1-based, or negative counting back from the
  // last item defined so far. Only items already defined can be named.
  std::int32_t Index(const char*& p, const char* end, std::size_t defined, const char* what) {
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Up to seven digits eight bytes at a time (the statement's slack makes the last corner
    // no different); the slow reading below takes everything else. value - 1 wraps for 0, so
    // one comparison keeps 0 out too.
    const obj::DigitRun run = obj::EightDigits(p, end);
    const std::uint64_t value = run.value;
    if (run.count > 0 && run.count < 8 && value - 1 < defined) {
      p += run.count;
      return static_cast<std::int32_t>(negative ? defined - value : value - 1);
    }
    p = start;
    return SlowIndex(p, end, defined, what);
  }

  // Index for what the quick reading leaves: leading zeros, and every fault with its message.
  [[gnu::noinline]] std::int32_t SlowIndex(const char*& p, const char* end, std::size_t defined, const char* what) {
    const char* start = p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* first = p;
    while (p != end && *p == '0') ++p;
    std::uint64_t value = 0;
    int digits = 0;
    for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++digits)
      if (digits < 19) value = value * 10 + static_cast<unsigned>(*p - '0');
    if (p == first || p == end || IsSpace(*p) || *p == '/') {
      if (p != first && digits <= 18 && value - 1 < defined)
        return static_cast<std::int32_t>(negative ? defined - value : value - 1);
    }
    const char* e = start;
    while (e != end && !IsSpace(*e)) ++e;
    const std::string token = Quoted(std::string_view(start, static_cast<std::size_t>(e - start)));
    if (p == first) Fail(place_, std::string("expected a ") + what + " index, found " + token);
    // A character after the digits is the corner's fault, which the caller names.
    if (p != end && !IsSpace(*p) && *p != '/') return 0;
    if (value == 0) Fail(place_, std::string(what) + " index 0 in " + token + " (indices count from 1)");
    Fail(place_, std::string(what) + " index in " + token + " is out of range: " + std::to_string(defined) + " " +
                     what + (defined == 1 ? "" : "s") + " defined so far");
  }

  void Face(const char* p, const char* end) {
    polygon_.clear();
    for (;;) {
      while (p != end && IsSpace(*p)) ++p;
      if (p == end || *p == '#') break;
      const char* start = p;
      Corner c;
      c.v = Index(p, end, vertices_.positions.size(), "position");
      if (p != end && *p == '/') {
        ++p;
        if (p != end && *p != '/' && !IsSpace(*p))
          c.vt = Index(p, end, vertices_.texCoords.size(), "texture coordinate");
        if (p != end && *p == '/') {
          ++p;
          if (p != end && !IsSpace(*p)) c.vn = Index(p, end, vertices_.normals.size(), "normal");
        }
      }
      if (p != end && !IsSpace(*p)) {
        while (p != end && !IsSpace(*p)) ++p;
        Fail(place_, "a face corner is v, v/vt, v//vn or v/vt/vn, not " +
                         Quoted(std::string_view(start, static_cast<std::size_t>(p - start))));
      }
      polygon_.push_back(c);
    }
    if (polygon_.size() < 3)
      Fail(place_, "a face needs at least 3 corners, this one has " + std::to_string(polygon_.size()));
    if (!builder_.Fits(polygon_.size())) Fail(place_, "too many faces in one object");
    if (builder_.AddFace(polygon_, smoothing_) == obj::trApproximate && !warned_approximate_) {
      warned_approximate_ = true;
      Warn(Here() + "a face of " + std::to_string(polygon_.size()) +
           " corners was too costly to split exactly; part of it was split as a fan");
    }
  }

  void StartObject(std::string_view name) {
    // An o or g before any face only names the object: no empty mesh objects.
    if (!builder_.Empty()) builder_.Finish(owner_.MeshObjects, object_name_, invert_);
    object_name_ = obj::NameFromFile(name);
  }

  void Smoothing(Words& words) {
    const char* start = words.Position();
    if (SameText(words.Word(), "off")) {
      smoothing_ = 0;
      return;
    }
    words.SetPosition(start);
    smoothing_ = words.Unsigned("a smoothing group number or off");
  }

  void PassOver() {
    if (warned_lines_) return;
    warned_lines_ = true;
    Warn(Here() + "points and lines are not drawn; they were passed over");
  }

  void UseMaterial(std::string_view name) {
    const std::string key = obj::NameFromFile(name);
    builder_.UseMaterial(key);
    if (library_ != nullptr && !key.empty()) EnsureMaterial(key);
  }

  // The library material of a name, created when the library has none: from the material
  // libraries' record, or with default colours and a warning when they have no such record.
  // A material the library already has is used as it is.
  void EnsureMaterial(const std::string& key) {
    if (library_->MaterialByName(key) != nullptr) return;
    TLibMaterial& material = library_->Materials().Add();
    material.SetName(key);
    const auto found = records_.find(key);
    if (found == records_.end()) {
      Warn(Here() + "material \"" + key + "\" is defined in no material library; it is drawn in default colours");
      return;
    }
    const LibraryRecord& record = found->second;
    obj::ApplyMaterial(record.material, material.Material());
    if (!record.material.diffuseMap.empty()) LoadPicture(material, record);
  }

  void LoadPicture(TLibMaterial& material, const LibraryRecord& record) {
    const std::string path = FindBeside(record.folder, record.material.diffuseMap);
    if (failed_pictures_.contains(path)) return;
    TTexture& texture = material.Material().Texture();
    try {
      texture.Image().LoadFromFile(path);
    } catch (const ETexture& error) {
      // The material keeps its colours and shows no picture.
      failed_pictures_.insert(path);
      Warn("material \"" + material.Name() + "\": " + error.what());
      return;
    }
    texture.SetDisabled(false);
    texture.SetTextureMode(tmModulate);
  }

  void MaterialLibraries(std::string_view rest) {
    // Without a library to fill, the materials would go nowhere.
    if (library_ == nullptr) return;
    for (const std::string_view name : LibraryNames(rest)) ReadLibrary(name);
  }

  void ReadLibrary(std::string_view name) {
    const std::string path = FindBeside(folder_, name);
    if (!libraries_read_.insert(path).second) return;
    std::string text;
    try {
      text = ReadWholeFile(path);
    } catch (const EFOpenError& error) {
      Warn(Here() + "material library \"" + std::string(name) + "\" could not be read: " + error.what());
      return;
    } catch (const EReadError& error) {
      Warn(Here() + "material library \"" + std::string(name) + "\" could not be read: " + error.what());
      return;
    }
    const std::string folder(obj::FolderOf(path));
    // A name defined twice keeps its first definition, in one library as across libraries.
    for (obj::MTLMaterial& m : obj::ParseMaterialLibrary(text, path)) {
      std::string key = m.name;
      records_.try_emplace(std::move(key), LibraryRecord{std::move(m), folder});
    }
  }

  std::string Here() const { return file_name_ + ":" + std::to_string(place_.line) + ": "; }
  void Warn(std::string message) { owner_.AddLoadWarning(std::move(message)); }

  TBaseMesh& owner_;
  const std::string& file_name_;
  std::string folder_;
  TMaterialLibrary* library_;
  bool invert_;
  TextPlace place_{&file_name_, 0};

  obj::FileVertices vertices_;
  obj::MeshBuilder builder_;
  std::vector<Corner> polygon_;
  std::string object_name_;
  // Faces before any s statement are smoothed together: files that give neither normals nor
  // smoothing groups are mostly scanned or simplified surfaces, which are meant to look
  // smooth; "s off" or "s 0" asks for flat faces.
  std::uint32_t smoothing_ = 1;

  std::unordered_map<std::string, LibraryRecord> records_;
  std::unordered_set<std::string> libraries_read_;
  std::unordered_set<std::string> failed_pictures_;
  bool warned_lines_ = false;
  bool warned_approximate_ = false;
};

}  // namespace

void TOBJVectorFile::ReadModelStream(TStream& stream) {
  Loader loader(*this);
  loader.Run(stream);
}

void RegisterOBJModule() { RegisterModelFormat("obj", "Wavefront OBJ files", TOBJVectorFile::Class()); }

}  // namespace paseo
