#pragma once

#include <cstdint>

namespace paseo {

// A stamp that moves whenever an object changes, so that a renderer can keep what it built
// from the object until the stamp moves. Stamps come from one process-wide counter: a stamp
// never repeats, and the newest of several parts' stamps tells whether any of them changed.
std::uint64_t NextRevision();

class TRevision {
public:
  std::uint64_t Value() const { return value_; }
  void Bump() { value_ = NextRevision(); }

private:
  std::uint64_t value_ = NextRevision();
};

}  // namespace paseo
