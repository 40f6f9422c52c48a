/*
 * Checks the scene tree: the matrices and boxes its objects derive from position, direction, up
 * and scale, name lookup, the progress order, ownership of children and behaviours, and change
 * notification. Most tests build a small tree under a scene's root, change it, and compare the
 * result with values worked out by hand. Matrices hold the axes and the position in rows, so
 * points multiply from the left and a child's matrix comes before its parent's. The progress and
 * destruction tests share one static log, which has to be cleared before its contents are
 * compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "platform/scene/shapes.h"
#include "recording_behaviour.h"
#include "support/vector_expect.h"

namespace paseo {
namespace {

using test::ExpectNear;

using test::RecordingBehaviour;
using ::testing::ElementsAre;

void ExpectBox(const TAABB& box, const TAffineVector& min, const TAffineVector& max) {
  ExpectNear(box.min, min);
  ExpectNear(box.max, max);
}

// The parent owns the new child, so the returned reference holds only until the child or an
// ancestor is destroyed. Nothing keeps names unique, and the lookup tests rely on that.
TBaseSceneObject& Named(TBaseSceneObject& parent, const char* name) {
  TBaseSceneObject& child = parent.AddNewChild<TDummyCube>();
  child.SetName(name);
  return child;
}

TEST(SceneObject, LocalMatrixHoldsLeftUpDirectionScaledAndThePosition) {
  TDummyCube o;
  EXPECT_EQ(o.LocalMatrix(), IdentityMatrix());
  // Up is left at its default (0, 1, 0), so left is (0, 1, 0) x (1, 0, 0) = (0, 0, -1), and the x
  // scale of 2 makes it (0, 0, -2).
  o.SetDirection({1, 0, 0});
  o.SetScale({2, 3, 4});
  o.SetPosition({5, 6, 7});
  const TMatrix m = o.LocalMatrix();
  // left = up x direction
  ExpectNear(m.Row(0), {0, 0, -2});
  ExpectNear(m.Row(1), {0, 3, 0});
  ExpectNear(m.Row(2), {4, 0, 0});
  ExpectNear(m.Row(3), {5, 6, 7});
}

TEST(SceneObject, LocalMatrixStaysARotationForUnnormalisedOrSkewVectors) {
  TDummyCube o;
  o.SetDirection({0, 2, 2});  // tilted upwards, not unit, not perpendicular to up
  const TMatrix m = o.LocalMatrix();
  const float h = std::sqrt(0.5f);
  // The direction is kept and up gives way: (0, 1, 0) less its part along (0, h, h) is (0, 0.5,
  // -0.5), which normalises to (0, h, -h). Left is then exactly the x axis.
  ExpectNear(m.Row(2), {0, h, h});
  ExpectNear(m.Row(0), {1, 0, 0});
  ExpectNear(m.Row(1), {0, h, -h});
  o.SetUp({0, 0, 5});  // along the direction: some roll is chosen, never NaN
  const TMatrix d = o.LocalMatrix();
  // Only the lengths are checked, since the roll is open. A NaN in a row fails as well, because
  // its length is then not near 1.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(Length(d.Row(r)), 1.0f, 1e-5f);
}

TEST(SceneObject, SmallNestedScalesStillInvert) {
  // Scale 0.001 under two dummies of scale 0.01: the world matrix's determinant is about 1e-21.
  TScene scene;
  TBaseSceneObject& outer = Named(scene.Objects(), "outer");
  outer.SetScale({0.01f, 0.01f, 0.01f});
  outer.SetPosition({3, 1, -2});
  TBaseSceneObject& inner = Named(outer, "inner");
  inner.SetScale({0.01f, 0.01f, 0.01f});
  inner.SetDirection({1, 0, 1});
  TBaseSceneObject& small = Named(inner, "small");
  small.SetScale({0.001f, 0.001f, 0.001f});
  small.SetPosition({5, 0, 0});
  // A determinant of 1e-21 is tiny but well inside the range of a float, so it must not be taken
  // for a singular matrix.
  EXPECT_NE(small.InverseWorldMatrix(), IdentityMatrix());
  // The point lies a few ten-thousandths from the small object, whose total scale is 1e-7, so its
  // local coordinates run into the thousands before they are carried back.
  const TAffineVector p{3.0005f, 1.0002f, -2.0001f};
  ExpectNear(TransformPoint(TransformPoint(p, small.InverseWorldMatrix()), small.WorldMatrix()), p, 1e-5f);
}

TEST(SceneObject, WorldMatrixAppliesTheParentsAfterTheObjectAndTheRootAddsNothing) {
  TScene scene;
  scene.Objects().SetPosition({100, 100, 100});  // the root never moves its objects
  TBaseSceneObject& parent = Named(scene.Objects(), "parent");
  parent.SetPosition({10, 0, 0});
  parent.SetScale({2, 2, 2});
  parent.SetDirection({1, 0, 0});
  TBaseSceneObject& child = Named(parent, "child");
  child.SetPosition({0, 0, 1});
  // (0,0,1) in the parent: scaled to (0,0,2), turned to (2,0,0), moved to (12,0,0).
  ExpectNear(child.WorldPosition(), {12, 0, 0});
  // The child adds 1 along z, giving (0, 1, 1) in the parent; scaled to (0, 2, 2), turned to (2,
  // 2, 0), moved to (12, 2, 0).
  ExpectNear(TransformPoint({0, 1, 0}, child.WorldMatrix()), {12, 2, 0});
  ExpectNear(TransformPoint(TransformPoint({1, 2, 3}, child.WorldMatrix()), child.InverseWorldMatrix()), {1, 2, 3},
             1e-4f);
  ExpectNear(parent.WorldPosition(), {10, 0, 0});
  EXPECT_EQ(scene.Objects().WorldMatrix(), IdentityMatrix());

  // The world position is taken back through the parent: (10, 4, 0) less (10, 0, 0) is (0, 4, 0),
  // the turn leaves y alone, and the scale of 2 halves it to (0, 2, 0).
  child.SetWorldPosition({10, 4, 0});
  ExpectNear(child.Position(), {0, 2, 0});
  ExpectNear(child.WorldPosition(), {10, 4, 0});
}

// Each world matrix is the object's local matrix times its parent's world matrix, multiplied
// in that order: single-precision products are not associative, so a product taken from the
// object upwards would differ in the last bits.
TEST(SceneObject, WorldMatrixIsTheLocalMatrixTimesTheParentsWorldMatrixExactly) {
  TScene scene;
  TBaseSceneObject* parent = &scene.Objects();
  std::vector<TBaseSceneObject*> chain;
  for (int i = 0; i < 5; ++i) {
    TBaseSceneObject& o = Named(*parent, "level");
    // Uneven values make the products round, so a different order of multiplication can show. The
    // scales stay above zero: z falls from 2.1 to 0.9 over the five levels.
    o.SetPosition({0.3f + i, -1.7f * i, 2.9f / (i + 1)});
    o.SetDirection({0.37f, 0.11f * i - 0.2f, 0.91f});
    o.SetUp({0.05f * i, 1, 0.31f});
    o.SetScale({1.3f + 0.1f * i, 0.7f, 2.1f - 0.3f * i});
    chain.push_back(&o);
    parent = &o;
  }
  // The first level hangs from the root, which contributes no matrix, so even exact comparison
  // holds.
  EXPECT_EQ(chain[0]->WorldMatrix(), chain[0]->LocalMatrix());
  for (std::size_t i = 1; i < chain.size(); ++i)
    EXPECT_EQ(chain[i]->WorldMatrix(), chain[i]->LocalMatrix() * chain[i - 1]->WorldMatrix()) << "level " << i;
}

struct ExtentsCase {
  const char* what;
  // A factory rather than an object, because the test hands each object over to a parent that then
  // owns it.
  std::function<std::unique_ptr<TBaseSceneObject>()> make;
  TVector unscaled;
};

// Negative sizes give positive unscaled extents, while a negative scale keeps its sign in the
// scaled ones. The cube's (1, 2, 3) under scale (2, -3, 4) becomes (2, -6, 12), and squaring drops
// the sign again for the radius, about 13.56.
TEST(SceneObject, UnscaledHalfExtentsPerClassAndHalfExtentsWithTheObjectsOwnScale) {
  const std::vector<ExtentsCase> cases = {
      {"plain object", [] { return std::make_unique<TBaseSceneObject>(); }, {0.5f, 0.5f, 0.5f, 0}},
      {"camera", [] { return std::make_unique<TCamera>(); }, {0.5f, 0.5f, 0.5f, 0}},
      {"dummy cube", [] { auto d = std::make_unique<TDummyCube>(); d->SetCubeSize(-3); return d; },
       {1.5f, 1.5f, 1.5f, 0}},
      {"sphere", [] { auto s = std::make_unique<TSphere>(); s->SetRadius(-2); return s; }, {2, 2, 2, 0}},
      {"plane", [] { auto p = std::make_unique<TPlane>(); p->SetWidth(4); p->SetHeight(-2); return p; }, {2, 1, 0, 0}},
      {"cube",
       [] {
         auto c = std::make_unique<TCube>();
         c->SetCubeWidth(2);
         c->SetCubeHeight(4);
         c->SetCubeDepth(-6);
         return c;
       },
       {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDummyCube parent;
    parent.SetScale({10, 10, 10});  // parents' scale never enters
    TBaseSceneObject& o = parent.AddChild(c.make());
    o.SetScale({2, -3, 4});
    EXPECT_EQ(o.UnscaledHalfExtents(), c.unscaled);
    const TVector h = o.HalfExtents();
    EXPECT_EQ(h, (TVector{c.unscaled.x * 2, c.unscaled.y * -3, c.unscaled.z * 4, 0}));
    EXPECT_FLOAT_EQ(o.BoundingRadius(), std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z));
    // Without children the local box is the unscaled extents, signs dropped.
    ExpectBox(o.LocalBox(), -c.unscaled.Affine(), c.unscaled.Affine());
  }
}

TEST(SceneObject, LocalBoxTakesInChildrenThroughTheirLocalMatricesAndWorldBoxThroughTheWorldMatrix) {
  TScene scene;
  TDummyCube& top = scene.Objects().AddNewChild<TDummyCube>();
  // The size is a full edge, so top's own box reaches from -1 to 1. That is where the -1 in its
  // combined box comes from, as the cube starts only at x = 2.
  top.SetCubeSize(2);
  top.SetScale({0.5f, 0.5f, 0.5f});
  top.SetPosition({10, 0, 0});
  TCube& cube = top.AddNewChild<TCube>();
  cube.SetCubeWidth(2);
  cube.SetCubeHeight(4);
  cube.SetCubeDepth(6);
  cube.SetDirection({1, 0, 0});  // its z lies along the parent's x, its x along the parent's -z
  cube.SetPosition({5, 0, 0});
  TSphere& sphere = cube.AddNewChild<TSphere>();
  sphere.SetRadius(1);
  // The radius of 2 also passes the cube's half width of 1, so its box widens to -2 and 2 in x; in
  // y it just meets the half height of 2.
  sphere.SetScale({2, 2, 2});
  sphere.SetPosition({0, 0, 4});  // scaled to radius 2 at z 4 of the cube

  ExpectBox(sphere.LocalBox(), {-1, -1, -1}, {1, 1, 1});
  // Cube: own box (1, 2, 3), widened along its z to 4 + 2 by the sphere.
  ExpectBox(cube.LocalBox(), {-2, -2, -3}, {2, 2, 6});
  // Carried into top's frame: z becomes x (+5), x becomes -z.
  ExpectBox(top.LocalBox(), {-1, -2, -2}, {11, 2, 2});
  // World: top's scale 0.5 and position (10, 0, 0).
  ExpectBox(top.WorldBox(), {9.5f, -1, -1}, {15.5f, 1, 1});
  // The sphere spans z 2 to 6 in the cube, which is x 7 to 11 in top and 13.5 to 15.5 in the
  // world.
  ExpectBox(sphere.WorldBox(), {10 + 0.5f * (5 + 2), -1, -1}, {10 + 0.5f * (5 + 6), 1, 1});
}

TEST(SceneObject, FindSceneObjectSearchOrderWithDuplicateNames) {
  TScene scene;
  TBaseSceneObject& root = scene.Objects();
  // The root gets the searched name too, to show that a search starts below it.
  root.SetName("Actor");
  Named(root, "p");
  TBaseSceneObject& direct = Named(root, "actor");
  TBaseSceneObject& r = Named(root, "r");
  TBaseSceneObject& deep = Named(r, "ACTOR");
  Named(deep, "Other");
  // A match anywhere below a later child beats the direct child; the root never matches.
  EXPECT_EQ(scene.FindSceneObject("Actor"), &deep);
  // With true the search stays among the root's own children, so the deeper match under "r" is out
  // of reach and case is still ignored.
  EXPECT_EQ(root.FindChild("Actor", true), &direct);

  // Along a chain of equal names the deepest one is found.
  TBaseSceneObject& x1 = Named(Named(root, "chain"), "x");
  TBaseSceneObject& x2 = Named(x1, "x");
  EXPECT_EQ(scene.FindSceneObject("X"), &x2);

  // An earlier subtree wins over a later one.
  TScene other;
  // Both matches lie at the same depth, so only the order of "a" and "b" decides.
  TBaseSceneObject& first = Named(Named(other.Objects(), "a"), "dup");
  Named(Named(other.Objects(), "b"), "dup");
  EXPECT_EQ(other.FindSceneObject("dup"), &first);

  // Only ASCII letters fold.
  Named(root, "\xC3\xA9t\xC3\xA9");
  // The T folds in both lookups; what differs here is the byte 89 against the stored A9, which
  // lies outside ASCII and must match exactly.
  EXPECT_EQ(scene.FindSceneObject("\xC3\x89T\xC3\x89"), nullptr);
  EXPECT_NE(scene.FindSceneObject("\xC3\xA9T\xC3\xA9"), nullptr);
  EXPECT_EQ(scene.FindSceneObject("missing"), nullptr);
}

// Lookups repeated while the tree stands go through an index of the names: it must answer what
// the search answers, for every name, and follow every change of the tree.
TEST(SceneObject, RepeatedLookupsAnswerWhatTheSearchAnswers) {
  TScene scene;
  std::vector<TBaseSceneObject*> objects{&scene.Objects()};
  const char* const names[] = {"a", "A", "b", "personaje", "PERSONAJE", "c"};
  unsigned seed = 7;
  // A fixed seed keeps the tree repeatable, and unsigned overflow simply wraps. The upper bits are
  // used because the low bits of such a generator repeat after short periods.
  const auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const auto agree = [&] {
    // The first pass may follow a change of the tree, the second finds it unchanged, so both a
    // fresh and a repeated lookup are compared. A failed ASSERT leaves only this lambda, not the
    // test.
    for (int pass = 0; pass < 2; ++pass)
      for (const char* name : {"a", "b", "Personaje", "c", "missing"})
        ASSERT_EQ(scene.FindSceneObject(name), scene.Objects().FindChild(name)) << name << ", pass " << pass;
  };
  // Each new object hangs from one made earlier, so a parent's index is always lower than its
  // child's. The order in which the two next calls run is up to the compiler, but any resulting
  // tree serves the comparison.
  for (int i = 0; i < 60; ++i) objects.push_back(&Named(*objects[next(objects.size())], names[next(6)]));
  agree();
  objects[5]->SetName("b");
  agree();
  // Inserting at the front can change which duplicate is found first, not just add a name.
  objects[10]->InsertChild(0, std::make_unique<TDummyCube>()).SetName("a");
  agree();
  TBaseSceneObject& removed = *objects[3];
  // Holding the extracted subtree keeps its objects alive, so an index that still pointed to them
  // would give a wrong answer rather than a dangling pointer.
  auto taken = removed.Parent()->ExtractChild(removed);
  agree();
  // Object 2 is older than the extracted object 3, so it cannot be inside that subtree. Afterwards
  // pointers in the list may dangle, and none is used again.
  objects[2]->DeleteChildren();
  agree();
}

TEST(SceneObject, ProgressRunsChildrenFromLastToFirstThenBehavioursThenTheEvent) {
  auto& log = RecordingBehaviour::Log();
  log.clear();
  TScene scene;
  std::vector<std::string> order;
  const auto named = [&](TBaseSceneObject& parent, const char* name) -> TBaseSceneObject& {
    TBaseSceneObject& o = Named(parent, name);
    auto& b = o.Behaviours().AddNew<RecordingBehaviour>();
    b.label = name;
    // The name is captured by value because the handler runs long after this lambda's parameter is
    // gone.
    o.OnProgress = [&log, name](TBaseSceneObject&, double dt, double t) {
      EXPECT_EQ(dt, 0.25);
      EXPECT_EQ(t, 3.0);
      log.push_back(name);
    };
    return o;
  };
  TBaseSceneObject& a = named(scene.Objects(), "A");
  named(a, "A1");
  named(a, "A2");
  named(scene.Objects(), "B");
  scene.Progress(0.25, 3.0);
  // B is the root's last child and comes first. A waits until A2 and A1 have finished both their
  // behaviour and their event.
  EXPECT_THAT(log, ElementsAre("B.behaviour", "B", "A2.behaviour", "A2", "A1.behaviour", "A1", "A.behaviour", "A"));
}

// Behaviours without progress are passed over; the others progress in list order, however the
// list changes.
TEST(SceneObject, OnlyBehavioursWithProgressAreCalled) {
  struct Still : RecordingBehaviour {
    bool HasProgress() const override { return false; }
  };
  auto& log = RecordingBehaviour::Log();
  TScene scene;
  TBaseSceneObject& o = Named(scene.Objects(), "o");
  o.Behaviours().AddNew<Still>().label = "still";
  auto& first = o.Behaviours().AddNew<RecordingBehaviour>();
  first.label = "first";
  o.Behaviours().AddNew<RecordingBehaviour>().label = "second";
  // The log is returned as a copy, so a later clear does not touch the compared result. Clearing
  // first also drops what destroyed behaviours have recorded.
  const auto progress = [&] {
    log.clear();
    scene.Progress(0.1, 1);
    return log;
  };
  EXPECT_THAT(progress(), ElementsAre("first.behaviour", "second.behaviour"));
  auto taken = o.Behaviours().Extract(first);
  EXPECT_THAT(progress(), ElementsAre("second.behaviour"));
  // With the first one extracted the list is "still", "second", so index 1 is the second; the
  // silent one keeps its place in the list.
  o.Behaviours().Delete(1);
  EXPECT_THAT(progress(), ElementsAre());
  o.Behaviours().Add(std::move(taken));
  EXPECT_THAT(progress(), ElementsAre("first.behaviour"));
}

TEST(SceneObject, DestroyingAnObjectDestroysItsBehavioursAndChildrenAndClearsReferences) {
  auto& log = RecordingBehaviour::Log();
  // Behaviours record their destruction, so scenes torn down by earlier tests leave entries
  // behind.
  log.clear();
  TScene scene;
  TBaseSceneObject& top = Named(scene.Objects(), "top");
  top.Behaviours().AddNew<RecordingBehaviour>().label = "top";
  TBaseSceneObject& child = Named(top, "child");
  child.Behaviours().AddNew<RecordingBehaviour>().label = "child";
  test::FakeManager manager;
  static_cast<RecordingBehaviour&>(child.Behaviours()[0]).SetManager(&manager);
  TCamera& camera = scene.Objects().AddNewChild<TCamera>();
  camera.SetTargetObject(&child);
  TSceneObjectRef<> ref(&top);
  ASSERT_EQ(camera.TargetObject(), &child);

  // Extracting hands over ownership and the reset destroys the subtree at once. Both references,
  // top and child, are dead from here on.
  scene.Objects().ExtractChild(top).reset();
  EXPECT_THAT(log, ElementsAre("destroy top", "destroy child"));
  EXPECT_TRUE(manager.clients.empty());  // the destruction hook let it go
  // The camera's target was only a descendant of the destroyed object, yet its reference is
  // cleared like the direct one to top.
  EXPECT_EQ(camera.TargetObject(), nullptr);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(scene.Objects().Count(), 1);
}

TEST(SceneObject, BehavioursBelongToTheObjectTheyAreAddedTo) {
  TDummyCube o;
  auto made = std::make_unique<RecordingBehaviour>();
  EXPECT_EQ(made->OwnerBaseSceneObject(), nullptr);
  // Ownership moves but the object stays put, so this reference remains valid through the
  // extraction and the move to another owner below.
  RecordingBehaviour& b = static_cast<RecordingBehaviour&>(o.Behaviours().Add(std::move(made)));
  o.Behaviours().AddNew<RecordingBehaviour>();
  EXPECT_EQ(b.OwnerBaseSceneObject(), &o);
  EXPECT_EQ(o.Behaviours().IndexOf(b), 0);
  // Two behaviours of the class are in the list, and the earlier one is returned.
  EXPECT_EQ(o.Behaviours().GetByClass<RecordingBehaviour>(), &b);
  std::unique_ptr<TBehaviour> back = o.Behaviours().Extract(b);
  EXPECT_EQ(back.get(), &b);
  EXPECT_EQ(b.OwnerBaseSceneObject(), nullptr);
  EXPECT_EQ(o.Behaviours().Count(), 1);
  // One behaviour is left, so index 1 is just past the end and throws.
  EXPECT_THROW(o.Behaviours().Items(1), EAssertionFailed);
  TDummyCube other;
  other.Behaviours().Add(std::move(back));
  EXPECT_EQ(b.OwnerBaseSceneObject(), &other);
}

TEST(SceneObject, ChangesReachTheSceneOnceAHoldEnds) {
  TScene scene;
  int changes = 0;
  scene.OnChange = [&] { ++changes; };
  TBaseSceneObject& o = Named(scene.Objects(), "o");
  // Adding and naming the object may already have been reported, so counting starts afresh.
  changes = 0;
  o.SetPosition({1, 2, 3});
  EXPECT_EQ(changes, 1);
  const auto structure = o.StructureRevision();
  {
    TSceneUpdateHold outer(&scene);
    // The inner hold ends first and must not report while the outer one stands. Two changes under
    // two holds thus raise the count by one, from 1 to 2.
    TSceneUpdateHold inner(&scene);
    o.StructureChanged();
    o.SetScale({2, 2, 2});
  }
  EXPECT_EQ(changes, 2);
  EXPECT_GT(o.StructureRevision(), structure);
  TDummyCube alone;
  alone.SetPosition({1, 1, 1});  // no scene: nothing to tell
}

}  // namespace
}  // namespace paseo
