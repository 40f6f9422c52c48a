#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/streams.h"

namespace paseo {

// Tags of the archive encoding: one byte before every value.
enum TArchiveTag : std::uint8_t {
  atListClose = 0,
  atListOpen = 1,
  atInt8 = 2,
  atInt16 = 3,
  atInt32 = 4,
  atExtended = 5,
  atString = 6,
  atFalse = 8,
  atTrue = 9,
  atLongString = 12,
  atWideString = 18,
  atUtf8String = 20,
};

// Reads archive values from a stream it does not own.
class TVirtualReader {
public:
  explicit TVirtualReader(TStream& stream) : stream_(stream) {}
  virtual ~TVirtualReader() = default;

  TStream& Stream() { return stream_; }
  virtual const char* ClassName() const = 0;

  virtual void ReadBytes(void* buffer, std::size_t count) = 0;
  virtual std::uint8_t PeekTag() = 0;
  virtual std::int32_t ReadInt() = 0;
  virtual bool ReadBool() = 0;
  virtual std::string ReadText() = 0;
  virtual long double ReadReal() = 0;
  virtual void ReadListOpen() = 0;
  virtual void ReadListClose() = 0;
  virtual bool AtListEnd() = 0;

  // A count that announces that many items of itemSize bytes each: raises EReadError unless it
  // is not negative and that many bytes can still follow in the stream (an item size below 1
  // counts as 1). Guards allocations sized from the data.
  void CheckCount(std::int64_t count, std::int64_t itemSize, const char* what);

protected:
  TStream& stream_;
};

// Writes archive values to a stream it does not own.
class TVirtualWriter {
public:
  explicit TVirtualWriter(TStream& stream) : stream_(stream) {}
  virtual ~TVirtualWriter() = default;

  TStream& Stream() { return stream_; }

  virtual void WriteBytes(const void* buffer, std::size_t count) = 0;
  virtual void WriteInt(std::int32_t value) = 0;
  virtual void WriteBool(bool value) = 0;
  virtual void WriteText(const std::string& value) = 0;
  virtual void WriteReal(long double value) = 0;
  virtual void WriteListOpen() = 0;
  virtual void WriteListClose() = 0;

protected:
  TStream& stream_;
};

class TBinaryReader : public TVirtualReader {
public:
  using TVirtualReader::TVirtualReader;
  const char* ClassName() const override { return "TBinaryReader"; }

  void ReadBytes(void* buffer, std::size_t count) override;
  std::uint8_t PeekTag() override;
  std::int32_t ReadInt() override;
  bool ReadBool() override;
  std::string ReadText() override;
  long double ReadReal() override;
  void ReadListOpen() override;
  void ReadListClose() override;
  bool AtListEnd() override;

private:
  std::uint8_t ReadTag();
  [[noreturn]] void ReadTypeError();
  std::int32_t ReadLength(const char* what, std::int64_t unitSize);
};

class TBinaryWriter : public TVirtualWriter {
public:
  using TVirtualWriter::TVirtualWriter;

  void WriteBytes(const void* buffer, std::size_t count) override;
  void WriteInt(std::int32_t value) override;
  void WriteBool(bool value) override;
  void WriteText(const std::string& value) override;
  void WriteReal(long double value) override;
  void WriteListOpen() override;
  void WriteListClose() override;
};

// "Reader class" and "writer class": how the stream conveniences create their reader or
// writer. A null class means the default (TBinaryReader / TBinaryWriter).
using TReaderClass = std::unique_ptr<TVirtualReader> (*)(TStream&);
using TWriterClass = std::unique_ptr<TVirtualWriter> (*)(TStream&);

std::unique_ptr<TVirtualReader> CreateBinaryReader(TStream& stream);
std::unique_ptr<TVirtualWriter> CreateBinaryWriter(TStream& stream);

}  // namespace paseo
