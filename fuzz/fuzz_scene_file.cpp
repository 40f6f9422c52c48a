#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/materials/material_library.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_description.h"
#include "platform/scene/scene_properties.h"

namespace {

// A behaviour with a record like the collision behaviour's, so that behaviour lists are read.
class TFuzzBehaviour : public paseo::TBehaviour {
  PASEO_BEHAVIOUR_CLASS(TFuzzBehaviour)

public:
  void WriteToFiler(paseo::TPropertyWriter& writer) const override { writer.WriteInteger("version", 1); }
  void ReadFromFiler(paseo::TPropertyReader& reader) override {
    (void)reader.RequireInteger("version");
    std::string manager;
    reader.ReadString("manager", manager);
    std::int32_t mode = 0;
    reader.ReadInteger("boundingMode", mode);
    reader.ReadInteger("groupIndex", mode);
  }
};

}  // namespace

// Reads arbitrary text as a scene file, with a material library to resolve; a file that
// loads is written, read again and described.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::RegisterBehaviourClass<TFuzzBehaviour>();
    return true;
  }();
  (void)registered;
  paseo::TMaterialLibrary library;
  library.Materials().Add().SetName("Suelo");
  paseo::TComponentResolver components;
  components.Register("MaterialLibrary1", &library);
  paseo::TScene scene;
  scene.SetComponentResolver(&components);
  try {
    scene.LoadSceneText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const paseo::ESceneFileError&) {
    return 0;
  }
  const std::string text = scene.SaveSceneText();
  paseo::TScene again;
  again.SetComponentResolver(&components);
  again.LoadSceneText(text, "again.json");
  (void)paseo::FormatSceneTree(again.Objects());
  for (int i = 0; i < again.Objects().Count(); ++i) (void)again.Objects().Children(i).WorldBox();
  return 0;
}
