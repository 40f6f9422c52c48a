#pragma once

#include "archive/binary_archive.h"
#include "platform/core/vector_lists.h"

namespace paseo {

// The archive form of the growable lists: version 0, count, item size, the raw items
// little-endian; the vector lists add a second version 0. Reading rejects an item size other
// than the list kind's and a count that is negative or runs past the data, before allocating.
void WriteListRecord(TVirtualWriter& writer, const TIntegerList& list);
void WriteListRecord(TVirtualWriter& writer, const TTexPointList& list);
void WriteListRecord(TVirtualWriter& writer, const TAffineVectorList& list);
void WriteListRecord(TVirtualWriter& writer, const TVectorList& list);

void ReadListRecord(TVirtualReader& reader, TIntegerList& list);
void ReadListRecord(TVirtualReader& reader, TTexPointList& list);
void ReadListRecord(TVirtualReader& reader, TAffineVectorList& list);
void ReadListRecord(TVirtualReader& reader, TVectorList& list);

}  // namespace paseo
