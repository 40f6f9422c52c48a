#pragma once

#include <string>

namespace paseo {

// The bytes of a material library file made from a description: the JSON that
// `paseo-info --as=materials` prints (its array of one entry, or that entry alone), each
// picture named by a file relative to the description's folder (docs/material-libraries.md).
// Raises EJsonError naming the description, the material and the field for a description that
// cannot be read, a value of the wrong type, an unknown field, a missing picture, or a value the
// library file cannot keep (a library read from it would differ); EFOpenError for a missing
// description.
std::string LibraryFileFromDescription(const std::string& descriptionFile);

// Writes the library file the description makes to outFile, all or nothing. An existing outFile
// is kept (EFileExists) unless replace is set.
void MakeLibraryFile(const std::string& outFile, const std::string& descriptionFile, bool replace);

}  // namespace paseo
