#pragma once

namespace paseo::bench {

// How many times operator new has run in this program so far. A program that links
// allocation_counter.cpp counts every allocation.
long AllocationCount();

}  // namespace paseo::bench
