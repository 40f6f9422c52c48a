#include "collision/collision_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collision/collision_startup.h"
#include "collision/collision_fixtures.h"
#include "collision/overlap_tests.h"
#include "models/actor.h"
#include "models/models_startup.h"
#include "models/morphable_mesh_object.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_properties.h"

namespace paseo {
namespace {

using test::AddCollision;
using test::MakeCube;

// A manager that records its events as pairs of names.
struct Recorder {
  TCollisionManager manager{"CollisionManager1"};
  std::vector<std::pair<std::string, std::string>> events;
  Recorder() {
    manager.OnCollision = [this](TCollisionManager& sender, TBaseSceneObject& a, TBaseSceneObject& b) {
      EXPECT_EQ(&sender, &manager);
      events.emplace_back(a.Name(), b.Name());
    };
  }
};

struct Placed {
  std::unique_ptr<TBaseSceneObject> object;
  TBCollision* behaviour;
};

Placed Place(Recorder& r, const char* name, const TAffineVector& position, TCollisionBoundingMode mode, int group,
             float half = 1) {
  auto object = MakeCube(position, half);
  object->SetName(name);
  TBCollision& b = AddCollision(*object, mode, group);
  b.SetManager(&r.manager);
  return {std::move(object), &b};
}

TEST(CollisionManager, NoHandlerTestsNothing) {
  Recorder r;
  auto a = Place(r, "a", {0, 0, 0}, cbmCube, 0);
  auto b = Place(r, "b", {0, 0, 0}, cbmCube, 0);
  r.manager.OnCollision = nullptr;
  r.manager.CheckAllCollisions();  // must not reach a handler that is not there
  EXPECT_TRUE(r.events.empty());
}

TEST(CollisionManager, OneOverlappingPairGivesOneEventLowerZFirst) {
  Recorder r;
  auto upper = Place(r, "upper", {0, 0, 1.5f}, cbmCube, 0);
  auto lower = Place(r, "lower", {0, 0, 0}, cbmCube, 0);
  r.manager.CheckAllCollisions();
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0], std::make_pair(std::string("lower"), std::string("upper")));
  r.manager.CheckAllCollisions();  // nothing is remembered between checks
  EXPECT_EQ(r.events.size(), 2u);
}

TEST(CollisionManager, GroupRules) {
  struct Case {
    int group1, group2;
    bool tested;
  } cases[] = {
      {1, 1, false},  {0, 0, true},  {0, 1, true},   {1, 0, true},   {1, 2, true},
      {-1, 0, false}, {0, -1, false}, {-1, -1, false}, {2, 2, false}, {-3, 3, false},
  };
  for (const Case& c : cases) {
    Recorder r;
    auto a = Place(r, "a", {0, 0, 0}, cbmCube, c.group1);
    auto b = Place(r, "b", {0.5f, 0, 0}, cbmSphere, c.group2);
    r.manager.CheckAllCollisions();
    EXPECT_EQ(r.events.size(), c.tested ? 1u : 0u) << c.group1 << " against " << c.group2;
  }
}

TEST(CollisionManager, OneOrNoParticipantTestsNothing) {
  Recorder r;
  r.manager.CheckAllCollisions();
  auto a = Place(r, "a", {0, 0, 0}, cbmCube, 0);
  auto b = Place(r, "b", {0, 0, 0}, cbmCube, -1);
  r.manager.CheckAllCollisions();
  EXPECT_TRUE(r.events.empty());
}

TEST(CollisionManager, FlatObjectsAlongZTakeNoPart) {
  Recorder r;
  auto a = Place(r, "a", {0, 0, 0}, cbmCube, 0);
  auto flat = test::MakeBox({0, 0, 0}, {1, 1, 0});
  flat->SetName("flat");
  AddCollision(*flat, cbmCube).SetManager(&r.manager);
  r.manager.CheckAllCollisions();
  EXPECT_TRUE(r.events.empty());
  // A child with depth gives the flat object a box with depth.
  flat->AddChild(MakeCube({0, 0, 0}, 0.5f));
  r.manager.CheckAllCollisions();
  EXPECT_EQ(r.events.size(), 1u);
}

