#pragma once

#include "maker/paint.h"
#include "platform/materials/picture.h"

namespace paseo {

// The walkthrough's pictures, painted in code so the generator needs no files of its own.
// Every one tiles seamlessly, since the level repeats them across walls and floors.

// FloorPicture(), the stone tiles, is in maker/paint.h: the maker also lays them under objects.
TPicture BrickPicture();   // a brick wall
TPicture StonePicture();   // veined stone for the pillars
TPicture CratePicture();   // a wooden crate side

}  // namespace paseo
