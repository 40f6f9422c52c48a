#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/vector_types.h"

namespace paseo {

// A growable list with an explicit count and capacity: raising the count fills new items with
// zeros, an append into a full list grows the capacity by GrowthDelta items, Clear releases
// everything, and assignment copies count and items exactly. The capacity is the one the list
// reports; the storage underneath grows at least geometrically, so that n appends cost O(n)
// rather than one reallocation per GrowthDelta items.
template <class T>
class TGrowableList {
public:
  static constexpr int GrowthDelta = 16;

  TGrowableList() = default;
  TGrowableList(const TGrowableList& other) { Assign(other); }
  TGrowableList& operator=(const TGrowableList& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  // A move leaves the source empty (no count without storage).
  TGrowableList(TGrowableList&& other) noexcept
      : items_(std::move(other.items_)), count_(std::exchange(other.count_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {
    other.items_.clear();
  }
  TGrowableList& operator=(TGrowableList&& other) noexcept {
    if (this != &other) {
      items_ = std::move(other.items_);
      other.items_.clear();
      count_ = std::exchange(other.count_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  bool Empty() const { return count_ == 0; }

  // Raising the count grows the capacity to at least the count; new items are zero.
  void SetCount(int n) {
    PASEO_ASSERT(n >= 0);
    if (n > Capacity()) SetCapacity(n);
    for (int i = count_; i < n; ++i) items_[static_cast<std::size_t>(i)] = T{};
    count_ = n;
  }

  // A capacity below the count cuts the count.
  void SetCapacity(int n) {
    PASEO_ASSERT(n >= 0);
    if (count_ > n) count_ = n;
    capacity_ = n;
    const std::size_t wanted = static_cast<std::size_t>(n);
    if (wanted > items_.size()) {
      items_.resize(std::max(wanted, items_.size() * 2));
    } else if (wanted < items_.size() / 2) {
      // Asked to shrink well below the storage: give the memory back.
      std::vector<T>(items_.begin(), items_.begin() + n).swap(items_);
    }
  }

  int Add(const T& item) {
    if (count_ == Capacity()) SetCapacity(Capacity() + GrowthDelta);
    items_[static_cast<std::size_t>(count_)] = item;
    return count_++;
  }

  void AddList(const TGrowableList& other) {
    if (count_ + other.count_ > Capacity()) SetCapacity(count_ + other.count_);
    for (int i = 0; i < other.count_; ++i) items_[static_cast<std::size_t>(count_ + i)] = other.items_[static_cast<std::size_t>(i)];
    count_ += other.count_;
  }

  void Insert(int index, const T& item) {
    PASEO_ASSERT(index >= 0 && index <= count_);
    if (count_ == Capacity()) SetCapacity(Capacity() + GrowthDelta);
    for (int i = count_; i > index; --i) items_[static_cast<std::size_t>(i)] = items_[static_cast<std::size_t>(i - 1)];
    items_[static_cast<std::size_t>(index)] = item;
    ++count_;
  }

  void Delete(int index) {
    PASEO_ASSERT(index >= 0 && index < count_);
    for (int i = index; i + 1 < count_; ++i) items_[static_cast<std::size_t>(i)] = items_[static_cast<std::size_t>(i + 1)];
    --count_;
  }

  void Clear() {
    items_.clear();
    items_.shrink_to_fit();
    count_ = 0;
    capacity_ = 0;
  }

  // An exact copy of count and items. The capacity only grows, so that copying into a list
  // again and again (an animation applying frames) never reallocates.
  void Assign(const TGrowableList& other) {
    if (Capacity() < other.count_) SetCapacity(other.count_);
    std::copy(other.items_.begin(), other.items_.begin() + other.count_, items_.begin());
    count_ = other.count_;
  }

  T& operator[](int i) {
    PASEO_ASSERT(i >= 0 && i < count_);
    return items_[static_cast<std::size_t>(i)];
  }
  const T& operator[](int i) const {
    PASEO_ASSERT(i >= 0 && i < count_);
    return items_[static_cast<std::size_t>(i)];
  }

  // Unchecked access for inner loops.
  T* Data() { return items_.data(); }
  const T* Data() const { return items_.data(); }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + count_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + count_; }

  friend bool operator==(const TGrowableList& a, const TGrowableList& b) {
    if (a.count_ != b.count_) return false;
    for (int i = 0; i < a.count_; ++i)
      if (!(a.items_[static_cast<std::size_t>(i)] == b.items_[static_cast<std::size_t>(i)])) return false;
    return true;
  }

private:
  std::vector<T> items_;  // size() is the storage, never below the capacity
  int count_ = 0;
  int capacity_ = 0;
};

class TAffineVectorList : public TGrowableList<TAffineVector> {
public:
  using TGrowableList::TGrowableList;
  // Per-axis minimum and maximum; both zero for an empty list.
  void GetExtents(TAffineVector& min, TAffineVector& max) const;
  TAffineVector Sum() const;
  void Translate(const TAffineVector& delta);
  // Each item times 1/length; a zero item stays zero.
  void Normalize();
  // this := a + (b - a) * t item by item; a and b must have the same count.
  void Lerp(const TAffineVectorList& a, const TAffineVectorList& b, float t);
};

class TVectorList : public TGrowableList<TVector> {
public:
  using TGrowableList::TGrowableList;
  void GetExtents(TVector& min, TVector& max) const;
  TVector Sum() const;
  // Adds delta to x, y and z of every item; w is kept.
  void Translate(const TAffineVector& delta);
  void Normalize();
  void Lerp(const TVectorList& a, const TVectorList& b, float t);
};

class TTexPointList : public TGrowableList<TTexPoint> {
public:
  using TGrowableList::TGrowableList;
  void GetExtents(TTexPoint& min, TTexPoint& max) const;
  TTexPoint Sum() const;
  void Translate(const TTexPoint& delta);
  void Lerp(const TTexPointList& a, const TTexPointList& b, float t);
};

class TIntegerList : public TGrowableList<std::int32_t> {
public:
  using TGrowableList::TGrowableList;
  // Appends first, first + 1, ..., first + count - 1.
  void AddSerie(std::int32_t first, std::int32_t count);
  std::int64_t Sum() const;
};

}  // namespace paseo
