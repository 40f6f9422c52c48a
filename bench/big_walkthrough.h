#pragma once

#include <filesystem>
#include <string>

namespace paseo::bench {

// The big walkthroughs: the bundled one with many level meshes added over a floor large enough
// to hold them, or walkthroughs made from big models.
enum class BigLevel {
  crates,        // count crates, each a level mesh of its own
  smoothMeshes,  // count hummocks of 20,000 smoothed triangles each
  madeHummocks,  // a walkthrough made (walking on triangles, in daylight) from a model of count
                 // such hummocks on a floor (big_model.h)
  madeBoxes,     // made from a model of count small boxes, each an object of its own
};

inline constexpr int kHummockTriangles = 20000;

// A big walkthrough written into a fresh temporary folder as the files the loading sequence
// opens (the description, scene, material library, 3DS models, character), with a walking
// script that walks among the added meshes. The folder goes with the object.
class BigWalkthrough {
public:
  BigWalkthrough(BigLevel kind, int count);
  ~BigWalkthrough();
  BigWalkthrough(const BigWalkthrough&) = delete;
  BigWalkthrough& operator=(const BigWalkthrough&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path Description() const;  // the .scn
  std::filesystem::path WalkScript() const;   // for the headless runner's --script
  // The walking script's text, and how many level meshes the description names.
  static const char* WalkScriptText();
  int MeshCount() const { return mesh_count_; }

private:
  std::filesystem::path folder_;
  int mesh_count_ = 0;
};

// The bundled walkthrough's description in the source tree (samples/paseo.scn).
std::filesystem::path BundledDescription();

}  // namespace paseo::bench
