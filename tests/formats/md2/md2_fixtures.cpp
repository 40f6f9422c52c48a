/*
 * Builds a one-triangle MD2 model in memory for tests to write out and load.
 */
#include "md2_fixtures.h"

namespace paseo::test {

MD2Model NamedFramesModel(const std::vector<std::string>& frameNames) {
  MD2Model model;
  model.skinWidth = 128;
  model.skinHeight = 128;
  model.skins = {"skin.pcx"};
  model.texCoords = {{64, 32}, {0, 0}, {128, 128}};
  model.triangles = {{{0, 1, 2}, {0, 1, 2}}};
  model.vertexCount = 3;
  for (std::size_t f = 0; f < frameNames.size(); ++f) {
    MD2Frame frame;
    frame.name = frameNames[f];
    // The frame index goes into a byte, so z repeats after 256 frames: frame 256 gets 0 again.
    frame.packed = {{0, 0, static_cast<std::uint8_t>(f)}, {1, 0, static_cast<std::uint8_t>(f)},
                    {0, 1, static_cast<std::uint8_t>(f)}};
    model.frames.push_back(frame);
  }
  return model;
}

}  // namespace paseo::test
