#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "maker/walkthrough_maker.h"
#include "models/base_mesh.h"
#include "platform/core/streams.h"

namespace paseo {

// Writes a walkthrough's files into a new hidden staging folder on the destination's file
// system; Finish hands it over as a StagedWalkthrough. Destroyed before Finish, it removes what
// it wrote. Staging folders of makers that are no longer running are removed on the way.
class WalkthroughWriter {
public:
  WalkthroughWriter(const std::string& destination, bool force);
  ~WalkthroughWriter();
  WalkthroughWriter(const WalkthroughWriter&) = delete;
  WalkthroughWriter& operator=(const WalkthroughWriter&) = delete;

  // A file of the folder; a failed write (a full disk) raises EStreamError.
  void Write(const std::string& name, const std::string& bytes);
  void Write(const std::string& name, const std::function<void(TStream&)>& write);

  StagedWalkthrough Finish(WalkthroughReport report);

private:
  std::filesystem::path destination_;
  std::filesystem::path staging_;
  bool force_ = false;
  int slot_ = -1;  // where the signal handlers find the staging folder
};

// A model in the native mesh file form.
void SaveNativeMesh(TBaseMesh& model, TStream& stream);

}  // namespace paseo
