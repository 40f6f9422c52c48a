#include "formats/collada/collada_effects.h"

#include <algorithm>

namespace paseo::collada {

namespace {

// The newparam of a sid in an effect, looked for in the technique's profile and then the effect.
pugi::xml_node NewParam(pugi::xml_node profile, pugi::xml_node effect, std::string_view sid) {
  for (const pugi::xml_node scope : {profile, effect})
    for (pugi::xml_node param = scope.first_child(); param; param = param.next_sibling())
      if (param.type() == pugi::node_element && NameOf(param) == "newparam" && Attribute(param, "sid") == sid) return param;
  return {};
}

// The <image> a texture attribute leads to: sampler2D -> surface -> init_from (1.4),
// sampler2D -> instance_image (1.5), or an image id written in its place, as some exporters do.
pugi::xml_node ImageOf(const Document& doc, pugi::xml_node profile, pugi::xml_node effect, std::string_view texture) {
  const pugi::xml_node sampler = Child(NewParam(profile, effect, texture), "sampler2D");
  if (sampler) {
    if (const pugi::xml_node instance = Child(sampler, "instance_image")) return doc.ByUrl(Attribute(instance, "url"));
    const pugi::xml_node surface = Child(NewParam(profile, effect, TextOf(Child(sampler, "source"))), "surface");
    if (surface) return doc.ById(TextOf(Child(surface, "init_from")));
    return {};
  }
  const pugi::xml_node image = doc.ById(texture);
  return image && NameOf(image) == "image" ? image : pugi::xml_node();
}

std::string ImageFileOf(pugi::xml_node image) {
  const pugi::xml_node from = Child(image, "init_from");
  if (const pugi::xml_node ref = Child(from, "ref")) return std::string(TextOf(ref));
  return std::string(TextOf(from));
}

void ReadColour(const Document& doc, pugi::xml_node holder, TVector& out, const WarnFunction& warn) {
  const pugi::xml_node colour = Child(holder, "color");
  if (!colour) return;
  float v[4];
  if (ReadFixedFloats(TextOf(colour), v, 4)) {
    out = {std::clamp(v[0], 0.0f, 1.0f), std::clamp(v[1], 0.0f, 1.0f), std::clamp(v[2], 0.0f, 1.0f), std::clamp(v[3], 0.0f, 1.0f)};
  } else if (ReadFixedFloats(TextOf(colour), v, 3)) {
    out = {std::clamp(v[0], 0.0f, 1.0f), std::clamp(v[1], 0.0f, 1.0f), std::clamp(v[2], 0.0f, 1.0f), 1};
  } else {
    warn(doc.FileName() + ": a colour is not four numbers; the default is kept");
  }
}

bool ReadFloat(pugi::xml_node holder, float& out) {
  const pugi::xml_node value = Child(holder, "float");
  return value && ReadFixedFloats(TextOf(value), &out, 1);
}

}  // namespace

Look ReadLook(const Document& doc, pugi::xml_node material, const WarnFunction& warn) {
  Look look;
  const pugi::xml_node effect = doc.ByUrl(Attribute(Child(material, "instance_effect"), "url"));
  if (!effect || NameOf(effect) != "effect") return look;
  const pugi::xml_node profile = Child(effect, "profile_COMMON");
  const pugi::xml_node technique = Child(profile, "technique");
  pugi::xml_node shading;
  for (const char* kind : {"phong", "blinn", "lambert", "constant"})
    if (!shading) shading = Child(technique, kind);
  if (!shading) return look;
  look.unlit = NameOf(shading) == "constant";
  ReadColour(doc, Child(shading, "emission"), look.emission, warn);
  ReadColour(doc, Child(shading, "ambient"), look.ambient, warn);
  ReadColour(doc, Child(shading, "diffuse"), look.diffuse, warn);
  ReadColour(doc, Child(shading, "specular"), look.specular, warn);
  ReadFloat(Child(shading, "shininess"), look.shininess);
  if (const pugi::xml_node texture = Child(Child(shading, "diffuse"), "texture")) {
    // A texture multiplies white: the picture shows as it is.
    look.diffuse = {1, 1, 1, look.diffuse.w};
    if (const pugi::xml_node image = ImageOf(doc, profile, effect, Attribute(texture, "texture"))) look.image = ImageFileOf(image);
    look.texcoord = std::string(Attribute(texture, "texcoord"));
  }

  // Opacity as the common profile computes it from the transparent colour, its mode and the
  // transparency factor. Exporters that write a fully transparent material mean an opaque one
  // (0 for "no transparency"): nobody models what cannot be seen.
  float transparency = 1;
  const bool hasFactor = ReadFloat(Child(shading, "transparency"), transparency);
  transparency = std::clamp(transparency, 0.0f, 1.0f);
  const pugi::xml_node transparent = Child(shading, "transparent");
  float opacity = 1;
  if (transparent && Child(transparent, "color")) {
    TVector colour{1, 1, 1, 1};
    ReadColour(doc, transparent, colour, warn);
    const std::string_view mode = Attribute(transparent, "opaque");
    const float luminance = colour.x * 0.212671f + colour.y * 0.715160f + colour.z * 0.072169f;
    if (mode == "RGB_ZERO")
      opacity = 1 - luminance * transparency;
    else if (mode == "RGB_ONE")
      opacity = luminance * transparency;
    else if (mode == "A_ZERO")
      opacity = 1 - colour.w * transparency;
    else
      opacity = colour.w * transparency;
  } else if (hasFactor) {
    opacity = transparency;
  }
  look.opacity = opacity <= 0 ? 1 : std::min(opacity, 1.0f);
  return look;
}

std::string PictureNameBeside(std::string_view uri) {
  std::string path;
  path.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  std::replace(path.begin(), path.end(), '\\', '/');
  bool keep = true;
  if (path.rfind("file:", 0) == 0) {
    path.erase(0, 5);
    keep = false;  // file: URIs name absolute places
  }
  // Any other scheme ("http:") or a drive letter ("C:/"), and absolute or climbing paths, are not
  // followed; their last part is looked for beside the model.
  if (path.find(':') != std::string::npos || path.empty() || path.front() == '/') keep = false;
  std::size_t start = 0;
  while (keep && start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.compare(start, end - start, "..") == 0) keep = false;
    start = end + 1;
  }
  if (keep) {
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return path;
  }
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace paseo::collada
