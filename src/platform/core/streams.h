#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

// The EReadError of a stream that ends before a read is complete. Readers that check a length
// against the stream before reading raise it themselves, so a truncated file reads the same
// whichever way it was found.
[[noreturn]] void RaiseStreamEndsEarly();

// A byte stream. Read may deliver fewer bytes than asked at the end; ReadBuffer and
// WriteBuffer deliver all or raise EReadError / EStreamError.
class TStream {
public:
  virtual ~TStream() = default;
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Answers the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t p) { Seek(p, soBeginning); }
  // Bytes from the position to the end, never negative.
  std::int64_t Remaining();

  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  // The next byte without moving past it; false at the end.
  virtual bool PeekByte(std::uint8_t& byte);
};

// A stream over bytes held in memory; writing past the end grows it.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  std::string AsString() const { return std::string(data_.begin(), data_.end()); }
  void Clear();

private:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

// A stream over an open file; closes it when destroyed. The stream keeps its own position and
// size, so that asking for them (as every count check does) costs no seek and keeps stdio's
// buffer; only a move to another place seeks.
class TFileStream : public TStream {
public:
  TFileStream(std::FILE* file, std::string name);
  // Closes without reporting: a save must call Close, which does.
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  // Through stdio's own push-back, so that peeking keeps the buffer and makes no system call.
  bool PeekByte(std::uint8_t& byte) override;
  const std::string& FileName() const { return name_; }
  // The file's descriptor (-1 once closed), for mapping it into memory.
  int Descriptor() const;
  // Writes what is buffered and closes the file; raises EStreamError "Cannot write file \"name\":
  // reason" when the data could not be written (a full disk), so that a failed save is never
  // taken for a good one. Further use of the stream is an error.
  void Close();
  // The system's error number of the first write that failed (0: none has).
  int WriteErrorNumber() const { return write_error_; }

private:
  std::FILE* file_;
  std::string name_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  int write_error_ = 0;
};

// Why a write failed, for messages: "the disk is full" for a full disk or quota, else the
// system's words.
std::string WriteFailureReason(int errorNumber);

}  // namespace paseo