TEST(CollisionManager, BoxStagePassesTouchingBoxesAndTheExactTestDecides) {
  // Unit cubes (half 1) touching face to face at x = 1: the boxes touch, and the box test
  // counts touching.
  Recorder r;
  auto a = Place(r, "a", {0, 0, 0}, cbmCube, 0);
  auto b = Place(r, "b", {2, 0, 0}, cbmCube, 0);
  r.manager.CheckAllCollisions();
  EXPECT_EQ(r.events.size(), 1u);
  // Points at those two places: boxes touch, the exact test says apart.
  a.behaviour->SetBoundingMode(cbmPoint);
  b.behaviour->SetBoundingMode(cbmPoint);
  r.manager.CheckAllCollisions();
  EXPECT_EQ(r.events.size(), 1u);
  // Apart by a little more than touching along z (the sweep's stop rule) and along x, y.
  for (const TAffineVector& p : {TAffineVector{2.001f, 0, 0}, TAffineVector{0, 2.001f, 0}, TAffineVector{0, 0, 2.001f}}) {
    b.object->SetPosition(p);
    a.behaviour->SetBoundingMode(cbmCube);
    b.behaviour->SetBoundingMode(cbmCube);
    r.manager.CheckAllCollisions();
    EXPECT_EQ(r.events.size(), 1u) << p.x << " " << p.y << " " << p.z;
  }
}

TEST(CollisionManager, SweepFindsEveryPairOfAChainAlongZ) {
  // Cubes of half 1 every 1.5 along z: each meets its neighbours only, and a long one spanning
  // all meets every one. Checks the stop rule does not end a scan too early.
  Recorder r;
  std::vector<Placed> placed;
  const char* names[] = {"c0", "c1", "c2", "c3", "c4", "c5"};
  for (int i = 0; i < 6; ++i)
    placed.push_back(Place(r, names[i], {0, 0, 1.5f * static_cast<float>(5 - i)}, cbmCube, 1));
  auto longBox = test::MakeBox({0, 0, 3.75f}, {1, 1, 5});
  longBox->SetName("long");
  AddCollision(*longBox, cbmCube, 2).SetManager(&r.manager);
  r.manager.CheckAllCollisions();
  // Group 1 never meets itself; the long box (group 2) meets all six.
  EXPECT_EQ(r.events.size(), 6u);
  for (auto& p : placed) p.behaviour->SetGroupIndex(0);
  r.events.clear();
  r.manager.CheckAllCollisions();
  EXPECT_EQ(r.events.size(), 6u + 5u);  // and now each neighbour pair once
}

TEST(CollisionManager, AttachDetachAndTheInvariant) {
  TCollisionManager a("A"), b("B");
  auto object = MakeCube({0, 0, 0}, 1);
  TBCollision& behaviour = AddCollision(*object, cbmCube);
  a.AttachBehaviour(&behaviour);
  a.AttachBehaviour(&behaviour);
  a.AttachBehaviour(nullptr);
  EXPECT_EQ(a.ClientCount(), 1);
  EXPECT_EQ(behaviour.Manager(), &a);
  behaviour.SetManager(&b);
  EXPECT_EQ(a.ClientCount(), 0);
  EXPECT_EQ(b.ClientCount(), 1);
  EXPECT_EQ(&b.Clients(0), &behaviour);
  // Attaching straight to another manager moves it too (a behaviour in two lists would be left
  // dangling in one of them once destroyed).
  a.AttachBehaviour(&behaviour);
  EXPECT_EQ(b.ClientCount(), 0);
  EXPECT_EQ(behaviour.Manager(), &a);
  a.DetachBehaviour(&behaviour);
  a.DetachBehaviour(nullptr);
  EXPECT_EQ(a.ClientCount(), 0);
  EXPECT_EQ(behaviour.Manager(), nullptr);
  EXPECT_THROW(a.Clients(0), EAssertionFailed);
}

