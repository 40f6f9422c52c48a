#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/persistent_object_list.h"

namespace {

// Test classes that read a bit of everything the encoding has.
class TFuzzItem : public paseo::TPersistentObject {
  PASEO_PERSISTENT_CLASS(TFuzzItem)

public:
  void ReadArchive(paseo::TVirtualReader* reader) override {
    const int version = reader->ReadInt();
    if (version != 0) RaiseUnknownVersion(version);
    (void)reader->ReadText();
    (void)reader->ReadBool();
    (void)reader->ReadReal();
    const std::int32_t n = reader->ReadInt();
    reader->CheckCount(n, 4, "item count");
    std::string raw(static_cast<std::size_t>(n) * 4, '\0');
    if (n > 0) reader->ReadBytes(raw.data(), raw.size());
  }
};

class TFuzzChildren : public paseo::TPersistentObject {
  PASEO_PERSISTENT_CLASS(TFuzzChildren)

public:
  paseo::TPersistentObjectList children;
  void ReadArchive(paseo::TVirtualReader* reader) override { children.ReadArchive(reader); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    paseo::PersistentClasses().Register<TFuzzItem>("TFuzzItem");
    paseo::PersistentClasses().Register<TFuzzChildren>("TFuzzChildren");
    return true;
  }();
  (void)registered;
  paseo::TPersistentObjectList list;
  // Only the errors the archive documents for bad data; anything else (an assertion above all)
  // reaches the fuzzer.
  try {
    list.LoadArchiveFromString(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const paseo::EFilerException&) {  // read errors, unknown versions, unknown classes
  } catch (const paseo::EAssertionFailed&) {
    throw;
  } catch (const paseo::Exception& e) {
    if (std::string_view(e.what()) != "Broken ObjectList archive") throw;
  }
  return 0;
}
