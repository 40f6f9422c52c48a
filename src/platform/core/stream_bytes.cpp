#include "platform/core/stream_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/core/exceptions.h"

namespace paseo {

TStreamBytes::TStreamBytes(TStream& stream, std::uint64_t maxBytes, bool writable) : writable_(writable) {
  const std::int64_t position = stream.Position();
  const std::int64_t size = stream.Size();
  const std::uint64_t count = size > position ? static_cast<std::uint64_t>(size - position) : 0;
  if (count > maxBytes) throw EStreamError("Stream too large: " + std::to_string(count) + " bytes");
  if (count == 0) return;
  if (auto* file = dynamic_cast<TFileStream*>(&stream)) {
    struct stat info{};
    const int fd = file->Descriptor();
    // Only a regular file whose size is what the stream says can be mapped safely: a file
    // that shrinks under a mapping would fault on access.
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == size) {
      void* map = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      // Writable only after the pages came in read-only: populating a writable private mapping
      // would copy every page at once.
      if (map != MAP_FAILED && writable && mprotect(map, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE) != 0) {
        munmap(map, static_cast<std::size_t>(size));
        map = MAP_FAILED;
      }
      if (map != MAP_FAILED) {
        map_ = map;
        map_size_ = static_cast<std::size_t>(size);
        view_ = std::string_view(static_cast<const char*>(map) + position, static_cast<std::size_t>(count));
        return;
      }
    }
  }
  owned_.reset(new char[count]);  // no zero fill: every byte is read over
  stream.ReadBuffer(owned_.get(), static_cast<std::size_t>(count));
  view_ = std::string_view(owned_.get(), static_cast<std::size_t>(count));
}

TStreamBytes::~TStreamBytes() {
  if (map_ != nullptr) munmap(map_, map_size_);
}

}  // namespace paseo
