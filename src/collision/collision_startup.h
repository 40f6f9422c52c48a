#pragma once

namespace paseo {

// Enters TBCollision among the behaviour classes, so that scene files can name it. Programs
// call it at start (through RegisterModelFormats) before reading any scene file.
void RegisterCollisionModule();

}  // namespace paseo