TEST(CollisionManager, DestroyingEitherSideUnlinks) {
  auto object = MakeCube({0, 0, 0}, 1);
  TBCollision& first = AddCollision(*object, cbmCube);
  TBCollision& second = AddCollision(*object, cbmSphere);
  {
    TCollisionManager manager("M");
    first.SetManager(&manager);
    second.SetManager(&manager);
    object->Behaviours().Delete(0);
    EXPECT_EQ(manager.ClientCount(), 1);
    EXPECT_EQ(&manager.Clients(0), &second);
  }
  EXPECT_EQ(second.Manager(), nullptr);
}

TEST(CollisionManager, RegistryFindsLiveManagersByExactName) {
  EXPECT_EQ(FindManagerByName("Registry1"), nullptr);
  {
    TCollisionManager first("Registry1"), second("Registry1");
    EXPECT_EQ(FindManagerByName("Registry1"), &first);
    EXPECT_EQ(FindManagerByName("registry1"), nullptr);
  }
  EXPECT_EQ(FindManagerByName("Registry1"), nullptr);
}

TEST(CollisionManager, HandlerErrorsPropagateAndTheNextCheckStartsClean) {
  Recorder r;
  auto a = Place(r, "a", {0, 0, 0}, cbmCube, 0);
  auto b = Place(r, "b", {0, 0, 0}, cbmCube, 0);
  r.manager.OnCollision = [](TCollisionManager&, TBaseSceneObject&, TBaseSceneObject&) {
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(r.manager.CheckAllCollisions(), std::runtime_error);
  int calls = 0;
  r.manager.OnCollision = [&](TCollisionManager&, TBaseSceneObject&, TBaseSceneObject&) { ++calls; };
  r.manager.CheckAllCollisions();
  EXPECT_EQ(calls, 1);
}

TEST(CollisionManager, HandlerMayDestroyObjectsAndCheckAgain) {
  // The first event destroys the last object and starts a check of its own: the outer sweep
  // must neither touch the destroyed object nor lose its place.
  Recorder r;
  std::vector<Placed> placed;
  for (int i = 0; i < 4; ++i) placed.push_back(Place(r, "o", {0, 0, 0.1f * static_cast<float>(i)}, cbmCube, 0));
  const TBaseSceneObject* destroyed = placed[3].object.get();
  int outer = 0, inner = 0;
  bool inside = false, gone = false;
  r.manager.OnCollision = [&](TCollisionManager& sender, TBaseSceneObject& a, TBaseSceneObject& b) {
    if (gone) {
      EXPECT_TRUE(&a != destroyed && &b != destroyed);
    }
    if (inside) {
      ++inner;
      return;
    }
    ++outer;
    if (outer == 1) {
      placed[3].object.reset();
      gone = true;
      inside = true;
      sender.CheckAllCollisions();
      inside = false;
    }
  };
  r.manager.CheckAllCollisions();
  EXPECT_EQ(inner, 3);  // the three that are left, pairwise
  EXPECT_GE(outer, 3);
  EXPECT_EQ(r.manager.ClientCount(), 3);
}

TEST(CollisionManager, HandlerMayDestroyTheManager) {
  // The first event destroys the manager itself, in the middle of the sweep and inside a check
  // the handler started: no later pair may be visited, and nothing of the manager touched.
  for (const bool nested : {false, true}) {
    auto manager = std::make_unique<TCollisionManager>("Doomed");
    std::vector<std::unique_ptr<TCube>> cubes;
    for (int i = 0; i < 5; ++i) {
      cubes.push_back(MakeCube({0, 0, 0.1f * static_cast<float>(i)}, 1));
      AddCollision(*cubes.back(), cbmCube).SetManager(manager.get());
    }
    int calls = 0;
    bool inside = false;
    manager->OnCollision = [&](TCollisionManager& sender, TBaseSceneObject&, TBaseSceneObject&) {
      ++calls;
      if (nested && !inside) {
        inside = true;
        sender.CheckAllCollisions();
        return;
      }
      manager.reset();
    };
    ASSERT_NO_THROW(manager->CheckAllCollisions());
    EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(calls, nested ? 2 : 1);
    for (const auto& cube : cubes) EXPECT_EQ(cube->Behaviours().Count(), 1);
    for (const auto& cube : cubes)
      EXPECT_EQ(static_cast<TBCollision&>(cube->Behaviours()[0]).Manager(), nullptr);
  }
}

// The sweep against every pair tried by hand: the same unordered pairs, once each, the lower
// box first, for node counts on both sides of the sort's switch to radix (32), with minima
// below zero, at both zeros and equal to each other, and groups mixed.
TEST(CollisionManager, SweepAgreesWithEveryPairTriedByHand) {
  std::mt19937 random(5);
  const float zs[] = {-3.5f, -1, -0.0f, 0.0f, 0.0f, 0.25f, 1, 2.5f};
  for (const int count : {3, 31, 32, 200}) {
    TCollisionManager manager("Sweep");
    std::vector<std::unique_ptr<TCube>> cubes;
    std::vector<TBCollision*> behaviours;
    const float spread = count > 40 ? 6.0f : count > 10 ? 2.5f : 0.5f;
    for (int i = 0; i < count; ++i) {
      std::uniform_real_distribution<float> xy(-spread, spread), half(0.2f, 1.0f);
      const float z = zs[random() % std::size(zs)];
      const float h = half(random);
      // The box's minimum z is one of the chosen values: the cube stands on it.
      cubes.push_back(test::MakeBox({xy(random), xy(random), z + h}, {h, h, h}));
      std::string name = std::to_string(i);  // (GCC 12 warns wrongly on "n" + to_string)
      cubes.back()->SetName(name.insert(0, 1, 'n'));
      const int group = static_cast<int>(random() % 4) - 1;  // -1 .. 2
      const auto mode = random() % 2 == 0 ? cbmCube : cbmSphere;
      behaviours.push_back(&AddCollision(*cubes.back(), mode, group));
      behaviours.back()->SetManager(&manager);
    }
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i < count; ++i)
      for (int j = i + 1; j < count; ++j) {
        const int gi = behaviours[i]->GroupIndex(), gj = behaviours[j]->GroupIndex();
        if (gi < 0 || gj < 0 || (gi != 0 && gi == gj)) continue;
        const TAABB a = cubes[i]->WorldBox(), b = cubes[j]->WorldBox();
        bool boxes = true;
        for (int k = 0; k < 3; ++k) boxes = boxes && a.min[k] <= b.max[k] && b.min[k] <= a.max[k];
        if (!boxes) continue;
        // Either order of the table's test: the sweep asks it with the lower box first.
        const bool iFirst = a.min.z <= b.min.z;
        TCube& first = *cubes[iFirst ? i : j];
        TCube& second = *cubes[iFirst ? j : i];
        const bool hit = OverlapTest(behaviours[iFirst ? i : j]->BoundingMode(),
                                     behaviours[iFirst ? j : i]->BoundingMode())(first, second);
        const bool hitOther = OverlapTest(behaviours[iFirst ? j : i]->BoundingMode(),
                                          behaviours[iFirst ? i : j]->BoundingMode())(second, first);
        ASSERT_EQ(hit, hitOther) << "the exact tests of this pair depend on the order";
        if (hit) expected.insert({i, j});
      }
    std::set<std::pair<int, int>> found;
    manager.OnCollision = [&](TCollisionManager&, TBaseSceneObject& a, TBaseSceneObject& b) {
      const int i = std::stoi(a.Name().substr(1)), j = std::stoi(b.Name().substr(1));
      EXPECT_LE(a.WorldBox().min.z, b.WorldBox().min.z) << a.Name() << " " << b.Name();
      EXPECT_TRUE(found.insert({std::min(i, j), std::max(i, j)}).second) << "twice: " << a.Name() << " " << b.Name();
    };
    manager.CheckAllCollisions();
    EXPECT_EQ(found, expected) << count << " nodes";
    EXPECT_GE(expected.size(), static_cast<std::size_t>(count / 4)) << count << " nodes";
  }
}

