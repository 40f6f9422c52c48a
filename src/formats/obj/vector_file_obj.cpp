#include "formats/obj/vector_file_obj.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/obj/obj_materials.h"
#include "formats/obj/obj_mesh_builder.h"
#include "formats/obj/obj_pieces.h"
#include "formats/obj/obj_corners.h"
#include "formats/obj/obj_lines.h"
#include "formats/obj/obj_numbers.h"
#include "models/base_mesh.h"
#include "models/mesh_object_list.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/file_open.h"
#include "platform/core/streams.h"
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
    if (RunInPieces(stream)) return;
    obj::LineReader lines(stream);
    std::string_view statement;
    while (lines.Next(statement)) {
      place_.line = lines.LineNumber();
      Statement(statement);
    }
    builder_.Finish(owner_.MeshObjects, object_name_, invert_);
  }

private:
  // A statement of a piece that touches the material library, kept to be carried out once
  // the whole file is read, in order.
  struct LibraryStatement {
    obj::PieceEvent::Kind kind;
    std::int64_t line;
    std::string text;
  };

  // Reads a large plain file in pieces side by side (see obj_pieces.h) and answers true; or
  // answers false, having changed nothing, for a small file, a stream that is no plain file,
  // or anything the pieces leave to the statement-by-statement reading.
  bool RunInPieces(TStream& stream) {
    auto* file = dynamic_cast<TFileStream*>(&stream);
    if (file == nullptr) return false;
    const int fd = file->Descriptor();
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const obj::PieceSettings& settings = obj::PieceReading();
    const std::int64_t begin = stream.Position(), end = stream.Size();
    if (begin < 0 || end - begin < settings.from) return false;
    const unsigned threads = settings.threads > 0 ? settings.threads : std::min(std::thread::hardware_concurrency(), 8u);
    if (threads < 2) return false;
    std::vector<std::int64_t> starts = obj::PieceStarts(fd, begin, end, settings.size);
    if (starts.size() < 3) return false;

    // Two slots a thread: one being read, one read ahead.
    obj::PieceQueue queue(fd, std::move(starts), 2 * std::size_t{threads});
    bool done = false;
    {
      // The readers stop and end, however the taking ends, before what they read into goes.
      struct Readers {
        obj::PieceQueue& queue;
        std::vector<std::thread> threads;
        ~Readers() {
          queue.Stop();
          for (std::thread& thread : threads) thread.join();
        }
      } readers{queue, {}};
      for (unsigned t = 1; t < threads; ++t) {
        try {
          readers.threads.emplace_back([&queue] { queue.Work(); });
        } catch (const std::system_error&) {
          break;  // fewer readers: this thread reads what they do not
        }
      }
      done = TakePieces(queue);
    }
    if (const std::exception_ptr error = queue.Error()) std::rethrow_exception(error);
    if (!done) vertices_ = obj::FileVertices{};
    return done;
  }

  // Takes the pieces in order and builds the mesh objects as the statement reading does: an o
  // or g ends the object that has faces; usemtl and s hold until changed, across objects.
  // What touches the material library or the mesh waits for the end, so that a piece of no
  // use leaves everything as it was (false).
  bool TakePieces(obj::PieceQueue& queue) {
    obj::MeshBuilder builder(vertices_);
    std::vector<std::unique_ptr<TMeshObject>> objects;
    std::vector<LibraryStatement> statements;
    std::string name;
    std::uint32_t smoothing = 1;
    obj::ItemCounts total;
    std::int64_t firstLine = 1;
    for (std::size_t k = 0; k < queue.Count(); ++k) {
      obj::Piece* piece = queue.Take(k);
      if (piece == nullptr || !piece->usable || !obj::IndicesDefined(*piece, total)) return false;
      const obj::ItemCounts base = total;
      const obj::ItemCounts own = piece->Counts();
      total = {total.positions + own.positions, total.texCoords + own.texCoords, total.normals + own.normals};
      if (total.positions >= kMaxFileItems || total.texCoords >= kMaxFileItems || total.normals >= kMaxFileItems)
        return false;
      vertices_.positions.append(piece->vertices.positions);
      vertices_.normals.append(piece->vertices.normals);
      vertices_.texCoords.append(piece->vertices.texCoords);

      std::size_t face = 0;
      std::size_t mark = 0;
      obj::ItemCounts defined = base;
      // The faces before the statement at upTo; false for one the statement reading must
      // take (too large an object, or a polygon split only approximately, whose warning
      // names its line).
      const auto faces = [&](std::size_t upTo) {
        for (; face < upTo; ++face) {
          const std::uint32_t first = piece->faceStarts[face], last = piece->faceStarts[face + 1];
          if (!piece->fromTheEnd && piece->corners.contiguous(first, last)) {
            // The corners as they lie in the piece, not copied.
            const std::span<const Corner> corners(&piece->corners[first], last - first);
            if (!builder.Fits(corners.size()) || builder.AddFace(corners, smoothing) == trApproximate) return false;
            continue;
          }
          polygon_.clear();
          for (std::uint32_t c = first; c < last; ++c) polygon_.push_back(piece->corners[c]);
          if (piece->fromTheEnd) {
            for (; mark < piece->marks.size() && piece->marks[mark].face <= face; ++mark) {
              const obj::ItemCounts& counts = piece->marks[mark].counts;
              defined = {base.positions + counts.positions, base.texCoords + counts.texCoords,
                         base.normals + counts.normals};
            }
            for (Corner& c : polygon_) obj::ResolveFromTheEnd(c, defined);
          }
          if (!builder.Fits(polygon_.size()) || builder.AddFace(polygon_, smoothing) == trApproximate) return false;
        }
        return true;
      };
      for (obj::PieceEvent& event : piece->events) {
        if (!faces(event.face)) return false;
        switch (event.kind) {
          case obj::PieceEvent::kObject:
            if (!builder.Empty()) objects.push_back(builder.Build(name, invert_));
            name = obj::NameFromFile(event.text);
            break;
          case obj::PieceEvent::kMaterial: builder.UseMaterial(obj::NameFromFile(event.text)); break;
          case obj::PieceEvent::kSmoothing: smoothing = event.smoothing; break;
          default: break;
        }
        if (event.kind == obj::PieceEvent::kMaterial || event.kind == obj::PieceEvent::kLibraries ||
            event.kind == obj::PieceEvent::kPassOver)
          statements.push_back({event.kind, firstLine + event.line - 1, std::move(event.text)});
      }
      if (!faces(piece->FaceCount())) return false;
      firstLine += piece->lines;
      queue.GiveBack(piece);
    }
    if (!builder.Empty()) objects.push_back(builder.Build(name, invert_));

    // Nothing can fail from here.
    for (const LibraryStatement& statement : statements) {
      place_.line = statement.line;
      switch (statement.kind) {
        case obj::PieceEvent::kMaterial: {
          const std::string key = obj::NameFromFile(statement.text);
          if (library_ != nullptr && !key.empty()) EnsureMaterial(key);
          break;
        }
        case obj::PieceEvent::kLibraries: MaterialLibraries(statement.text); break;
        default: PassOver(); break;
      }
    }
    for (std::unique_ptr<TMeshObject>& mo : objects) owner_.MeshObjects.Attach(std::move(mo));
    obj::CountFileReadInPieces();
    return true;
  }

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

  // The numbers of v, vt and vn statements are read quickly; when anything is unusual the
  // statement is read again word by word, which finds the fault and names it.
  void Position(const char* p, const char* end, Words& words) {
    CheckRoom(vertices_.positions.size(), "positions");
    TAffineVector v;
    if (!obj::ReadThreeFloats(p, end, v)) {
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
    // Unreadable as a number only when it is none: this names the fault.
    if (!obj::ReadTexPoint(p, end, t)) t.s = words.Float("a texture coordinate");
    vertices_.texCoords.push_back(t);
  }

  void Normal(const char* p, const char* end, Words& words) {
    CheckRoom(vertices_.normals.size(), "normals");
    TAffineVector n;
    if (!obj::ReadThreeFloats(p, end, n)) {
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

  // Whether every corner read the quick way names items defined so far; if not, the reading
  // corner by corner names the fault.
  bool Defined(const Corner* corners, int count) const {
    const auto positions = static_cast<std::int64_t>(vertices_.positions.size());
    const auto texCoords = static_cast<std::int64_t>(vertices_.texCoords.size());
    const auto normals = static_cast<std::int64_t>(vertices_.normals.size());
    for (int k = 0; k < count; ++k)
      if (corners[k].v >= positions || corners[k].vt >= texCoords || corners[k].vn >= normals) return false;
    return true;
  }

  void Face(const char* p, const char* end) {
    constexpr int kQuickCorners = 16;
    Corner quick[kQuickCorners];
    const int count = obj::QuickCorners(p, end, quick, kQuickCorners);
    if (count > 0 && Defined(quick, count))
      polygon_.assign(quick, quick + count);
    else
      ReadCorners(p, end);
    if (!builder_.Fits(polygon_.size())) Fail(place_, "too many faces in one object");
    if (builder_.AddFace(polygon_, smoothing_) == trApproximate && !warned_approximate_) {
      warned_approximate_ = true;
      Warn(Here() + "a face of " + std::to_string(polygon_.size()) +
           " corners was too costly to split exactly; part of it was split as a fan");
    }
  }

  // A face's corners one by one, into polygon_; raises EOBJError at the first fault.
  void ReadCorners(const char* p, const char* end) {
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
  }

  void StartObject(std::string_view name) {
    // An o or g before any face only names the object: no empty mesh objects.
    if (!builder_.Empty()) builder_.Finish(owner_.MeshObjects, object_name_, invert_);
    object_name_ = obj::NameFromFile(name);
  }

  void Smoothing(Words& words) { smoothing_ = obj::SmoothingGroup(words); }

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
      // The material keeps its colours and shows no picture, told in the material's words as
      // this reader's last word on it (not left to the caller to judge, as pkPictureNotLoaded is).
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
