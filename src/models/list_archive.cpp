/*
 * Writes and reads the growable lists as a short header followed by the raw item memory. WriteBase
 * and ReadBase do the work for all four list kinds, and the item type comes from the list itself.
 * The two vector lists add a trailing version that both sides must handle, or whatever follows in
 * the archive would be read from the wrong place.
 */
#include "models/list_archive.h"

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "archive/persistent_object.h"

namespace paseo {

namespace {

// Items are copied as raw memory and their size goes into the record, so padding or a changed type
// would alter the format.
static_assert(sizeof(TAffineVector) == 12 && sizeof(TVector) == 16 && sizeof(TTexPoint) == 8);

// Items are little-endian 32-bit words; on a big-endian host each word is turned around.
void SwapWordsIfBigEndian(void* data, std::size_t bytes) {
  if constexpr (std::endian::native == std::endian::big) {
    auto* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
      std::swap(p[i], p[i + 3]);
      std::swap(p[i + 1], p[i + 2]);
    }
  } else {
    (void)data;
    (void)bytes;
  }
}

template <class List>
void WriteBase(TVirtualWriter& writer, const List& list) {
  using Item = std::remove_cvref_t<decltype(*list.Data())>;
  const std::size_t bytes = static_cast<std::size_t>(list.Count()) * sizeof(Item);
  // Two affine vectors give 0, 2, 12 and then 24 bytes. An empty list still writes the three
  // header numbers.
  writer.WriteInt(0);
  writer.WriteInt(list.Count());
  writer.WriteInt(static_cast<std::int32_t>(sizeof(Item)));
  if (bytes == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    writer.WriteBytes(list.Data(), bytes);
  } else {
    // The list is const, so the words are swapped in a copy.
    std::string copy(reinterpret_cast<const char*>(list.Data()), bytes);
    SwapWordsIfBigEndian(copy.data(), bytes);
    writer.WriteBytes(copy.data(), bytes);
  }
}

template <class List>
void ReadBase(TVirtualReader& reader, List& list, const char* className) {
  using Item = std::remove_cvref_t<decltype(*list.Data())>;
  const std::int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownVersion(className, version);
  const std::int32_t count = reader.ReadInt();
  const std::int32_t itemSize = reader.ReadInt();
  if (itemSize != static_cast<std::int32_t>(sizeof(Item)))
    throw EReadError(std::string(className) + ": item size " + std::to_string(itemSize) + ", expected " +
                     std::to_string(sizeof(Item)));
  // Must stay ahead of the resizing below: a negative or oversized count is refused before memory
  // is reserved for it.
  reader.CheckCount(count, itemSize, "item count");
  list.SetCount(0);
  list.SetCapacity(count);
  list.SetCount(count);
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Item);
  if (bytes == 0) return;
  reader.ReadBytes(list.Data(), bytes);
  SwapWordsIfBigEndian(list.Data(), bytes);
}

// Has to be consumed even when the list is empty, because the writer adds it regardless of the
// count.
void ReadVectorPart(TVirtualReader& reader, const char* className) {
  const std::int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownVersion(className, version);
}

}  // namespace

void WriteListRecord(TVirtualWriter& writer, const TIntegerList& list) { WriteBase(writer, list); }
void WriteListRecord(TVirtualWriter& writer, const TTexPointList& list) { WriteBase(writer, list); }

void WriteListRecord(TVirtualWriter& writer, const TAffineVectorList& list) {
  WriteBase(writer, list);
  writer.WriteInt(0);
}

void WriteListRecord(TVirtualWriter& writer, const TVectorList& list) {
  WriteBase(writer, list);
  writer.WriteInt(0);
}

void ReadListRecord(TVirtualReader& reader, TIntegerList& list) { ReadBase(reader, list, "TIntegerList"); }
void ReadListRecord(TVirtualReader& reader, TTexPointList& list) { ReadBase(reader, list, "TTexPointList"); }

void ReadListRecord(TVirtualReader& reader, TAffineVectorList& list) {
  ReadBase(reader, list, "TAffineVectorList");
  ReadVectorPart(reader, "TAffineVectorList");
}

void ReadListRecord(TVirtualReader& reader, TVectorList& list) {
  ReadBase(reader, list, "TVectorList");
  ReadVectorPart(reader, "TVectorList");
}

}  // namespace paseo
