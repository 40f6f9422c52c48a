#pragma once

// The material library file writer lives with the other file writers, which the sample
// generator shares.
#include "writers/material_file_writer.h"

namespace paseo::test {
using paseo::ExtraTextureRecord;
using paseo::FaceRecord;
using paseo::MaterialLibraryFile;
using paseo::MaterialRecord;
using paseo::MaterialRecordBytes;
}  // namespace paseo::test
