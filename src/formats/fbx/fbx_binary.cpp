#include <cstring>

#include "formats/fbx/fbx_document.h"
#include "platform/core/byte_reader.h"

namespace paseo {

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";  // 20 characters, then a zero byte, 0x1A and 0x00
constexpr std::size_t kHeaderBytes = 27;
// Every file the FBX SDK writes ends with these 16 bytes, after the footer's padding: a file
// without them was cut short.
constexpr std::uint8_t kClosing[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                       0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};

std::size_t ArrayItemSize(char type) {
  switch (type) {
    case 'd': case 'l': return 8;
    case 'f': case 'i': return 4;
    case 'b': case 'c': return 1;
    default: return 0;
  }
}

class BinaryParser {
public:
  BinaryParser(std::span<const std::uint8_t> bytes, FbxDocument& doc) : bytes_(bytes), doc_(doc) {}

  void Run() {
    doc_.version = ByteReader::Decode32(bytes_.data() + 23);
    if (doc_.version < 6000 || doc_.version >= 8000) doc_.Fail("version " + std::to_string(doc_.version) + " is not one Paseo reads");
    wide_ = doc_.version >= 7500;
    record_ = wide_ ? 25 : 13;
    doc_.nodes.push_back({});
    // A node record is at least a header long, so the file bounds the node count.
    doc_.nodes.reserve(1 + std::min<std::size_t>(bytes_.size() / record_, 1 << 20));
    const std::size_t end = List(kHeaderBytes, bytes_.size(), 0, 0, true);
    if (bytes_.size() - end < sizeof kClosing || std::memcmp(bytes_.data() + bytes_.size() - sizeof kClosing, kClosing, sizeof kClosing) != 0)
      doc_.Fail("the file ends before its closing bytes (cut short?)");
  }

private:
  std::uint64_t Word(std::size_t at) const {
    if (!wide_) return ByteReader::Decode32(bytes_.data() + at);
    return ByteReader::Decode32(bytes_.data() + at) | (std::uint64_t{ByteReader::Decode32(bytes_.data() + at + 4)} << 32);
  }

  [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
    doc_.Fail("byte " + std::to_string(at) + ": " + what);
  }

  // Reads the records from begin up to end under parent and returns where they stopped. A list
  // ends with a record of zeros (the top level always has one); a list that runs to its end
  // without one is accepted only where the parent's record leaves no bytes for it.
  std::size_t List(std::size_t begin, std::size_t end, int parent, int depth, bool top) {
    if (depth > kMaxFbxDepth) Fail(begin, "nodes nest deeper than " + std::to_string(kMaxFbxDepth) + " levels");
    std::size_t at = begin;
    int last = -1;
    while (true) {
      if (!top && at == end) return at;
      // Each record moves at forward by at least its header, so the loop ends.
      if (end - at < record_) Fail(at, top ? "the file ends inside its nodes (cut short?)" : "a node's children run past its end");
      const std::uint64_t next = Word(at);
      const std::uint64_t propertyCount = Word(at + (wide_ ? 8 : 4));
      const std::uint64_t propertyBytes = Word(at + (wide_ ? 16 : 8));
      const std::uint8_t nameLength = bytes_[at + record_ - 1];
      if (next == 0 && propertyCount == 0 && propertyBytes == 0 && nameLength == 0) {
        at += record_;
        if (!top && at != end) Fail(at, "bytes after the end of a node's children");
        return at;
      }
      if (next <= at || next > end) Fail(at, "a node's end lies outside its parent");
      // The name and values are measured from the record's header on: an end inside the header
      // would make their room negative.
      if (next - at < record_) Fail(at, "a node's end lies inside its own header");
      const std::size_t stop = static_cast<std::size_t>(next);
      const std::size_t nameAt = at + record_;
      if (nameLength > stop - nameAt) Fail(at, "a node's name runs past its end");
      const std::size_t propertiesAt = nameAt + nameLength;
      if (propertyBytes > stop - propertiesAt) Fail(at, "a node's values run past its end");
      const std::size_t childrenAt = propertiesAt + static_cast<std::size_t>(propertyBytes);
      // Each value takes at least two bytes.
      if (propertyCount > propertyBytes / 2) Fail(at, "a node claims more values than its bytes hold");

      const int index = static_cast<int>(doc_.nodes.size());
      FbxNode node;
      node.name = std::string_view(reinterpret_cast<const char*>(bytes_.data() + nameAt), nameLength);
      node.firstProperty = static_cast<std::uint32_t>(doc_.properties.size());
      node.propertyCount = static_cast<std::uint32_t>(propertyCount);
      doc_.nodes.push_back(node);
      if (last < 0)
        doc_.nodes[static_cast<std::size_t>(parent)].firstChild = index;
      else
        doc_.nodes[static_cast<std::size_t>(last)].nextSibling = index;
      last = index;
      Properties(propertiesAt, childrenAt, propertyCount);
      List(childrenAt, stop, index, depth + 1, false);
      at = stop;
    }
  }

