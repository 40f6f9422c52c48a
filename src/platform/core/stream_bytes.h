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
  // writable: the bytes may be changed in place (a parser that ends its strings where they lie):
  // a mapped file is mapped copy-on-write, so only the pages written to are copied, and the
  // file itself never changes.
  TStreamBytes(TStream& stream, std::uint64_t maxBytes, bool writable = false);
  ~TStreamBytes();
  TStreamBytes(const TStreamBytes&) = delete;
  TStreamBytes& operator=(const TStreamBytes&) = delete;

  std::string_view View() const { return view_; }
  // The bytes to change in place; only for bytes made writable (null otherwise).
  char* MutableData() const { return writable_ ? const_cast<char*>(view_.data()) : nullptr; }

private:
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::unique_ptr<char[]> owned_;
  std::string_view view_;
  bool writable_ = false;
};

}  // namespace paseo
