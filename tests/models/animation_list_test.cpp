#include "models/actor_animations.h"

#include <gtest/gtest.h>

#include "models/actor.h"
#include "models/morphable_mesh_object.h"
#include "platform/core/file_open.h"
#include "support/temp_dir.h"
#include "writers/animation_list_writer.h"

namespace paseo {
namespace {

struct Expected {
  std::string name;
  std::int32_t start, end;
  TActorAnimationReference reference = aarMorph;
};

void ExpectAnimations(const TActorAnimations& list, const std::vector<Expected>& expected) {
  ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.Count(); ++i) {
    const TActorAnimation& a = list.ItemAt(i);
    const Expected& e = expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(a.Name, e.name) << i;
    EXPECT_EQ(a.StartFrame(), e.start) << i;
    EXPECT_EQ(a.EndFrame(), e.end) << i;
    EXPECT_EQ(a.Reference(), e.reference) << i;
  }
}

void Read(TActorAnimations& list, const std::string& text) {
  TMemoryStream stream(text);
  list.ReadAnimationsStream(stream);
}

TEST(AnimationListTest, CommasAndBlanksSeparateTheSameFields) {
  TActorAnimations list;
  Read(list, "AAF\r\n2\r\nstand,0,39\r\nrun , 40 ,\t45\r\n");
  ExpectAnimations(list, {{"stand", 0, 39}, {"run", 40, 45}});
  EXPECT_EQ(list.ItemAt(1).DisplayName(), "1 - run [40 - 45]");
}

TEST(AnimationListTest, LinesSplitIntoFields) {
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"stand 0 39", {"stand", "0", "39"}},
      {"  stand,0,39  ", {"stand", "0", "39"}},
      {"\"big jump\",1,2", {"big jump", "1", "2"}},
      {"\"say \"\"hi\"\", man\",1,2", {"say \"hi\", man", "1", "2"}},
      {"\"open", {"open"}},
      {"a,b,", {"a", "b", ""}},
      {"a,b, ", {"a", "b"}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {"a\x01" "b\x1f" "c", {"a", "b", "c"}},
      {"\"ab\"cd", {"ab", "cd"}},
      {std::string("a,1,2\0,9", 8), {"a", "1", "2"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitAnimationLine(c.line), c.fields) << c.line;
}

TEST(AnimationListTest, FourthFieldNamesTheReference) {
  TActorAnimations list;
  // Without a skeleton a skeleton animation clamps against no frames; five fields or more
  // never look at the fourth.
  Read(list, "AAF\r\n4\r\na,1,2,MORPH\r\nb,3,4,Skeleton\r\nc,5,6,skeleton,x\r\nd,7,8\r\n");
  ExpectAnimations(list, {{"a", 1, 2}, {"b", -1, -1, aarSkeleton}, {"c", 5, 6}, {"d", 7, 8}});

  EXPECT_THROW(Read(list, "AAF\r\n2\r\na,1,2\r\nb,3,4,bones\r\n"), EAssertionFailed);
  // The animation being parsed stays, with what was already set.
  ExpectAnimations(list, {{"a", 1, 2}, {"b", 3, 4}});
}

TEST(AnimationListTest, CountRulesAndWhatFollowsTheCountedLines) {
  TActorAnimations list;
  Read(list, "AAF\r\n0\r\nstand,0,39\r\n");
  EXPECT_EQ(list.Count(), 0);
  Read(list, "AAF\r\n-3\r\n");
  EXPECT_EQ(list.Count(), 0);
  Read(list, "AAF\r\n  $1\r\nstand,0,39\r\nnot an animation\r\n");
  ExpectAnimations(list, {{"stand", 0, 39}});
}

TEST(AnimationListTest, ErrorsKeepWhatWasReadBefore) {
  TActorAnimations list;
  Read(list, "AAF\r\n1\r\nstand,0,39\r\n");
  // A wrong header (letter case counts, and so do line ends) leaves the list empty.
  for (const char* text : {"aaf\r\n0\r\n", "AAF \r\n0\r\n", "AAF\n0\n"}) {
    EXPECT_THROW(Read(list, text), EAssertionFailed) << text;
    EXPECT_EQ(list.Count(), 0);
  }
  try {
    Read(list, "AAF\r\n2x\r\n");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'2x' is not a valid integer value");
  }
  try {
    Read(list, "AAF\r\n3\r\nstand,0,39\r\nrun,forty,45\r\n");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'forty' is not a valid integer value");
  }
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAt(1).Name, "run");
  EXPECT_THROW(Read(list, "AAF\r\n2\r\nstand,0,39\r\nrun 40\r\n"), EAssertionFailed);
  ExpectAnimations(list, {{"stand", 0, 39}, {"", 0, 0}});  // checked before any field is set
}

TEST(AnimationListTest, FileEndingEarly) {
  TActorAnimations list;
  // A last line without its line end is taken as it is.
  Read(list, "AAF\r\n2\r\nstand,0,39\r\nrun,40,45");
  ExpectAnimations(list, {{"stand", 0, 39}, {"run", 40, 45}});
  // Counted lines that are not there fail; what was there stays.
  EXPECT_THROW(Read(list, "AAF\r\n3\r\nstand,0,39\r\n"), EReadError);
  ExpectAnimations(list, {{"stand", 0, 39}});
  EXPECT_THROW(Read(list, "AAF\r\n2147483647\r\n"), EReadError);
  EXPECT_THROW(Read(list, ""), EReadError);
  EXPECT_THROW(Read(list, "AAF"), EReadError);
  // A lone carriage return is part of the line (a blank among the fields), so this is one
  // animation line of six fields.
  Read(list, "AAF\r\n1\r\nstand,0,39\rrun,40,45\r\n");
  ExpectAnimations(list, {{"stand", 0, 39}});
}

TEST(AnimationListTest, LoadAnimationsFile) {
  test::TempDir dir;
  TActorAnimations list;
  Read(list, "AAF\r\n1\r\nkeep,1,2\r\n");
  try {
    list.LoadAnimationsFile(dir.File("missing.aaf"));
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found: \"" + dir.File("missing.aaf") + "\"");
  }
  ExpectAnimations(list, {{"keep", 1, 2}});

