/*
 * Checks the growable lists through several item types: how count and capacity move apart, what
 * copying, moving and cutting leave behind, and the arithmetic of the vector lists. Appending to a
 * full list adds room for sixteen items, while SetCapacity and SetCount can give exact sizes. Bad
 * indices and unequal lengths raise EAssertionFailed.
 */
#include "platform/core/vector_lists.h"

#include <gtest/gtest.h>

namespace paseo {
namespace {

TEST(GrowableList, AppendGrowsCapacityBySixteenWhenFull) {
  TAffineVectorList list;
  EXPECT_EQ(list.Capacity(), 0);
  list.Add({1, 2, 3});
  EXPECT_EQ(list.Capacity(), 16);
  for (int i = 1; i < 16; ++i) list.Add({});
  EXPECT_EQ(list.Capacity(), 16);
  list.Add({});
  EXPECT_EQ(list.Capacity(), 32);
  EXPECT_EQ(list.Count(), 17);
  EXPECT_EQ(list[0], (TAffineVector{1, 2, 3}));
}

TEST(GrowableList, ManyAppendsStillReportGrowthBySixteen) {
  TIntegerList list;
  for (int i = 0; i < 1000; ++i) list.Add(i);
  // 1008 is 63 * 16, the first multiple of sixteen that holds 1000 items.
  EXPECT_EQ(list.Capacity(), 1008);
  EXPECT_EQ(list[999], 999);
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), 3);
  // Growing through SetCount takes exactly the five places needed, not a step of sixteen, and
  // fills the new ones with zero.
  list.SetCount(5);
  EXPECT_EQ(list.Capacity(), 5);
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(list[4], 0);
}

TEST(GrowableList, MoveLeavesTheSourceEmptyAndUsable) {
  TIntegerList a;
  a.AddSerie(1, 20);
  TIntegerList b(std::move(a));
  EXPECT_EQ(b.Count(), 20);
  EXPECT_EQ(a.Count(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(a.Capacity(), 0);
  a.Add(5);
  EXPECT_EQ(a[0], 5);
  TIntegerList c;
  c = std::move(b);
  EXPECT_EQ(c.Count(), 20);
  EXPECT_EQ(b.Count(), 0);
  b.Add(6);
  EXPECT_EQ(b[0], 6);
}

TEST(GrowableList, RaisingTheCountFillsZerosEvenOverOldItems) {
  TIntegerList list;
  list.Add(7);
  list.Add(8);
  list.SetCount(1);
  // The 8 cut off by SetCount(1) must not come back here: items 1 and 2 are zero.
  list.SetCount(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], 7);
  EXPECT_EQ(list[1], 0);
  EXPECT_EQ(list[2], 0);
}

TEST(GrowableList, ClearReleasesCapacityAndAssignCopiesExactly) {
  TTexPointList a;
  a.SetCapacity(100);
  a.Add({1, 2});
  TTexPointList b;
  b.Add({9, 9});
  b.Add({8, 8});
  b = a;
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(b[0], (TTexPoint{1, 2}));
  EXPECT_EQ(b.Capacity(), 16);  // kept for later copies
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 0);
}

TEST(GrowableList, SmallerCapacityCutsTheCountAndBadIndicesAreAssertions) {
  TIntegerList list;
  list.AddSerie(10, 5);
  // AddSerie gave 10 to 14; only 10 and 11 stay, so index 2 is now out of range.
  list.SetCapacity(2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], 11);
  try {
    (void)list[2];
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u);
  }
  EXPECT_THROW(list.Delete(-1), EAssertionFailed);
  list.Insert(0, 5);
  EXPECT_EQ(list[0], 5);
  EXPECT_EQ(list[1], 10);
}

TEST(VectorList, BoundsSumTranslateNormaliseAndBlend) {
  TAffineVectorList a;
  a.Add({1, -2, 3});
  a.Add({-4, 5, 0});
  TAffineVector min, max;
  // Each axis is judged alone: min takes x from the second item and y from the first.
  a.GetExtents(min, max);
  EXPECT_EQ(min, (TAffineVector{-4, -2, 0}));
  EXPECT_EQ(max, (TAffineVector{1, 5, 3}));
  EXPECT_EQ(a.Sum(), (TAffineVector{-3, 3, 3}));
  a.Translate({1, 1, 1});
  EXPECT_EQ(a[1], (TAffineVector{-3, 6, 1}));

  TAffineVectorList b;
  b.Add({0, 0, 0});
  b.Add({3, 0, 4});
  b.Normalize();
  EXPECT_EQ(b[0], (TAffineVector{0, 0, 0}));
  EXPECT_FLOAT_EQ(b[1].x, 0.6f);

  TAffineVectorList out;
  // Item 0 blends (2, -1, 4) with zero, so x is 1; item 1 blends y = 6 with 0, which gives 3.
  out.Lerp(a, b, 0.5f);
  EXPECT_FLOAT_EQ(out[0].x, 1.0f);
  EXPECT_FLOAT_EQ(out[1].y, 3.0f);
  const int capacity = out.Capacity();
  out.Lerp(a, b, 0.25f);  // blending again keeps the storage
  EXPECT_EQ(out.Capacity(), capacity);

  TAffineVectorList shorter;
  shorter.Add({});
  EXPECT_THROW(out.Lerp(a, shorter, 0.5f), EAssertionFailed);
}

TEST(VectorList, EmptyListHasZeroExtents) {
  TVectorList v;
  // Starting from ones proves that an empty list writes the results instead of leaving them.
  TVector min{1, 1, 1, 1}, max{1, 1, 1, 1};
  v.GetExtents(min, max);
  EXPECT_EQ(min, TVector{});
  EXPECT_EQ(max, TVector{});
}

}  // namespace
}  // namespace paseo
