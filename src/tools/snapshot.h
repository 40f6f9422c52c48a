#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace paseo {

// An actor's pose: the animation of that name, played from its first frame, at frame
// (a number from 0 counted from that first frame; a fraction blends towards the next frame).
struct SnapshotPose {
  std::string object;
  std::string animation;
  float frame = 0;
};

struct SnapshotOptions {
  std::string sceneFile;
  std::string outFile;
  std::int32_t width = 320;
  std::int32_t height = 240;
  std::string camera;  // empty: the first camera in the tree
  std::vector<std::pair<std::string, std::string>> models;  // object name, model file
  // Draw the collision volumes over the picture (see TakeSnapshot).
  bool showCollision = false;
  std::vector<SnapshotPose> poses;  // set after the models are loaded
};

// "WxH" with both sides 1 .. 8192; raises EConvertError otherwise.
void ParseSnapshotSize(std::string_view text, std::int32_t& width, std::int32_t& height);
// "OBJECT=FILE", split at the first '='; raises EConvertError without one or with an empty
// object name.
std::pair<std::string, std::string> ParseModelAssignment(std::string_view text);

// "OBJECT=ANIMATION:FRAME", split at the first '=' and the last ':'; FRAME is a number from 0.
// Raises EConvertError otherwise.
SnapshotPose ParsePose(std::string_view text);

// Loads the scene file (model formats must be registered), loads each model file into its
// mesh object with LoadModelFile, puts each actor named in a pose into it, draws what the camera sees offscreen and writes it as PNG.
// The scene's references to "MaterialLibrary1" resolve to a library of the snapshot's own, so
// that models can add their materials there. Raises an Exception with a message for the
// person: a missing file, an object that is not a mesh, no camera, an unwritable picture.
// "CollisionManager1" resolves to a collision manager of the snapshot's own. With
// showCollision, the volumes of its behaviours are drawn as wireframes; objects are first given
// the volumes the walkthrough gives them when the scene file does not: each mesh loaded by a
// model assignment a box in group 1, and an object named "col_personaje" a sphere in group 0.
// For a pose: an object that is not an actor, an animation the actor lacks, a frame outside it.
void TakeSnapshot(const SnapshotOptions& options);

}  // namespace paseo
