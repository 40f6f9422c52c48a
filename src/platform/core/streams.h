#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paseo {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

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

// A stream over an open file; closes it when destroyed.
class TFileStream : public TStream {
public:
  TFileStream(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  const std::string& FileName() const { return name_; }

private:
  std::FILE* file_;
  std::string name_;
};

}  // namespace paseo
