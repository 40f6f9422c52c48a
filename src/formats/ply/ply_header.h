#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {

// A PLY file that cannot be read: "<file>: <what>".
class EPLYError : public Exception {
public:
  using Exception::Exception;
};

namespace ply {

enum PlyType : std::uint8_t { ptNone, ptInt8, ptUInt8, ptInt16, ptUInt16, ptInt32, ptUInt32, ptFloat32, ptFloat64 };

// The bytes a value of a type takes in a binary file (0 for ptNone).
int SizeOf(PlyType type);

enum PlyFormat : std::uint8_t { pfAscii, pfBinaryLittleEndian, pfBinaryBigEndian };

// A property of an element: a value, or a list (a count of countType, then that many values).
struct PlyProperty {
  std::string name;
  PlyType type = ptNone;
  PlyType countType = ptNone;  // ptNone: not a list
  bool IsList() const { return countType != ptNone; }
};

struct PlyElement {
  std::string name;
  std::int64_t count = 0;
  std::vector<PlyProperty> properties;
  // The bytes one item takes in a binary file when no property is a list; 0 otherwise.
  int FixedSize() const;
  // The fewest bytes one item can take in a binary file (lists empty).
  int LeastSize() const;
};

struct PlyHeader {
  PlyFormat format = pfAscii;
  std::vector<PlyElement> elements;
  std::size_t dataStart = 0;  // the first byte after end_header's line
};

// Properties an element may have; headers with more are refused.
inline constexpr std::size_t kMaxProperties = 1024;

// Reads the header at the start of bytes. Lines it does not know (comment, obj_info, and the
// free text some exporters put there) are passed over. Raises EPLYError naming fileName when the
// file does not start with "ply", the format is none of the three, a type or a count is
// unreadable, a property comes before any element, or end_header is missing.
PlyHeader ReadPlyHeader(std::string_view bytes, const std::string& fileName);

}  // namespace ply
}  // namespace paseo
