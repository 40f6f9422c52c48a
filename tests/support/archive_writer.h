#pragma once

// The archive writer lives with the other file writers, which the sample generator shares.
#include "writers/archive_writer.h"

namespace paseo::test {
using paseo::ArchiveBytes;
}  // namespace paseo::test
