/*
 * Describes an actor animation list as JSON: the extension alone claims the file, then it is
 * loaded and its entries are written in order.
 */
#include "models/actor_animations.h"
#include "models/model_formats.h"
#include "platform/core/ascii.h"
#include "platform/core/code_page.h"
#include "tools/info_kinds.h"

namespace paseo {

nlohmann::ordered_json AnimationsJson(const TActorAnimations& animations) {
  // Indexed by the reference value, so the order must match the enumeration; values beyond aarNone
  // are written as "?".
  static const char* const kReferences[] = {"aarMorph", "aarSkeleton", "aarNone"};
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < animations.Count(); ++i) {
    const TActorAnimation& a = animations.ItemAt(i);
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    // JSON text must be UTF-8, and serialising a raw Windows-1252 byte such as 0xE9 would throw.
    entry["name"] = Cp1252ToUtf8(a.Name);
    entry["start"] = a.StartFrame();
    entry["end"] = a.EndFrame();
    entry["reference"] = a.Reference() <= aarNone ? kReferences[a.Reference()] : "?";
    list.push_back(std::move(entry));
  }
  return list;
}

bool ClaimsAnimationList(const std::string& fileName, const TInfoOptions&) {
  return SameText(ExtractFileExtension(fileName), "aaf");
}

void DescribeAnimationList(const std::string& fileName, const TInfoOptions&, nlohmann::ordered_json& out) {
  TActorAnimations animations;
  // An exception here leaves out without "animations" and reaches DescribeFile, which reports it.
  animations.LoadAnimationsFile(fileName);
  out["animations"] = AnimationsJson(animations);
}

}  // namespace paseo
