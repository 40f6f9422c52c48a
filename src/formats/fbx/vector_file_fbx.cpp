#include "formats/fbx/vector_file_fbx.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "formats/fbx/fbx_geometry.h"
#include "formats/fbx/fbx_scene.h"
#include "models/base_mesh.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "platform/core/file_open.h"
#include "platform/core/parallel_for.h"
#include "platform/core/stream_bytes.h"
#include "platform/materials/material_library.h"

namespace paseo {

namespace {

// A file's vertices and corners, instances included, may not exceed this many, nor this
// multiple of its bytes plus a floor: a small file could otherwise show one large mesh under
// thousands of models and exhaust the memory.
constexpr std::uint64_t kMaxOutputItems = std::uint64_t{1} << 27;
constexpr std::uint64_t kItemsPerInputByte = 16;
constexpr std::uint64_t kItemsFloor = std::uint64_t{1} << 22;

std::vector<std::uint8_t> DecodeBase64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;  // padding, line breaks
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(bits >> 10));
    out.push_back(static_cast<std::uint8_t>(bits >> 2));
  } else if (count == 2) {
    out.push_back(static_cast<std::uint8_t>(bits >> 4));
  }
  return out;
}

bool IsAbsolute(std::string_view name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() >= 2 && name[1] == ':');
}

std::string_view BaseName(std::string_view name) {
  const std::size_t at = name.find_last_of("/\\");
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

float Channel(double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); }

// Files this large or larger with several geometries read them on the reader threads
// (inflating their arrays is most of the work); a small file is not worth a thread.
constexpr std::uint64_t kParallelBytes = 1u << 20;

class Loader {
public:
  Loader(TFBXVectorFile& file, const FbxDocument& doc) : file_(file), doc_(doc), scene_(BuildFbxScene(doc)) {
    folder_ = std::filesystem::path(file.SourceName()).parent_path().string();
    if (!folder_.empty()) folder_ += '/';
  }

