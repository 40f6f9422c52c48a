/*
 * Reduces, shifts, normalizes and blends whole lists of vectors, texture points and integers.
 * Extents and sums only read, translating and normalizing rewrite items in place, and blending and
 * appending a series change the count. The blends size the target first and then write through
 * unchecked Data() pointers, so they rely on the assertion that both inputs have equal counts.
 */
#include "platform/core/vector_lists.h"

#include <cmath>

namespace paseo {

void TAffineVectorList::GetExtents(TAffineVector& min, TAffineVector& max) const {
  min = max = TAffineVector{};
  if (Empty()) return;
  // Starting from the first item keeps a false zero out of the result: x values 2 and 5 give 2 and
  // 5, not 0 and 5.
  min = max = Data()[0];
  for (const TAffineVector& v : *this) {
    min = MinVector(min, v);
    max = MaxVector(max, v);
  }
}

TAffineVector TAffineVectorList::Sum() const {
  TAffineVector s;
  for (const TAffineVector& v : *this) s += v;
  return s;
}

void TAffineVectorList::Translate(const TAffineVector& delta) {
  for (TAffineVector& v : *this) v += delta;
}

void TAffineVectorList::Normalize() {
  for (TAffineVector& v : *this) v = Normalized(v);
}

void TAffineVectorList::Lerp(const TAffineVectorList& a, const TAffineVectorList& b, float t) {
  PASEO_ASSERT(a.Count() == b.Count());
  if (Capacity() < a.Count()) SetCapacity(a.Count());
  SetCount(a.Count());
  const TAffineVector* pa = a.Data();
  const TAffineVector* pb = b.Data();
  TAffineVector* out = Data();
  // Each result depends only on the items at the same index, so this list may itself be a or b.
  for (int i = 0; i < a.Count(); ++i) out[i] = paseo::Lerp(pa[i], pb[i], t);
}

void TVectorList::GetExtents(TVector& min, TVector& max) const {
  min = max = TVector{};
  if (Empty()) return;
  min = max = Data()[0];
  for (const TVector& v : *this)
    for (int k = 0; k < 4; ++k) {
      if (v[k] < min[k]) min[k] = v[k];
      if (v[k] > max[k]) max[k] = v[k];
    }
}

TVector TVectorList::Sum() const {
  TVector s;
  // w is summed like the other three, so four items with w = 1 give w = 4.
  for (const TVector& v : *this)
    for (int k = 0; k < 4; ++k) s[k] += v[k];
  return s;
}

void TVectorList::Translate(const TAffineVector& delta) {
  for (TVector& v : *this) {
    v.x += delta.x;
    v.y += delta.y;
    v.z += delta.z;
  }
}

void TVectorList::Normalize() {
  for (TVector& v : *this) {
    // Only x, y and z make up the length and are scaled; w keeps its value.
    const TAffineVector n = Normalized(v.Affine());
    v.x = n.x;
    v.y = n.y;
    v.z = n.z;
  }
}

void TVectorList::Lerp(const TVectorList& a, const TVectorList& b, float t) {
  PASEO_ASSERT(a.Count() == b.Count());
  SetCount(a.Count());
  for (int i = 0; i < a.Count(); ++i)
    for (int k = 0; k < 4; ++k) Data()[i][k] = a.Data()[i][k] + (b.Data()[i][k] - a.Data()[i][k]) * t;
}

void TTexPointList::GetExtents(TTexPoint& min, TTexPoint& max) const {
  min = max = TTexPoint{};
  if (Empty()) return;
  min = max = Data()[0];
  for (const TTexPoint& p : *this) {
    if (p.s < min.s) min.s = p.s;
    if (p.t < min.t) min.t = p.t;
    if (p.s > max.s) max.s = p.s;
    if (p.t > max.t) max.t = p.t;
  }
}

TTexPoint TTexPointList::Sum() const {
  TTexPoint s;
  for (const TTexPoint& p : *this) {
    s.s += p.s;
    s.t += p.t;
  }
  return s;
}

void TTexPointList::Translate(const TTexPoint& delta) {
  for (TTexPoint& p : *this) {
    p.s += delta.s;
    p.t += delta.t;
  }
}

void TTexPointList::Lerp(const TTexPointList& a, const TTexPointList& b, float t) {
  PASEO_ASSERT(a.Count() == b.Count());
  SetCount(a.Count());
  for (int i = 0; i < a.Count(); ++i)
    Data()[i] = {a.Data()[i].s + (b.Data()[i].s - a.Data()[i].s) * t,
                 a.Data()[i].t + (b.Data()[i].t - a.Data()[i].t) * t};
}

void TIntegerList::AddSerie(std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  // One growth to the exact total replaces repeated steps of GrowthDelta: 10 items in a capacity
  // of 16, with 20 to add, make it 30.
  if (Count() + count > Capacity()) SetCapacity(Count() + count);
  for (std::int32_t i = 0; i < count; ++i) Add(first + i);
}

std::int64_t TIntegerList::Sum() const {
  // 64 bits hold totals beyond the item type: 2147483647 + 1 gives 2147483648.
  std::int64_t s = 0;
  for (std::int32_t v : *this) s += v;
  return s;
}

}  // namespace paseo
