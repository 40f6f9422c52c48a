#pragma once

#include <string>

#include "archive/binary_archive.h"
#include "platform/materials/material_library.h"

namespace paseo {

// The material library file: archive version 2 as written, versions 0 to 2 when read.

// Replaces the library's materials (or, with MergeOnLoad, updates those of the same name)
// from the file. A missing file raises EFOpenError "File not found: \"name\"".
void LoadLibraryFile(TMaterialLibrary& library, const std::string& fileName);

void ReadLibraryStream(TMaterialLibrary& library, TStream& stream);
void WriteLibraryStream(const TMaterialLibrary& library, TStream& stream);

// Loading is not transactional: an error leaves what was read so far in the library.
void ReadLibraryArchive(TMaterialLibrary& library, TVirtualReader& reader);
void WriteLibraryArchive(const TMaterialLibrary& library, TVirtualWriter& writer);

}  // namespace paseo
