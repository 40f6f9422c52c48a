#pragma once

namespace paseo::bench {

// How many times operator new has run in this program so far. A program that links
// allocation_counter.cpp counts every allocation.
long AllocationCount();

// Bytes held through operator new now, and the most held since the last ResetPeakBytes.
long LiveBytes();
long PeakBytes();
void ResetPeakBytes();

}  // namespace paseo::bench
