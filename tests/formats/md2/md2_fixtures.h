#pragma once

#include <string>
#include <vector>

#include "writers/md2_writer.h"

namespace paseo::test {

// A model of one triangle over three vertices (file corners 0, 1, 2; texture coordinates 0, 1,
// 2) with one frame per name; frame f puts its vertices at (0, 0, f), (1, 0, f) and (0, 1, f).
MD2Model NamedFramesModel(const std::vector<std::string>& frameNames);

}  // namespace paseo::test
