#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/vector_file.h"

namespace paseo {

// One model file format: the reader class for files of an extension.
struct TVectorFileFormat {
  const TVectorFileClass* ReaderClass;
  std::string Extension;  // without the dot, lower case
  std::string Description;
  std::int32_t DescriptionId;
};

// The model file formats in registration order. Later registrations of an extension win.
class TVectorFileFormatsList {
public:
  int Count() const { return static_cast<int>(formats_.size()); }
  const TVectorFileFormat& Items(int index) const;

  void AddFormat(std::string_view extension, std::string description, std::int32_t descriptionId,
                 const TVectorFileClass& readerClass);
  // The reader class of an extension given without its dot, letter case ignored; none when no
  // format has it. The last registration wins.
  const TVectorFileClass* FindByExtension(std::string_view extension) const;
  // The reader class for a file name by its extension; EInvalidVectorFile "Unknown file
  // extension (...), maybe you forgot to add the support unit to your uses? (File...?)" when
  // there is none.
  const TVectorFileClass& FindForFileName(std::string_view fileName) const;

private:
  std::vector<TVectorFileFormat> formats_;
};

// The process-wide registry, created on first use.
TVectorFileFormatsList& ModelFormats();

// Enters the reader class among the reader classes known by name, then adds the format to
// ModelFormats(). Each reader module calls it at program start, once per extension.
void RegisterModelFormat(std::string_view extension, std::string description, const TVectorFileClass& readerClass);

// The reader classes known by name (registering one twice is harmless); none for a name that
// is not registered.
const TVectorFileClass* FindReaderClass(std::string_view className);

// The extension of a file name: the characters after the last dot that no folder separator or
// drive colon follows; empty when there is none.
std::string ExtractFileExtension(std::string_view fileName);

}  // namespace paseo