TEST(CollisionBehaviour, DefaultsNamesAndCopy) {
  TBCollision b;
  EXPECT_EQ(b.BoundingMode(), cbmPoint);
  EXPECT_EQ(b.Manager(), nullptr);
  EXPECT_EQ(b.GroupIndex(), 0);
  EXPECT_TRUE(b.PendingManagerName().empty());
  EXPECT_EQ(b.FriendlyName(), "Collision");
  EXPECT_EQ(b.FriendlyDescription(), "Collision-detection registration");
  EXPECT_THROW(b.SetBoundingMode(static_cast<TCollisionBoundingMode>(5)), EAssertionFailed);

  TCollisionManager manager("M");
  TBCollision source;
  source.SetBoundingMode(cbmFaces);
  source.SetGroupIndex(7);
  source.SetManager(&manager);
  b.SetGroupIndex(2);
  b.CopyFrom(source);
  EXPECT_EQ(b.Manager(), &manager);
  EXPECT_EQ(b.BoundingMode(), cbmFaces);
  EXPECT_EQ(b.GroupIndex(), 2);  // the group is not copied
  EXPECT_EQ(manager.ClientCount(), 2);
}

// Scene files: the behaviour's record, its versions and the manager found after loading.
class CollisionSceneFile : public ::testing::Test {
protected:
  void SetUp() override { RegisterCollisionModule(); }