  const std::string written = WriteAnimationList({{"stand", 0, 39, ""},
                                                  {"big, \"jump\"", 40, 45, "morph"},
                                                  {"bones", 1, 2, "skeleton"}});
  list.LoadAnimationsFile(dir.Write("Quake2Animations.aaf", written));
  ExpectAnimations(list, {{"stand", 0, 39}, {"big, \"jump\"", 40, 45}, {"bones", -1, -1, aarSkeleton}});
}

TEST(AnimationListTest, FindByNameAndByFrame) {
  TActorAnimations list;
  Read(list, "AAF\r\n4\r\nstand,0,39\r\nrun,40,45\r\nall,0,50\r\nbones,0,50,skeleton\r\n");
  EXPECT_EQ(list.FindByName("STAND"), &list.ItemAt(0));
  EXPECT_EQ(list.FindByName("walk"), nullptr);
  // Ranges are inclusive; the first in list order wins; the reference must match.
  EXPECT_EQ(list.FindByFrame(39, aarMorph), &list.ItemAt(0));
  EXPECT_EQ(list.FindByFrame(40, aarMorph), &list.ItemAt(1));
  EXPECT_EQ(list.FindByFrame(46, aarMorph), &list.ItemAt(2));
  EXPECT_EQ(list.FindByFrame(51, aarMorph), nullptr);
  EXPECT_EQ(list.FindByFrame(-1, aarSkeleton), &list.ItemAt(3));

  TActorAnimations copy;
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.ItemAt(3).StartFrame(), -1);
  EXPECT_EQ(copy.ItemAt(1).Collection(), &copy);
}

// An actor whose model has frameCount morph targets.
void GiveFrames(TActor& actor, int frameCount) {
  TMorphableMeshObject& mesh = TMorphableMeshObject::CreateAttached(actor.MeshObjects);
  for (int f = 0; f < frameCount; ++f) TMeshMorphTarget::CreateAttached(mesh.TargetList).Positions.Add({1, 2, 3});
}

TEST(AnimationListTest, SettersClampToTheActorsFrames) {
  TActor actor;
  GiveFrames(actor, 10);
  TActorAnimation& a = actor.Animations().Add();
  EXPECT_EQ(a.ReferenceFrameCount(), 10);
  a.SetEndFrame(20);
  EXPECT_EQ(a.EndFrame(), 9);
  a.SetStartFrame(-4);
  EXPECT_EQ(a.StartFrame(), 0);
  a.SetStartFrame(12);  // the end follows the start up
  EXPECT_EQ(a.StartFrame(), 9);
  EXPECT_EQ(a.EndFrame(), 9);
  a.SetEndFrame(3);  // and the start follows the end down
  EXPECT_EQ(a.StartFrame(), 3);
  EXPECT_EQ(a.EndFrame(), 3);
  a.SetReference(aarSkeleton);
  EXPECT_EQ(a.StartFrame(), -1);
  EXPECT_EQ(a.EndFrame(), -1);
  a.StoreReference(aarNone);
  EXPECT_THROW(a.ReferenceFrameCount(), EAssertionFailed);
}

}  // namespace
}  // namespace paseo
