#pragma once

#include <functional>

#include "platform/scene/camera.h"
#include "render/scene_draw_list.h"

namespace paseo {

// The view's state as the walkthrough sets it: the camera it looks through, whether it is
// shown, its background and fog. The window's OpenGL widget and the headless runner draw it.
class TSceneViewer {
public:
  TCamera* Camera() const { return camera_.Get(); }
  // Not owned; turns to none when the camera is destroyed (a scene loaded over it).
  void SetCamera(TCamera* camera) { camera_ = camera; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (OnVisibleChanged) OnVisibleChanged();
  }

  // Background colour and fog.
  ViewSettings& Buffer() { return buffer_; }
  const ViewSettings& Buffer() const { return buffer_; }

  std::function<void()> OnVisibleChanged;

private:
  TSceneObjectRef<TCamera> camera_;
  bool visible_ = false;
  ViewSettings buffer_;
};

}  // namespace paseo
