/*
 * Runs the file side of a load or save: opens the named file, passes its stream to the virtual
 * ReadModelStream or WriteModelStream, and lets the owning pointer release it, also when an
 * exception passes through. The base writer only raises an error, so a format that can write must
 * override it.
 */
#include "models/vector_file.h"

#include "platform/core/exceptions.h"
#include "platform/core/file_open.h"

namespace paseo {

namespace {

// A class derived from one of the two tested is reported under the tested name.
const char* StreamClassName(const TStream& stream) {
  if (dynamic_cast<const TFileStream*>(&stream) != nullptr) return "TFileStream";
  if (dynamic_cast<const TMemoryStream*>(&stream) != nullptr) return "TMemoryStream";
  return "TStream";
}

// The part after the last folder separator (either slash) or drive colon.
std::string FileNamePart(const std::string& name) {
  const std::size_t at = name.find_last_of("/\\:");
  return at == std::string::npos ? name : name.substr(at + 1);
}

}  // namespace

void TDataFile::LoadFromNamedFile(const std::string& name) {
  // Set before the open, so the name is already in place while ReadModelStream runs, and also if
  // opening throws.
  source_name_ = FileNamePart(name);
  const std::unique_ptr<TFileStream> file = OpenFileForReading(name);
  ReadModelStream(*file);
}

void TDataFile::SaveToNamedFile(const std::string& name) {
  const std::unique_ptr<TFileStream> file = CreateFileForWriting(name);
  WriteModelStream(*file);
  // Reached only when the writer returned without throwing.
  file->Close();
}

void TDataFile::WriteModelStream(TStream& stream) {
  throw EAssertionFailed(std::string("Assertion failure: Export for ") + ClassName() + " to " +
                         StreamClassName(stream) + " not available.");
}

TVectorFile::TVectorFile(TBaseMesh* owner) : owner_(owner) { PASEO_ASSERT(owner != nullptr); }

}  // namespace paseo
