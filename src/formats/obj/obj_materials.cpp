#include "formats/obj/obj_materials.h"

#include <algorithm>
#include <cmath>

#include "formats/obj/obj_lines.h"
#include "platform/core/ascii.h"
#include "platform/materials/material.h"

namespace paseo::obj {

namespace {

// Kd r [g b]: one number stands for a grey.
std::optional<TAffineVector> Colour(Words& words) {
  const char* start = words.Position();
  const std::string_view first = words.Word();
  if (SameText(first, "spectral") || SameText(first, "xyz")) return std::nullopt;
  words.SetPosition(start);
  TAffineVector c;
  c.x = words.Float("a colour");
  if (!words.OptionalFloat(c.y)) return TAffineVector{c.x, c.x, c.x};
  c.z = words.Float("a colour's blue");
  return c;
}

// "d 0.5" or "d -halo 0.5".
float Dissolve(Words& words) {
  const char* start = words.Position();
  if (!SameText(words.Word(), "-halo")) words.SetPosition(start);
  return words.Float("a transparency");
}

// How many words follow each texture map option; -o, -s and -t take one to three numbers.
int OptionArguments(std::string_view option) {
  static constexpr std::string_view kOne[] = {"-blendu", "-blendv", "-bm", "-boost", "-cc",
                                              "-clamp", "-imfchan", "-texres", "-type"};
  for (const std::string_view o : kOne)
    if (SameText(option, o)) return 1;
  if (SameText(option, "-mm")) return 2;
  if (SameText(option, "-o") || SameText(option, "-s") || SameText(option, "-t")) return -3;
  return 0;
}

// The file name of a map statement: options come first and are passed over; the rest of the
// statement is the name, blanks and all.
std::string MapFileName(Words& words) {
  while (words.More() && *words.Position() == '-') {
    const char* start = words.Position();
    const int arguments = OptionArguments(words.Word());
    if (arguments == 0 && words.Position() - start == 1) {
      // A lone "-" is no option; let it be part of the name.
      words.SetPosition(start);
      break;
    }
    if (arguments > 0) {
      for (int k = 0; k < arguments && words.More(); ++k) words.Word();
    } else {
      float ignored = 0;
      for (int k = 0; k < -arguments && words.OptionalFloat(ignored); ++k) {
      }
    }
  }
  return std::string(words.Rest());
}

}  // namespace

std::vector<MTLMaterial> ParseMaterialLibrary(std::string_view text, const std::string& fileName) {
  std::vector<MTLMaterial> materials;
  LineReader lines(text);
  std::string_view statement;
  while (lines.Next(statement)) {
    const TextPlace place{&fileName, lines.LineNumber()};
    Words words(statement, place);
    if (!words.More() || *words.Position() == '#') continue;
    const std::string_view keyword = words.Word();
    if (SameText(keyword, "newmtl")) {
      materials.push_back({});
      materials.back().name = NameFromFile(words.Rest());
      continue;
    }
    // Statements before the first material belong to none.
    if (materials.empty()) continue;
    MTLMaterial& m = materials.back();
    if (SameText(keyword, "Ka")) {
      if (auto c = Colour(words)) m.ambient = c;
    } else if (SameText(keyword, "Kd")) {
      if (auto c = Colour(words)) m.diffuse = c;
    } else if (SameText(keyword, "Ks")) {
      if (auto c = Colour(words)) m.specular = c;
    } else if (SameText(keyword, "Ns")) {
      m.shininess = words.Float("a shininess");
    } else if (SameText(keyword, "d")) {
      m.dissolve = Dissolve(words);
    } else if (SameText(keyword, "Tr")) {
      m.transparency = words.Float("a transparency");
    } else if (SameText(keyword, "map_Kd")) {
      m.diffuseMap = MapFileName(words);
    }
  }
  return materials;
}

float OpacityOf(const MTLMaterial& record) {
  // d is the statement for opacity and Tr its complement; when a file has both, d wins, as
  // some exporters write Tr with d's meaning.
  const float opacity = record.dissolve ? *record.dissolve : (record.transparency ? 1 - *record.transparency : 1.0f);
  return std::clamp(opacity, 0.0f, 1.0f);
}

void ApplyMaterial(const MTLMaterial& record, TMaterial& material) {
  TFaceProperties& front = material.FrontProperties();
  const TAffineVector diffuse = record.diffuse ? *record.diffuse : front.Diffuse().Affine();
  // Many exporters write Ka 0 0 0, and some no Ka at all: walls would then go black wherever
  // the lights do not reach, which is not what the model looked like where it was made. Such
  // a material takes its diffuse colour as its ambient one.
  const bool blackAmbient =
      !record.ambient || (record.ambient->x == 0 && record.ambient->y == 0 && record.ambient->z == 0);
  const TAffineVector ambient = blackAmbient ? diffuse : *record.ambient;
  const float opacity = OpacityOf(record);
  front.SetAmbient(MakeVector(ambient, 1));
  front.SetDiffuse(MakeVector(diffuse, opacity));
  if (record.specular) front.SetSpecular(MakeVector(*record.specular, 1));
  if (record.shininess) {
    // Rounded and clamped while still a float (the value is finite, the parser sees to it).
    const float rounded = std::nearbyint(*record.shininess);
    front.SetShininess(static_cast<std::int32_t>(std::clamp(rounded, 0.0f, static_cast<float>(kMaxShininess))));
  }
  material.BackProperties().Assign(front);
  if (opacity < 1) material.SetBlendingMode(bmTransparency);
}

}  // namespace paseo::obj
