#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/material_library_file.h"
#include "platform/materials/picture.h"

// Reads the input as a material library file, once replacing and once merging. Whatever reads
// must write and read back to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  paseo::TMaterialLibrary library;
  library.Materials().Add().SetName("LibMaterial1");
  try {
    paseo::TMemoryStream input(bytes);
    paseo::ReadLibraryStream(library, input);
    library.SetMergeOnLoad(true);
    input.SetPosition(0);
    paseo::ReadLibraryStream(library, input);
  } catch (const paseo::EFilerException&) {  // read errors and unknown versions
    return 0;
  } catch (const paseo::EInvalidGraphic&) {  // picture bytes that are no bitmap
    return 0;
  }
  paseo::TMemoryStream written;
  paseo::WriteLibraryStream(library, written);
  paseo::TMaterialLibrary copy;
  written.SetPosition(0);
  paseo::ReadLibraryStream(copy, written);
  paseo::TMemoryStream rewritten;
  paseo::WriteLibraryStream(copy, rewritten);
  if (rewritten.Bytes() != written.Bytes()) __builtin_trap();
  return 0;
}
