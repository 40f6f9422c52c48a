/*
 * Finds the reader class for a model file, either by the extension of its name or by the class
 * name. RegisterModelFormat feeds both tables: the named classes without duplicates, and the
 * formats with one entry per call. Both tables are function-local statics, so registration works
 * however early it runs.
 */
#include "models/model_formats.h"

#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"

namespace paseo {

namespace {

std::vector<const TVectorFileClass*>& ReaderClasses() {
  static std::vector<const TVectorFileClass*> classes;
  return classes;
}

}  // namespace

const TVectorFileFormat& TVectorFileFormatsList::Items(int index) const {
  PASEO_ASSERT(index >= 0 && index < Count());
  return formats_[static_cast<std::size_t>(index)];
}

void TVectorFileFormatsList::AddFormat(std::string_view extension, std::string description,
                                       std::int32_t descriptionId, const TVectorFileClass& readerClass) {
  // Keeps the address of the reader class, which therefore has to outlive the registry.
  formats_.push_back({&readerClass, LowerCase(extension), std::move(description), descriptionId});
}

const TVectorFileClass* TVectorFileFormatsList::FindByExtension(std::string_view extension) const {
  const std::string wanted = LowerCase(extension);
  // Searches from the newest entry back, which lets a later registration override an earlier one
  // without removing it.
  for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
    if (it->Extension == wanted) return it->ReaderClass;
  return nullptr;
}

const TVectorFileClass& TVectorFileFormatsList::FindForFileName(std::string_view fileName) const {
  const std::string extension = ExtractFileExtension(fileName);
  if (const TVectorFileClass* reader = FindByExtension(extension)) return *reader;
  throw EInvalidVectorFile("Unknown file extension (" + extension +
                           "), maybe you forgot to add the support unit to your uses? (File" +
                           UpperCase(extension) + "?)");
}

TVectorFileFormatsList& ModelFormats() {
  static TVectorFileFormatsList formats;
  return formats;
}

void RegisterModelFormat(std::string_view extension, std::string description, const TVectorFileClass& readerClass) {
  // Names are compared without regard to case. A second class under a known name is not entered
  // here, though its format is still added below.
  if (FindReaderClass(readerClass.ClassName) == nullptr) ReaderClasses().push_back(&readerClass);
  ModelFormats().AddFormat(extension, std::move(description), 0, readerClass);
}

const TVectorFileClass* FindReaderClass(std::string_view className) {
  for (const TVectorFileClass* reader : ReaderClasses())
    if (SameText(reader->ClassName, className)) return reader;
  return nullptr;
}

std::string ExtractFileExtension(std::string_view fileName) {
  // Looking for dots and separators together keeps a dot in a folder name from counting:
  // "dir.v2/model" stops at the slash and has no extension, while "a/b.tar.gz" gives "gz".
  const std::size_t at = fileName.find_last_of(".\\/:");
  if (at == std::string_view::npos || fileName[at] != '.') return {};
  return std::string(fileName.substr(at + 1));
}

}  // namespace paseo
