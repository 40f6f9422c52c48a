#pragma once

#include <gtest/gtest.h>

#include "models/mesh_object_list.h"
#include "models/morphable_mesh_object.h"

namespace paseo::test {

// A model that holds every mesh object class the file can carry, every layout and every
// face-group kind and primitive, with distinct values everywhere.
void FillEveryKind(TMeshObjectList& list);

// Field-by-field equality of two models, reported through GoogleTest.
void ExpectSameModel(const TMeshObjectList& expected, const TMeshObjectList& actual);

// A triangle-list mesh object with the given positions.
TMeshObject& AddTriangleObject(TMeshObjectList& list, std::initializer_list<TAffineVector> positions);

}  // namespace paseo::test