  static std::string File(const std::string& behaviour) {
    std::string text = R"({"format": "paseo-scene", "version": 1, "objects": [
      {"class": "TCube", "name": "Wall", "behaviours": [)";
    text.append(behaviour);
    text.append("]}]}");
    return text;
  }

  std::unique_ptr<TBaseSceneObject> Read(const std::string& text, const TComponentResolver* components) {
    return ReadSceneTree(text, "level.json", components);
  }

  static TBCollision& BehaviourOf(TBaseSceneObject& root) {
    return dynamic_cast<TBCollision&>(root.Children(0).Behaviours()[0]);
  }
};

TEST_F(CollisionSceneFile, RoundTripThroughTheResolver) {
  TCollisionManager manager("CollisionManager1");
  TComponentResolver components;
  components.Register("CollisionManager1", &manager);
  auto root = Read(File(R"({"class": "TBCollision", "version": 1, "manager": "CollisionManager1",
                             "boundingMode": 3, "groupIndex": 1})"),
                   &components);
  TBCollision& b = BehaviourOf(*root);
  EXPECT_EQ(b.Manager(), &manager);
  EXPECT_EQ(b.BoundingMode(), cbmCube);
  EXPECT_EQ(b.GroupIndex(), 1);
  EXPECT_TRUE(b.PendingManagerName().empty());
  const std::string written = WriteSceneTree(*root);
  EXPECT_NE(written.find("\"manager\": \"CollisionManager1\""), std::string::npos) << written;
  auto again = Read(written, &components);
  EXPECT_EQ(WriteSceneTree(*again), written);
  EXPECT_EQ(manager.ClientCount(), 2);
  root.reset();
  again.reset();
  EXPECT_EQ(manager.ClientCount(), 0);
}

TEST_F(CollisionSceneFile, RegistryFindsManagersTheResolverDoesNotKnow) {
  TCollisionManager manager("Registered");
  auto root = Read(File(R"({"class": "TBCollision", "version": 1, "manager": "Registered",
                             "boundingMode": 1, "groupIndex": 0})"),
                   nullptr);
  EXPECT_EQ(BehaviourOf(*root).Manager(), &manager);
}

TEST_F(CollisionSceneFile, UnknownManagerLeavesNoneButKeepsTheNameForWriting) {
  auto root = Read(File(R"({"class": "TBCollision", "version": 1, "manager": "Nobody",
                             "boundingMode": 1, "groupIndex": 4})"),
                   nullptr);
  TBCollision& b = BehaviourOf(*root);
  EXPECT_EQ(b.Manager(), nullptr);
  EXPECT_TRUE(b.PendingManagerName().empty());
  EXPECT_NE(WriteSceneTree(*root).find("\"manager\": \"Nobody\""), std::string::npos);
  // Setting a manager (here none) replaces the name read.
  b.SetManager(nullptr);
  EXPECT_NE(WriteSceneTree(*root).find("\"manager\": \"\""), std::string::npos);
}

