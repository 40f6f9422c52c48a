#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/3ds/chunk_data_3ds.h"

namespace paseo {

// What comes before a chunk's children: a fixed number of bytes (0 for pure containers), one
// string, the face array, the keyframer's two headers, or the whole data (no children).
enum TChunkPrefixKind3DS : std::uint8_t { cpkFixed, cpkString, cpkFaces, cpkKeyframeHeader, cpkNodeHeader, cpkWhole };

TChunkPrefixKind3DS ChunkPrefixKind3DS(std::uint16_t id);
// The byte count of a cpkFixed prefix.
std::uint32_t ChunkPrefixSize3DS(std::uint16_t id);

// Decodes the data of a chunk of the id from its bytes after the header (size bytes, the
// subchunks included); none for ids without data. Data shorter than the layout needs is the
// invalid-chunk error; a string without its zero byte ends at the end of the chunk.
std::unique_ptr<TChunkData3DS> DecodeChunkData3DS(std::uint16_t id, const std::uint8_t* bytes, std::size_t size);

}  // namespace paseo
