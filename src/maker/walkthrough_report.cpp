#include <algorithm>
#include <cstdio>

#include "maker/json_numbers.h"
#include "maker/walkthrough_maker.h"
#include "platform/core/code_page.h"

namespace paseo {

namespace {

// %g keeps six significant digits, which hides the float's rounding: 0.1f prints as 0.1, not
// 0.100000001.
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string Triple(const TAffineVector& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
  return text;
}

}  // namespace

std::vector<std::string> WholeWarnings(const std::vector<MakerWarning>& warnings) {
  std::vector<std::string> whole;
  for (const MakerWarning& warning : warnings) whole.push_back(warning.Whole());
  return whole;
}

std::string ReportText(const WalkthroughReport& report) {
  std::string text = "Walkthrough in " + report.folder + " (open " + report.folder + "/paseo.scn)\n";
  for (const UpChoice& up : report.up) {
    text += std::string("Up axis: ") + (up.axis == UpAxis::z ? "z" : "y") + " for " + up.model + " (" + up.reason + ")\n";
    text += "Units: " + up.unit + ", scale " + Number(up.scale) + " for " + up.model + " (" + up.unitReason + ")\n";
  }
  text += std::string("Walk: ") +
          (report.walk == WalkMode::triangles ? "on the level's triangles (floors, stairs, walls)\n" : "one box per level mesh, on a flat floor\n");
  text += "Level meshes: " + std::to_string(report.meshes.size()) +
          (report.split == SplitMode::parts ? " (one per connected piece)\n" : "\n");
  for (const MadeLevelMesh& mesh : report.meshes)
    text += "  " + mesh.object + "  " + mesh.file + "  " + std::to_string(mesh.triangles) + " triangles  box " +
            Triple(mesh.boxMin) + " - " + Triple(mesh.boxMax) + "\n";
  text += "Start: " + Triple(report.start) + " facing " + Triple(report.direction) + " (" + report.startReason + ")\n";
  if (report.groundAdded) text += "Ground: laid under the model, which has no walkable place of its own\n";
  if (report.walk == WalkMode::triangles) {
    text += "Walkable ground: " + Number(report.walkableArea) + " square units in " + std::to_string(report.walkableRegions) +
            (report.walkableRegions == 1 ? " region\n" : " regions\n");
    if (!report.unreachable.empty()) text += "Not reachable from the start:\n";
    // The largest first (the regions come so); a level of many ledges lists the first few.
    constexpr std::size_t kListed = 10;
    for (std::size_t i = 0; i < report.unreachable.size() && i < kListed; ++i) {
      const UnreachableRegion& region = report.unreachable[i];
      text += "  " + Number(region.area) + " square units at height " + Number(region.height) + " around " + Triple(region.centre) +
              (region.why.empty() ? std::string() : ": " + region.why) + "\n";
    }
    if (report.unreachable.size() > kListed)
      text += "  and " + std::to_string(report.unreachable.size() - kListed) + " smaller ones (--report lists them all)\n";
  }
  text += "Character: " + (report.character.empty() ? std::string("the bundled figure") : report.character) + "\n";
  for (const MakerWarning& warning : report.warnings) text += "Warning: " + warning.Whole() + "\n";
  return MessageToUtf8(text);
}

nlohmann::ordered_json ReportJson(const WalkthroughReport& report) {
  nlohmann::ordered_json meshes = nlohmann::ordered_json::array();
  for (const MadeLevelMesh& mesh : report.meshes)
    meshes.push_back({{"name", MessageToUtf8(mesh.object)},
                      {"file", MessageToUtf8(mesh.file)},
                      {"triangles", mesh.triangles},
                      {"box", {{"min", JsonVector(mesh.boxMin)}, {"max", JsonVector(mesh.boxMax)}}}});
  nlohmann::ordered_json up = nlohmann::ordered_json::array();
  for (const UpChoice& choice : report.up)
    up.push_back({{"model", MessageToUtf8(choice.model)},
                  {"axis", choice.axis == UpAxis::z ? "z" : "y"},
                  {"reason", choice.reason},
                  {"unit", choice.unit},
                  {"scale", JsonNumber(choice.scale)},
                  {"unitReason", choice.unitReason}});
  nlohmann::ordered_json unreachable = nlohmann::ordered_json::array();
  for (const UnreachableRegion& region : report.unreachable)
    unreachable.push_back({{"area", JsonNumber(region.area)}, {"height", JsonNumber(region.height)}, {"centre", JsonVector(region.centre)}, {"why", region.why}});
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const MakerWarning& warning : report.warnings) warnings.push_back(MessageToUtf8(warning.Whole()));
  return {{"folder", MessageToUtf8(report.folder)},
          {"description", MessageToUtf8(report.folder + "/paseo.scn")},
          {"up", std::move(up)},
          {"split", report.split == SplitMode::parts ? "parts" : "objects"},
          {"walk", report.walk == WalkMode::triangles ? "triangles" : "boxes"},
          {"meshes", std::move(meshes)},
          {"start",
           {{"position", JsonVector(report.start)}, {"direction", JsonVector(report.direction)}, {"chosen", report.startFound}, {"reason", report.startReason}}},
          {"walkable",
           {{"area", JsonNumber(report.walkableArea)}, {"regions", report.walkableRegions}, {"unreachable", std::move(unreachable)}, {"groundAdded", report.groundAdded}}},
          {"scale", JsonNumber(report.scale)},
          {"character", report.character.empty() ? nlohmann::ordered_json("figure") : nlohmann::ordered_json(MessageToUtf8(report.character))},
          {"warnings", std::move(warnings)}};
}

}  // namespace paseo
