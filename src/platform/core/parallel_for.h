#pragma once

#include <cstddef>
#include <functional>

namespace paseo {

// Runs work(i) for every i in 0 .. count-1 on up to `threads` threads, the caller's among them
// (1 or a count of 1: all on the caller's), each taking the next i as it finishes one. Returns
// when all are done. When any work throws, the others still run to their end and the exception
// of the lowest i is thrown again here, so that what a caller sees does not depend on timing.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

// The threads a reader uses for large files: the machine's cores, at most eight.
unsigned ReaderThreads();

}  // namespace paseo