TEST_F(CollisionSceneFile, VersionsAndBadRecords) {
  auto root = Read(File(R"({"class": "TBCollision", "version": 0, "manager": "", "boundingMode": 4})"), nullptr);
  EXPECT_EQ(BehaviourOf(*root).GroupIndex(), 0);
  EXPECT_EQ(BehaviourOf(*root).BoundingMode(), cbmFaces);

  const auto failure = [&](const std::string& record) {
    try {
      Read(File(record), nullptr);
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(failure(R"({"class": "TBCollision", "version": 2, "manager": "", "boundingMode": 1, "groupIndex": 0})")
                .rfind("Assertion failure", 0),
            0u);
  EXPECT_EQ(failure(R"({"class": "TBCollision", "version": 1, "manager": "", "boundingMode": 1})"),
            "Scene file \"level.json\": object \"Wall\", behaviour 1 (TBCollision), field \"groupIndex\": "
            "missing field");
  EXPECT_NE(failure(R"({"class": "TBCollision", "version": 1, "manager": "", "boundingMode": 5, "groupIndex": 0})")
                .find("field \"boundingMode\": out of range"),
            std::string::npos);
  EXPECT_NE(failure(R"({"class": "TBCollision", "version": 1, "manager": "", "boundingMode": 260, "groupIndex": 0})")
                .find("out of range"),
            std::string::npos);
  // Version 0 has no group: one given is a field nobody reads.
  EXPECT_NE(failure(R"({"class": "TBCollision", "version": 0, "manager": "", "boundingMode": 1, "groupIndex": 0})")
                .find("groupIndex"),
            std::string::npos);
}

}  // namespace
}  // namespace paseo

namespace paseo {
namespace {

// World boxes kept from one check to the next must give the answers of boxes worked out afresh
// at every check: on a walk through a level whose pieces also move, turn, grow, gain and lose
// children and change parents between checks, and whose character is a child of a moving
// object.
TEST(CollisionManager, ReusedWorldBoxesAnswerAsFreshOnesOnAWalk) {
  Recorder r;
  TScene scene;
  TBaseSceneObject& root = scene.Objects();
  std::vector<TCube*> crates;
  for (int i = 0; i < 40; ++i) {
    auto crate = MakeCube({static_cast<float>(i % 8) * 2.5f - 9, 0, static_cast<float>(i / 8) * 2.5f - 5}, 0.6f);
    crate->SetName("crate" + std::to_string(i));
    AddCollision(*crate, cbmCube, 1).SetManager(&r.manager);
    crates.push_back(static_cast<TCube*>(&root.AddChild(std::move(crate))));
  }
  // The character's volume hangs below a moving "Actor", as in a walkthrough.
  TBaseSceneObject& actor = root.AddNewChild<TBaseSceneObject>();
  actor.SetName("Actor");
  auto volume = MakeCube({0, 0.3f, 0}, 0.3f);
  volume->SetName("character");
  AddCollision(*volume, cbmSphere, 0).SetManager(&r.manager);
  TCube& character = static_cast<TCube&>(actor.AddChild(std::move(volume)));
  // A carrier whose children widen its box.
  auto carrier = MakeCube({0, 0, 8}, 0.5f);
  carrier->SetName("carrier");
  AddCollision(*carrier, cbmCube, 2).SetManager(&r.manager);
  TBaseSceneObject& carried = root.AddChild(std::move(carrier));

  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::vector<std::unique_ptr<TBaseSceneObject>> loose;
  int events = 0;
  for (int step = 0; step < 600; ++step) {
    actor.SetPosition({9 * std::sin(step * 0.02f), 0, 6 * std::cos(step * 0.013f)});
    actor.SetDirection({std::cos(step * 0.05f), 0, std::sin(step * 0.05f)});
    TCube& crate = *crates[static_cast<std::size_t>(step) % crates.size()];
    switch (step % 7) {
      case 0: crate.SetPosition(crate.Position() + TAffineVector{unit(random), 0, unit(random)} * 0.3f); break;
      case 1: crate.SetCubeWidth(1 + unit(random) * 0.5f); break;
      case 2: crate.SetScale({1 + unit(random) * 0.3f, 1, 1}); break;
      case 3: character.SetCubeDepth(0.6f + unit(random) * 0.2f); break;
      case 4: carried.SetPosition({unit(random) * 8, 0, unit(random) * 8}); break;
      case 5:  // a child that widens the carrier's box, or one taken away again
        if (carried.Count() < 3) {
          carried.AddChild(MakeCube({unit(random) * 3, 0, unit(random) * 3}, 0.4f));
        } else {
          loose.push_back(carried.ExtractChild(carried.Children(0)));
        }
        break;
      default:  // a grandchild moved, or a loose object put back under the carrier
        if (carried.Count() > 0) carried.Children(0).SetPosition({unit(random) * 3, 0, unit(random) * 3});
        if (!loose.empty() && step % 3 == 0) {
          carried.AddChild(std::move(loose.back()));
          loose.pop_back();
        }
    }
    r.events.clear();
    r.manager.CheckAllCollisions();
    const auto reused = r.events;
    r.events.clear();
    r.manager.SetReuseWorldBoxes(false);
    r.manager.CheckAllCollisions();
    r.manager.SetReuseWorldBoxes(true);
    ASSERT_EQ(reused, r.events) << "step " << step;
    events += static_cast<int>(reused.size());
    // A check with nothing changed in between keeps every box.
    r.events.clear();
    r.manager.CheckAllCollisions();
    ASSERT_EQ(reused, r.events) << "step " << step;
  }
  EXPECT_GT(events, 100);
}

}  // namespace
}  // namespace paseo

