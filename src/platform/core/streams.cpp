#include "platform/core/streams.h"

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"

namespace paseo {

std::int64_t TStream::Remaining() {
  const std::int64_t rest = Size() - Position();
  return rest > 0 ? rest : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EReadError("Stream read error: the data ends early");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EStreamError("Stream write error");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - position_);
  if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == soCurrent) base = static_cast<std::int64_t>(position_);
  if (origin == soEnd) base = static_cast<std::int64_t>(data_.size());
  const std::int64_t p = base + offset;
  if (p < 0) throw EStreamError("Stream seek error: position before the start");
  position_ = static_cast<std::size_t>(p);
  return p;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

TFileStream::~TFileStream() { std::fclose(file_); }

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  return std::fread(buffer, 1, count, file_);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return std::fwrite(buffer, 1, count, file_);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
  if (fseeko(file_, static_cast<off_t>(offset), whence) != 0)
    throw EStreamError("Stream seek error in \"" + name_ + "\"");
  return static_cast<std::int64_t>(ftello(file_));
}

std::int64_t TFileStream::Size() {
  const off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  const off_t size = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return static_cast<std::int64_t>(size);
}

}  // namespace paseo
