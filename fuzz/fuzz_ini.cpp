#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/ini_file.h"

// The lookups a scene description gets, on arbitrary text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const char* keys[][2] = {{"General", "File"}, {"General", "Materials"}, {"General", "Actor_File"},
                           {"Malla0", "File"},  {"Malla0", "Name"},       {"", ""}};
  // The index a file's lookups go through must answer what the plain lookup answers.
  const paseo::IniIndex index{std::string(text)};
  for (const auto& k : keys)
    if (index.Lookup(k[0], k[1], "\x01") != paseo::IniLookup(text, k[0], k[1], "\x01")) __builtin_trap();
  (void)paseo::IniValueToInt(paseo::IniLookup(text, "General", "Number_of_Mallas", ""), 0);
  (void)paseo::IniValueToInt(std::string(text), 0);
  return 0;
}
