#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/streams.h"

namespace paseo {

// The bytes of a stream from its position to its end, all at once, for readers that parse a
// whole file: a file is mapped into memory (read-only, its pages brought in by one call)
// rather than copied, since copying a large model and faulting in the copy's fresh pages costs
// more than parsing it; other streams are read into memory. Raises EStreamError when the
// stream holds more than maxBytes from its position, before anything is read.
class TStreamBytes {
public:
  TStreamBytes(TStream& stream, std::uint64_t maxBytes);
  ~TStreamBytes();
  TStreamBytes(const TStreamBytes&) = delete;
  TStreamBytes& operator=(const TStreamBytes&) = delete;

  std::string_view View() const { return view_; }

private:
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::unique_ptr<char[]> owned_;
  std::string_view view_;
};

}  // namespace paseo