  void Run() {
    for (const std::string& warning : scene_.warnings) Warn(warning);
    material_keys_.assign(scene_.objects.size(), std::string());
    material_done_.assign(scene_.objects.size(), 0);
    picture_state_.assign(scene_.objects.size(), 0);
    pictures_.resize(scene_.objects.size());
    budget_ = std::min(kMaxOutputItems, doc_.inputBytes * kItemsPerInputByte + kItemsFloor);

    // The models in the scene's order, depth first; each geometry is read once, and kept
    // only while a model still to come shows it.
    std::vector<int> order;
    std::vector<int> pending(scene_.roots.rbegin(), scene_.roots.rend());
    while (!pending.empty()) {
      const int m = pending.back();
      pending.pop_back();
      order.push_back(m);
      const std::vector<int>& children = scene_.models[static_cast<std::size_t>(m)].children;
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    // Each geometry is read once and its meshes built, one geometry to a job; on a large file
    // the jobs run on several threads. Then, in the scene's order, each model's mesh is attached
    // with the warnings and the first error its geometry gave, as if read one after another.
    struct Use {
      std::string name;
      std::vector<std::string> keys;
      FbxMatrix placement;
      std::unique_ptr<TMeshObject> mesh;
    };
    struct Job {
      int node = -1;
      std::vector<Use> uses;
      std::vector<std::string> warnings;
      std::exception_ptr error;
    };
    struct Shown {
      int job = -1;  // -1: a geometry that is no mesh
      std::size_t use = 0;
      std::string warning;
    };
    std::vector<Job> jobs;
    std::vector<Shown> shown;
    std::unordered_map<int, int> jobOf;
    const FbxMatrix system = FbxMultiply(scene_.system.axes, Uniform(scene_.system.metres));
    for (const int m : order) {
      const FbxModel& model = scene_.models[static_cast<std::size_t>(m)];
      if (model.geometry < 0) continue;
      const FbxObject& geometry = scene_.objects[static_cast<std::size_t>(model.geometry)];
      if (geometry.kind == "Geometry" && geometry.subclass != "Mesh") {
        shown.push_back({-1, 0, doc_.fileName + ": only meshes are shown (not " + std::string(geometry.subclass) + ")"});
        continue;
      }
      auto [found, added] = jobOf.emplace(model.geometry, static_cast<int>(jobs.size()));
      if (added) {
        jobs.emplace_back();
        jobs.back().node = geometry.node;
      }
      Job& job = jobs[static_cast<std::size_t>(found->second)];
      Use use;
      use.name = MeshName(model);
      for (const int material : model.materials) use.keys.push_back(MaterialKeyFor(material, model));
      use.placement = FbxMultiply(system, FbxMultiply(model.world, model.geometric));
      shown.push_back({found->second, job.uses.size(), {}});
      job.uses.push_back(std::move(use));
    }
    std::atomic<std::uint64_t> budget{budget_};
    const bool invert = file_.NormalsOrientation() == mnoInvert;
    const auto work = [&](Job& job, FbxArrays& arrays, FbxMeshScratch& scratch) {
      try {
        const FbxWarn warn = [&](const std::string& what) { job.warnings.push_back(doc_.fileName + ": " + what); };
        const FbxGeometry data = ReadFbxGeometry(doc_, arrays, job.node, job.uses.front().name, warn);
        // What every model showing it makes comes off one budget, so no instancing of a geometry
        // makes more than the file can back.
        const std::uint64_t each = data.OutputItems();
        const std::uint64_t items = each > 0 && job.uses.size() > UINT64_MAX / each ? UINT64_MAX : each * job.uses.size();
        std::uint64_t left = budget.load();
        do {
          if (items > left) doc_.Fail("the scene shows more vertices than the file can hold");
        } while (!budget.compare_exchange_weak(left, left - items));
        if (data.corners.empty()) return;
        for (Use& use : job.uses) {
          use.mesh = std::make_unique<TMeshObject>();
          use.mesh->MeshName = use.name;
          BuildFbxMesh(data, use.placement, invert, use.keys, *use.mesh, scratch, warn);
        }
      } catch (...) {
        job.error = std::current_exception();
        for (Use& use : job.uses) use.mesh.reset();
      }
    };
    // Threads only where there is work for them: several geometries in a file of some size.
    const unsigned threads = jobs.size() < 2 || doc_.inputBytes < kParallelBytes ? 1u : ReaderThreads();
    ParallelFor(jobs.size(), threads, [&](std::size_t j) {
      FbxArrays arrays(doc_);
      FbxMeshScratch scratch;
      work(jobs[j], arrays, scratch);
    });
    for (const Shown& s : shown) {
      if (s.job < 0) {
        Warn(s.warning);
        continue;
      }
      Job& job = jobs[static_cast<std::size_t>(s.job)];
      if (s.use == 0) {
        for (const std::string& warning : job.warnings) Warn(warning);
        if (job.error) std::rethrow_exception(job.error);
      }
      if (std::unique_ptr<TMeshObject>& mesh = job.uses[s.use].mesh) file_.Owner().MeshObjects.Attach(std::move(mesh));
    }
    budget_ = budget.load();
  }

private:
  static FbxMatrix Uniform(double s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }

  void Warn(const std::string& message, TProblemKind kind = pkOther, const std::string& file = {}) {
    // One warning of a kind per file: a thousand meshes need not say it a thousand times.
    if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
    warned_.push_back(message);
    file_.Owner().AddLoadWarning(message, kind, file);
  }

  std::string MeshName(const FbxModel& model) const {
    const std::string_view name = scene_.objects[static_cast<std::size_t>(model.object)].name;
    // Names are UTF-8; Paseo's are Windows-1252, as every other file gives them.
    return name.empty() ? "Model" + std::to_string(model.object) : Utf8ToCp1252(name);
  }

  std::string MaterialKeyFor(int object, const FbxModel& model) {
    TMaterialLibrary* library = file_.Owner().MaterialLibrary();
    const auto i = static_cast<std::size_t>(object);
    if (material_done_[i]) return material_keys_[i];
    material_done_[i] = 1;
    const std::string_view source = scene_.objects[i].name;
    std::string name = source.empty() ? "material" + std::to_string(object) : Utf8ToCp1252(source);
    // Names need not be unique; a later material of a name an earlier one took gets its index
    // added, so that each keeps its own look.
    for (std::size_t k = 0; k < material_keys_.size(); ++k)
      if (k != i && material_done_[k] && material_keys_[k] == name) name.append(1, '_').append(std::to_string(object));
    material_keys_[i] = name;
    if (library == nullptr || library->MaterialByName(name) != nullptr) return name;

    const FbxProperties p = scene_.PropertiesOf(doc_, object);
    const auto colour = [&](std::string_view colourName, std::string_view altName, std::string_view factorName, FbxVector3 fallback) {
      FbxVector3 c = p.Has(colourName) ? p.Vector(colourName, fallback) : p.Vector(altName, fallback);
      const double f = p.Number(factorName, 1);
      return FbxVector3{c.x * f, c.y * f, c.z * f};
    };
    FbxVector3 diffuse = colour("DiffuseColor", "Diffuse", "DiffuseFactor", {0.8, 0.8, 0.8});
    // Physically based materials of 3ds Max and Maya keep their base colour and roughness in
    // properties of their own; what the mesh model can hold of them is taken.
    for (const char* base : {"3dsMax|main|basecolor", "3dsMax|Parameters|base_color", "Maya|baseColor", "Maya|base_color"})
      if (p.HasOwn(base)) {
        diffuse = p.Vector(base, diffuse);
        break;
      }
    double roughness = -1;
    for (const char* rough : {"3dsMax|main|roughness", "3dsMax|Parameters|roughness", "Maya|roughness", "Maya|specularRoughness"})
      if (p.HasOwn(rough)) {
        roughness = std::clamp(p.Number(rough, 0.5), 0.0, 1.0);
        break;
      }
    FbxVector3 ambient = colour("AmbientColor", "Ambient", "AmbientFactor", {0, 0, 0});
    // Exporters often write a black ambient, which would leave faces turned from the lights
    // black: the diffuse colour serves instead, as the other readers do.
    if (ambient.x <= 0 && ambient.y <= 0 && ambient.z <= 0) ambient = diffuse;
    FbxVector3 specular = colour("SpecularColor", "Specular", "SpecularFactor", {0, 0, 0});
    const FbxVector3 emissive = colour("EmissiveColor", "Emissive", "EmissiveFactor", {0, 0, 0});
    double opacity = 1;
    if (p.Has("Opacity")) {
      opacity = p.Number("Opacity", 1);
    } else if (p.Has("TransparencyFactor")) {
      // Without a colour the factor alone tells; a black transparent colour means opaque.
      const FbxVector3 t = p.Vector("TransparentColor", {1, 1, 1});
      opacity = 1 - p.Number("TransparencyFactor", 0) * (t.x + t.y + t.z) / 3;
    }
    const float alpha = Channel(opacity);
    double shininess = p.Has("ShininessExponent") ? p.Number("ShininessExponent", 20) : p.Number("Shininess", 20);
    if (roughness >= 0) {
      // As the glTF reader has it: a rough surface shows no highlight, a smooth one a small,
      // sharp one.
      const double smooth = 1 - roughness;
      specular = {0.5 * smooth, 0.5 * smooth, 0.5 * smooth};
      shininess = smooth * smooth * kMaxShininess;
    }

    TLibMaterial& material = library->Materials().Add();
    material.SetName(name);
    TMaterial& look = material.Material();
    TFaceProperties& front = look.FrontProperties();
    front.SetDiffuse({Channel(diffuse.x), Channel(diffuse.y), Channel(diffuse.z), alpha});
    front.SetAmbient({Channel(ambient.x), Channel(ambient.y), Channel(ambient.z), 1});
    front.SetSpecular({Channel(specular.x), Channel(specular.y), Channel(specular.z), 1});
    front.SetEmission({Channel(emissive.x), Channel(emissive.y), Channel(emissive.z), 1});
    front.SetShininess(static_cast<std::int32_t>(std::lround(std::clamp(std::isfinite(shininess) ? shininess : 0.0, 0.0, double{kMaxShininess}))));
    // The renderer draws both sides of every face.
    look.BackProperties().Assign(front);
    if (alpha < 1) look.SetBlendingMode(bmTransparency);

    int texture = scene_.textureOf[i];
    if (texture < 0 && !model.textures.empty()) texture = model.textures.front();
    if (texture >= 0) {
      if (const TPicture* picture = PictureOf(texture)) {
        TTexture& t = look.Texture();
        t.Image().SetPicture(*picture);
        t.SetDisabled(false);
        t.SetTextureMode(tmModulate);
      }
    }
    return name;
  }

  std::string_view ChildText(int object, std::string_view child) const {
    if (object < 0) return {};
    const int node = doc_.Child(scene_.objects[static_cast<std::size_t>(object)].node, child);
    if (node < 0) return {};
    const FbxProperty* p = doc_.Property(node, 0);
    return p != nullptr && doc_.IsText(*p) ? doc_.Text(*p) : std::string_view();
  }

  // The picture bytes a video holds: raw bytes in binary files, base64 text (in one or more
  // strings) in text files; empty when it holds none.
  std::string VideoContent(int video) const {
    std::string bytes;
    if (video < 0) return bytes;
    const int content = doc_.Child(scene_.objects[static_cast<std::size_t>(video)].node, "Content");
    if (content < 0) return bytes;
    for (std::uint32_t k = 0; k < doc_.PropertyCount(content); ++k) {
      const FbxProperty& value = *doc_.Property(content, k);
      if (value.type == 'R') {
        bytes.append(reinterpret_cast<const char*>(value.data), value.count);
      } else if (value.type == 'S') {
        const std::vector<std::uint8_t> decoded = DecodeBase64(doc_.Text(value));
        bytes.append(decoded.begin(), decoded.end());
      }
    }
    return bytes;
  }

  // Some exporters embed a picture in a video of its own that no texture uses, and leave the
  // texture's video empty: the first video of the same file (its name's last part, letter case
  // aside) that holds the picture serves.
  std::string ContentNamed(std::string_view name) const {
    const std::string_view wanted = BaseName(name);
    if (wanted.empty()) return {};
    for (std::size_t o = 0; o < scene_.objects.size(); ++o) {
      if (scene_.objects[o].kind != "Video") continue;
      bool same = false;
      for (const char* child : {"RelativeFilename", "Filename", "FileName"})
        same = same || SameText(BaseName(ChildText(static_cast<int>(o), child)), wanted);
      if (!same) continue;
      std::string bytes = VideoContent(static_cast<int>(o));
      if (!bytes.empty()) return bytes;
    }
    return {};
  }

  // A texture's picture: embedded in its video, else the relative name beside the model, else
  // the file name's last part beside the model. Absolute names are never opened: they name the
  // machine the file was made on.
  const TPicture* PictureOf(int texture) {
    const auto t = static_cast<std::size_t>(texture);
    if (picture_state_[t] != 0) return picture_state_[t] == 1 ? &pictures_[t] : nullptr;
    picture_state_[t] = 2;
    std::string label(ChildText(texture, "RelativeFilename"));
    std::string fileName(ChildText(texture, "FileName"));
    const int video = scene_.videoOf[t];
    if (label.empty()) label = ChildText(video, "RelativeFilename");
    if (fileName.empty()) fileName = ChildText(video, "Filename");
    if (fileName.empty()) fileName = ChildText(video, "FileName");
    const std::string shown = !label.empty() ? label : !fileName.empty() ? fileName : "picture " + std::to_string(texture);
    std::string embedded = VideoContent(video);
    if (embedded.empty()) embedded = ContentNamed(!fileName.empty() ? fileName : label);
    if (!embedded.empty()) {
      try {
        pictures_[t] = DecodePicture(embedded, shown);
        picture_state_[t] = 1;
      } catch (const Exception& error) {
        Warn(doc_.fileName + ": picture \"" + shown + "\" cannot be shown (" + error.what() + "); its material keeps its colours");
      }
      return picture_state_[t] == 1 ? &pictures_[t] : nullptr;
    }
    // The relative name beside the model, then the last part of each name there.
    std::vector<std::string> candidates;
    if (!label.empty() && !IsAbsolute(label)) candidates.push_back(folder_ + label);
    for (const std::string_view name : {std::string_view(label), std::string_view(fileName)})
      if (!BaseName(name).empty()) candidates.push_back(folder_ + std::string(BaseName(name)));
    std::string path;
    for (const std::string& candidate : candidates)
      if (path.empty() && FileExists(candidate)) path = candidate;
    if (path.empty()) {
      // Told as the other readers tell a picture they left out: whether that is worth more than
      // a warning is the caller's to judge.
      const std::string missing = candidates.empty() ? folder_ + shown : candidates.front();
      Warn("Could not open file: " + missing, pkPictureNotLoaded, missing);
      return nullptr;
    }
    try {
      pictures_[t] = DecodePicture(ReadWholeFile(path), path);
      picture_state_[t] = 1;
    } catch (const ETexture& error) {
      Warn(std::string(error.what()), pkPictureNotLoaded, path);
    } catch (const Exception& error) {
      Warn(std::string(error.what()));
    }
    return picture_state_[t] == 1 ? &pictures_[t] : nullptr;
  }

  TFBXVectorFile& file_;
  const FbxDocument& doc_;
  FbxScene scene_;
  std::string folder_;
  std::vector<std::string> material_keys_;
  std::vector<std::uint8_t> material_done_;
  std::vector<TPicture> pictures_;
  std::vector<std::uint8_t> picture_state_;  // per object: 0 not tried, 1 decoded, 2 failed
  std::vector<std::string> warned_;
  std::uint64_t budget_ = 0;
};

}  // namespace

void TFBXVectorFile::ReadModelStream(TStream& stream) {
  if (stream.Size() - stream.Position() > static_cast<std::int64_t>(kMaxFbxFileBytes)) throw EFBXError(SourceName() + ": the file is too large");
  const TStreamBytes bytes(stream, kMaxFbxFileBytes);
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.View().data()), bytes.View().size());
  const FbxDocument doc = IsBinaryFbx(view) ? ParseBinaryFbx(view, SourceName()) : ParseTextFbx(view, SourceName());
  Loader(*this, doc).Run();
}

void RegisterFBXModule() { RegisterModelFormat("fbx", "Autodesk FBX files", TFBXVectorFile::Class()); }

}  // namespace paseo