namespace paseo {
namespace {

// An actor's frame is drawn after the frame steps: the positions it draws are those its box
// must have at the next check, reused boxes or fresh. Frame 1 spreads the model to reach the
// crate beside it; a frame set but not yet drawn still has frame 0's small box.
TEST(CollisionManager, ReusedWorldBoxesFollowAnActorsDrawnFrame) {
  RegisterModelsModule();
  Recorder r;
  TScene scene;
  TActor& actor = scene.Objects().AddNewChild<TActor>();
  actor.SetName("actor");
  {
    TMeshObjectList model;
    TMorphableMeshObject& mesh = TMorphableMeshObject::CreateAttached(model);
    for (const float half : {0.2f, 2.0f}) {
      TMeshMorphTarget& target = TMeshMorphTarget::CreateAttached(mesh.TargetList);
      target.Positions.Add({-half, -half, -half});
      target.Positions.Add({half, half, half});
    }
    TMemoryStream stream;
    model.SaveArchiveToStream(stream);
    stream.SetPosition(0);
    actor.LoadModelStream("frames.glsm", stream);
  }
  actor.SetFrameInterpolation(afpNone);
  AddCollision(actor, cbmCube, 0).SetManager(&r.manager);
  auto crate = MakeCube({2.5f, 0, 0}, 0.6f);
  crate->SetName("crate");
  AddCollision(*crate, cbmCube, 1).SetManager(&r.manager);
  scene.Objects().AddChild(std::move(crate));

  const auto check = [&](bool reuse) {
    r.manager.SetReuseWorldBoxes(reuse);
    r.events.clear();
    r.manager.CheckAllCollisions();
    return r.events.size();
  };
  actor.DrawStep();
  EXPECT_EQ(check(true), 0u);
  actor.SetCurrentFrame(1);
  EXPECT_EQ(check(true), 0u);  // set, not drawn: still frame 0's positions
  actor.DrawStep();            // now frame 1's positions are the model's
  // The reused box first (a fresh check would store the new box for the next one).
  EXPECT_EQ(check(true), 1u) << "the box of the frame drawn before was kept";
  EXPECT_EQ(check(false), 1u);
}

}  // namespace
}  // namespace paseo
