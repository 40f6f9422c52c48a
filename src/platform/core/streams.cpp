/*
 * Provides byte streams over memory and over stdio files behind one interface. The shared helpers
 * rest on the virtual Read, Write, Seek and Size, and the Buffer calls turn a short count into an
 * exception. The file stream tracks position and size by the counts stdio reports, so nothing else
 * may move the same FILE while it is in use. It also remembers the first write error, which Close
 * raises even if a later flush succeeds.
 */
#include "platform/core/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/exceptions.h"

namespace paseo {

std::int64_t TStream::Remaining() {
  const std::int64_t rest = Size() - Position();
  // A memory stream may stand past its end: with 5 bytes and position 8 this answers 0, not -3.
  return rest > 0 ? rest : 0;
}

void RaiseStreamEndsEarly() { throw EReadError("Stream read error: the data ends early"); }

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) RaiseStreamEndsEarly();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EStreamError("Stream write error");
}

// Reads and steps back, so it needs a stream that can seek; at the end nothing was read and the
// position stays.
bool TStream::PeekByte(std::uint8_t& byte) {
  if (Read(&byte, 1) != 1) return false;
  Seek(-1, soCurrent);
  return true;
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
  // After a seek past the end, resize fills the gap with zeros: 2 bytes written at position 6 of a
  // 4-byte stream make 8 bytes, with 4 and 5 zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

// Only a position before the start is refused. One past the end is kept without growing the data:
// Read then answers 0, and a Write grows it.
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

int TFileStream::Descriptor() const { return file_ != nullptr ? fileno(file_) : -1; }

TFileStream::TFileStream(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {
  // Known once here; reads and writes keep both up to date from now on.
  position_ = static_cast<std::int64_t>(ftello(file_));
  // On a pipe ftello answers -1 and the seek to the end fails, which leaves position and size at
  // 0.
  if (position_ < 0) position_ = 0;
  if (fseeko(file_, 0, SEEK_END) == 0) size_ = static_cast<std::int64_t>(ftello(file_));
  if (size_ < position_) size_ = position_;
  fseeko(file_, static_cast<off_t>(position_), SEEK_SET);
}

TFileStream::~TFileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

// A second call does nothing. The first error is kept, since it names the cause better than those
// that follow, and EIO stands in when errno was not set.
void TFileStream::Close() {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fflush(file_) != 0 && write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
  if (std::fclose(file_) != 0 && write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
  // Cleared before the throw, because fclose releases the FILE even when it fails and the
  // destructor must not close it again.
  file_ = nullptr;
  if (write_error_ != 0) throw EStreamError("Cannot write file \"" + name_ + "\": " + WriteFailureReason(write_error_));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (file_ == nullptr) throw EStreamError("Stream read error: \"" + name_ + "\" is closed");
  const std::size_t n = std::fread(buffer, 1, count, file_);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  if (file_ == nullptr) throw EStreamError("Stream write error: \"" + name_ + "\" is closed");
  errno = 0;
  const std::size_t n = std::fwrite(buffer, 1, count, file_);
  if (n != count) {
    // A short write is a failed one for a file (a full disk): said here, with the file's name
    // and the reason, rather than as a bare short count.
    if (write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
    throw EStreamError("Cannot write file \"" + name_ + "\": " + WriteFailureReason(write_error_));
  }
  position_ += static_cast<std::int64_t>(n);
  size_ = std::max(size_, position_);
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (file_ == nullptr) throw EStreamError("Stream seek error: \"" + name_ + "\" is closed");
  // Each origin becomes an absolute target. soEnd uses the tracked size, which counts bytes still
  // in stdio's buffer.
  const std::int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? position_ : size_);
  const std::int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek error in \"" + name_ + "\"");
  // Position() always ends here, as its target is the current position.
  if (target == position_) return position_;
  if (fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0)
    throw EStreamError("Stream seek error in \"" + name_ + "\"");
  position_ = target;
  return position_;
}

std::int64_t TFileStream::Size() { return size_; }

bool TFileStream::PeekByte(std::uint8_t& byte) {
  if (file_ == nullptr) throw EStreamError("Stream read error: \"" + name_ + "\" is closed");
  const int c = std::getc(file_);
  if (c == EOF) return false;
  // position_ is not touched, as the byte goes back; stdio guarantees one byte of push-back, which
  // is all this uses.
  std::ungetc(c, file_);
  byte = static_cast<std::uint8_t>(c);
  return true;
}

std::string WriteFailureReason(int errorNumber) {
  if (errorNumber == ENOSPC || errorNumber == EDQUOT) return "the disk is full";
  return std::strerror(errorNumber);
}

}  // namespace paseo