  void Properties(std::size_t begin, std::size_t end, std::uint64_t count) {
    ByteReader r(bytes_.data() + begin, end - begin);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t at = begin + r.Position();
      if (r.Remaining() < 1) Fail(at, "a node's values run past their length");
      FbxProperty p;
      p.type = static_cast<char>(r.U8());
      std::size_t size = 0;
      switch (p.type) {
        case 'C': size = 1; break;
        case 'Y': size = 2; break;
        case 'I': case 'F': size = 4; break;
        case 'D': case 'L': size = 8; break;
        case 'S': case 'R':
          if (r.Remaining() < 4) Fail(at, "a string's length runs past the node's values");
          size = r.U32();
          p.count = static_cast<std::uint32_t>(size);
          break;
        case 'd': case 'f': case 'l': case 'i': case 'b': case 'c': {
          if (r.Remaining() < 12) Fail(at, "an array's header runs past the node's values");
          p.count = r.U32();
          const std::uint32_t encoding = r.U32();
          p.bytes = r.U32();
          if (encoding > 1) Fail(at, "an array of unknown encoding " + std::to_string(encoding));
          p.encoding = static_cast<std::uint8_t>(encoding);
          if (encoding == 0 && std::uint64_t{p.count} * ArrayItemSize(p.type) != p.bytes)
            Fail(at, "an array of " + std::to_string(p.count) + " items stored in " + std::to_string(p.bytes) + " bytes");
          size = p.bytes;
          break;
        }
        default: Fail(at, std::string("a value of unknown type ") + std::to_string(static_cast<unsigned char>(p.type)));
      }
      if (size > r.Remaining()) Fail(at, "a value runs past the node's values");
      if (p.type == 'C' || p.type == 'Y' || p.type == 'I' || p.type == 'F' || p.type == 'D' || p.type == 'L') p.count = 1;
      p.data = r.Here();
      r.Skip(size);
      doc_.properties.push_back(p);
    }
    if (!r.AtEnd()) Fail(begin + r.Position(), "a node's values are shorter than their length");
  }

  std::span<const std::uint8_t> bytes_;
  FbxDocument& doc_;
  bool wide_ = false;
  std::size_t record_ = 13;
};

}  // namespace

bool IsBinaryFbx(std::span<const std::uint8_t> bytes) {
  // The words alone: a file whose bytes after them were damaged is still told as binary.
  return bytes.size() >= 18 && std::memcmp(bytes.data(), kMagic, 18) == 0;
}

FbxDocument ParseBinaryFbx(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  FbxDocument doc;
  doc.fileName = fileName;
  doc.binary = true;
  doc.inputBytes = bytes.size();
  if (bytes.size() < kHeaderBytes) doc.Fail("the file ends inside its header (cut short?)");
  if (std::memcmp(bytes.data(), kMagic, 21) != 0 || bytes[21] != 0x1A || bytes[22] != 0)
    doc.Fail("its header is damaged (not a binary FBX file?)");
  BinaryParser(bytes, doc).Run();
  return doc;
}

}  // namespace paseo
