#pragma once

#include <QLabel>
#include <QWidget>

namespace paseo {

class Walkthrough;

// What the view shows over the scene, as child widgets that Qt composes over the OpenGL frame:
// the help panel (F1), the label of the modes on, and the map (M). They hold no state of their
// own: each update reads the walkthrough.
class ViewOverlays {
public:
  ViewOverlays(Walkthrough& walkthrough, QWidget& view);

  // Shows, hides and fills them as the walkthrough says, laid out for the view's size.
  void Update();
  // The map follows the character: drawn again with each frame while it is shown.
  void FrameDrawn();

  QLabel* HelpPanel() const { return help_; }
  QLabel* ModeLabel() const { return modes_; }
  QWidget* MapView() const { return map_; }

private:
  void PlaceHelp();

  Walkthrough& walkthrough_;
  QWidget& view_;
  QLabel* help_ = nullptr;
  QLabel* modes_ = nullptr;
  QWidget* map_ = nullptr;
};

}  // namespace paseo
