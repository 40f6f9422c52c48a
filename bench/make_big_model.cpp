// Writes a big model as a Wavefront OBJ, for making a walkthrough of it (paseo-make-walkthrough,
// or paseo --headless MODEL.obj) and measuring the whole program with farm-bench:
//   make-big-model hummocks N OUT.obj   N mounds of 20,000 smooth triangles on a floor
//                                       (50 make a million triangles)
//   make-big-model boxes N OUT.obj      N small boxes of 12 triangles on a floor, each an
//                                       object of its own (a model of many small objects)
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "big_model.h"

int main(int argc, char** argv) {
  using paseo::bench::BigModel;
  const bool mounds = argc == 4 && std::strcmp(argv[1], "hummocks") == 0;
  const bool boxes = argc == 4 && std::strcmp(argv[1], "boxes") == 0;
  const long count = argc == 4 ? std::strtol(argv[2], nullptr, 10) : 0;
  if ((!mounds && !boxes) || count < 1 || count > 1000000) {
    std::cerr << "usage: make-big-model hummocks|boxes N OUT.obj (N from 1 to 1000000)\n";
    return 2;
  }
  try {
    paseo::bench::WriteBigModel(mounds ? BigModel::hummocks : BigModel::boxes, static_cast<int>(count), argv[3]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
