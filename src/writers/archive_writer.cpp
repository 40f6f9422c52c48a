/*
 * Chooses the narrowest tagged form by range: 127 fits one byte, 128 takes two and 32768 takes
 * four.
 */
#include "writers/archive_writer.h"

namespace paseo {

ArchiveBytes& ArchiveBytes::Int(std::int32_t v) {
  if (v >= -128 && v <= 127) return Int8(static_cast<std::int8_t>(v));
  if (v >= -32768 && v <= 32767) return Int16(static_cast<std::int16_t>(v));
  return Int32(v);
}

ArchiveBytes& ArchiveBytes::Text(std::string_view s) { return s.size() <= 255 ? ShortText(s) : LongText(s); }

}  // namespace paseo
