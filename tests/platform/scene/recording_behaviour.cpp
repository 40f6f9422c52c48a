/*
 * Behaviour events go into one process-wide log, and a link to a manager is kept in step on both
 * sides. Reading a record stores just the manager's name; Loaded later looks it up and attaches
 * the behaviour. The destructor detaches it again.
 */
#include "recording_behaviour.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene_properties.h"

namespace paseo::test {

std::vector<std::string>& RecordingBehaviour::Log() {
  static std::vector<std::string> log;
  return log;
}

RecordingBehaviour::~RecordingBehaviour() {
  Log().push_back("destroy " + label);
  SetManager(nullptr);
}

void RecordingBehaviour::SetManager(FakeManager* m) {
  // Leaving the old manager before joining the new one keeps a single entry even if both are the
  // same.
  if (manager != nullptr) std::erase(manager->clients, this);
  manager = m;
  if (manager != nullptr) manager->clients.push_back(this);
}

void RecordingBehaviour::WriteToFiler(TPropertyWriter& writer) const {
  writer.WriteInteger("version", 1);
  writer.WriteString("label", label);
  // Writes the name rather than the link, so a name that was never resolved is still saved.
  writer.WriteString("manager", pendingManagerName);
  writer.WriteInteger("groupIndex", group);
}

void RecordingBehaviour::ReadFromFiler(TPropertyReader& reader) {
  const std::int32_t version = reader.RequireInteger("version");
  if (version != 1) reader.Fail("version", "unknown version " + std::to_string(version));
  reader.ReadString("label", label);
  pendingManagerName = reader.RequireString("manager");
  group = reader.RequireInteger("groupIndex");
}

void RecordingBehaviour::Loaded(const TComponentResolver& components) {
  Log().push_back("loaded " + label);
  // Throws before SetManager, so the failing behaviour itself adds no link.
  if (pendingManagerName == "Explode") throw Exception("hook failed");
  SetManager(components.Find<FakeManager>(pendingManagerName));
}

void RecordingBehaviour::DoProgress(const TProgressTimes&) { Log().push_back(label + ".behaviour"); }

}  // namespace paseo::test
