#pragma once

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"

namespace paseo::test {

// Something a behaviour can be linked to by name, as a collision manager is.
struct FakeManager {
  std::vector<const TBehaviour*> clients;
};

// A behaviour that writes what happens to it into a shared log and keeps a record like the
// collision behaviour's: a version, a manager named by component and a group.
class RecordingBehaviour : public TBehaviour {
  PASEO_BEHAVIOUR_CLASS(RecordingBehaviour)

public:
  RecordingBehaviour() = default;
  ~RecordingBehaviour() override;

  static std::vector<std::string>& Log();

  std::string label;
  std::int32_t group = 0;
  std::string pendingManagerName;
  FakeManager* manager = nullptr;

  void SetManager(FakeManager* m);
  void WriteToFiler(TPropertyWriter& writer) const override;
  void ReadFromFiler(TPropertyReader& reader) override;
  void Loaded(const TComponentResolver& components) override;
  void DoProgress(const TProgressTimes& times) override;
};

}  // namespace paseo::test
