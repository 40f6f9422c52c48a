/*
 * Broken scene texts are loaded one after another, and each must produce its exact error message
 * while the scene stays unchanged. Small helpers wrap an object list in a valid file header and
 * build deeply nested trees, so a case contains little beyond its fault. Message paths run from
 * the file through the object and behaviour down to the field. A second test covers text that is
 * not valid JSON, and a last one loads a tree exactly at the depth limit to show that the limit
 * itself is allowed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/materials/material_library.h"
#include "platform/scene/component_resolver.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_properties.h"
#include "recording_behaviour.h"

namespace paseo {
namespace {

using ::testing::StartsWith;

// Supplies a correct header, so a case built with it fails because of its object list and not
// because of the format or version fields.
std::string Document(const std::string& objects) {
  return R"({"format": "paseo-scene", "version": 1, "objects": )" + objects + "}";
}

// Builds a chain of cubes, each the single child of the one before. Each opening piece ends inside
// its children array, so the same number of closing pieces completes the text. A depth of 0 gives
// an empty list, and a depth of 2 gives one cube holding one cube with no children.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"class": "TDummyCube", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return "[" + text + "]";
}

struct ErrorCase {
  std::string text;
  std::string message;
};

// One scene serves all the cases. A failed load must leave it as it was, so each case also starts
// from the same state, and a case that damaged the scene would be caught by the comparison at the
// end of its own pass.
TEST(SceneFileErrors, EachMessageNamesTheFileTheObjectAndTheFieldAndTheSceneStaysAsItWas) {
  // The behaviour cases need this class to be known; otherwise they would stop at an unknown class
  // before reaching their missing or unknown field.
  RegisterBehaviourClass<test::RecordingBehaviour>();
  TMaterialLibrary library;
  TComponentResolver components;
  components.Register("MaterialLibrary1", &library);
  TScene scene;
  scene.SetComponentResolver(&components);
  // A named object makes the later comparison meaningful, as clearing an empty scene would go
  // unnoticed.
  scene.Objects().AddNewChild<TDummyCube>().SetName("Kept");
  const std::string before = scene.SaveSceneText();

  const std::string f = "Scene file \"t.json\"";
  // Objects appear by name, or by their position among their siblings counted from 1 if they have
  // no usable name, as in Level/#2. Behaviours are also counted from 1, and their class is added
  // in brackets once it is known. The numeric cases sit just outside a type or range: 1e39 is too
  // large for a float, whose maximum is about 3.4e38, and 3000000000 exceeds the 32-bit maximum of
  // 2147483647. The text with a zero byte passes its length of 8 explicitly, because a plain C
  // string would end at that byte.
  const std::vector<ErrorCase> cases = {
      {"[]", f + ": expected a JSON object at the top"},
      {R"({"version": 1, "objects": []})", f + ", field \"format\": missing field"},
      {R"({"format": "glscene", "version": 1, "objects": []})", f + ", field \"format\": expected \"paseo-scene\""},
      {R"({"format": "paseo-scene", "version": 2, "objects": []})", f + ", field \"version\": unsupported version 2"},
      {R"({"format": "paseo-scene", "version": "1", "objects": []})", f + ", field \"version\": expected an integer"},
      {R"({"format": "paseo-scene", "version": 1})", f + ", field \"objects\": missing field"},
      {R"({"format": "paseo-scene", "version": 1, "objects": {}})", f + ", field \"objects\": expected an array"},
      {R"({"format": "paseo-scene", "version": 1, "objects": [], "extra": 0})", f + ", field \"extra\": unknown field"},
      {Document("[1]"), f + ": object \"#1\": expected an object"},
      {Document(R"([{"name": "A"}])"), f + ": object \"A\", field \"class\": missing field"},
      {Document(R"([{"class": 7, "name": "A"}])"), f + ": object \"A\", field \"class\": expected a string"},
      {Document(R"([{"class": "TFoo", "name": "A"}])"), f + ": object \"A\", field \"class\": unknown class \"TFoo\""},
      {Document(R"([{"class": "TDummyCube", "name": "Level", "children": [{"class": "TDummyCube"},
                    {"class": "TDummyCube", "name": "A", "position": "x"}]}])"),
       f + ": object \"Level/A\", field \"position\": expected an array of 3 numbers"},
      {Document(R"([{"class": "TDummyCube", "name": "Level", "children": [{"class": "TDummyCube"},
                    {"class": "TDummyCube", "scale": [1, 2]}]}])"),
       f + ": object \"Level/#2\", field \"scale\": expected an array of 3 numbers"},
      {Document(R"([{"class": "TDummyCube", "name": 5}])"), f + ": object \"#1\", field \"name\": expected a string"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "cubeSize": true}])"),
       f + ": object \"A\", field \"cubeSize\": expected a number"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "cubeSize": 1e39}])"),
       f + ": object \"A\", field \"cubeSize\": number out of range"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "visible": 1}])"),
       f + ": object \"A\", field \"visible\": expected true or false"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "postion": [0, 0, 0]}])"),
       f + ": object \"A\", field \"postion\": unknown field"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "direction": [0, 0, 0]}])"),
       f + ": object \"A\", field \"direction\": a direction must not be zero"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "up": [0, 0, 0]}])"),
       f + ": object \"A\", field \"up\": an up vector must not be zero"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "children": {}}])"),
       f + ": object \"A\", field \"children\": expected an array"},
      {Document(R"([{"class": "TCamera", "name": "Cam", "focalLength": 0}])"),
       f + ": object \"Cam\", field \"focalLength\": must be greater than 0"},
      {Document(R"([{"class": "TCamera", "name": "Cam", "depthOfView": -1}])"),
       f + ": object \"Cam\", field \"depthOfView\": must be greater than 0"},
      {Document(R"([{"class": "TCamera", "name": "Cam", "nearPlaneBias": 0}])"),
       f + ": object \"Cam\", field \"nearPlaneBias\": must be greater than 0"},
      {Document(R"([{"class": "TCamera", "name": "Cam", "targetObject": "Nobody"}])"),
       f + ": object \"Cam\", field \"targetObject\": no object is named \"Nobody\""},
      {Document(R"([{"class": "TLightSource", "name": "L", "lightStyle": "lsLaser"}])"),
       f + ": object \"L\", field \"lightStyle\": unknown value \"lsLaser\" (expected one of lsSpot, lsOmni, "
           "lsParallel)"},
      {Document(R"([{"class": "TLightSource", "name": "L", "spotCutOff": 91}])"),
       f + ": object \"L\", field \"spotCutOff\": must lie between 0 and 90 or be 180"},
      {Document(R"([{"class": "TLightSource", "name": "L", "spotExponent": 129}])"),
       f + ": object \"L\", field \"spotExponent\": must lie between 0 and 128"},
      {Document(R"([{"class": "TLightSource", "name": "L", "linearAttenuation": -1}])"),
       f + ": object \"L\", field \"linearAttenuation\": must not be negative"},
      {Document(R"([{"class": "TLightSource", "name": "L", "diffuse": [1, 1, 1]}])"),
       f + ": object \"L\", field \"diffuse\": expected an array of 4 numbers"},
      {Document(R"([{"class": "TSphere", "name": "S", "slices": 2}])"),
       f + ": object \"S\", field \"slices\": must lie between 3 and 256"},
      {Document(R"([{"class": "TSphere", "name": "S", "stacks": 1.5}])"),
       f + ": object \"S\", field \"stacks\": expected an integer"},
      {Document(R"([{"class": "TSphere", "name": "S", "stacks": 3000000000}])"),
       f + ": object \"S\", field \"stacks\": integer out of range"},
      {Document(R"([{"class": "TPlane", "name": "P", "material": []}])"),
       f + ": object \"P\", field \"material\": expected an object"},
      {Document(R"([{"class": "TPlane", "name": "P", "material": {"library": "Lib9", "libMaterialName": "x"}}])"),
       f + ": object \"P\", field \"material\", field \"library\": no material library is named \"Lib9\""},
      {Document(R"([{"class": "TPlane", "name": "P", "material": {"front": {"shininess": 200}}}])"),
       f + ": object \"P\", field \"material\", field \"front\", field \"shininess\": must lie between 0 and 128"},
      {Document(R"([{"class": "TPlane", "name": "P", "material": {"back": {"colour": 1}}}])"),
       f + ": object \"P\", field \"material\", field \"back\", field \"colour\": unknown field"},
      {Document(R"([{"class": "TPlane", "name": "P", "material": {"materialOptions": ["moFast"]}}])"),
       f + ": object \"P\", field \"material\", field \"materialOptions\": expected an array of moIgnoreFog and "
           "moNoLighting"},
      {Document(R"([{"class": "TPlane", "name": "P", "material": {"texture": {"textureMode": "tmAdd"}}}])"),
       f + ": object \"P\", field \"material\", field \"texture\", field \"textureMode\": unknown value \"tmAdd\" "
           "(expected one of tmDecal, tmModulate, tmBlend, tmReplace)"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "behaviours": [3]}])"),
       f + ": object \"A\", behaviour 1: expected an object"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "behaviours": [{"class": "TBFoo"}]}])"),
       f + ": object \"A\", behaviour 1, field \"class\": unknown behaviour class \"TBFoo\""},
      {Document(R"([{"class": "TDummyCube", "name": "A", "behaviours": [
                    {"class": "RecordingBehaviour", "version": 1, "manager": ""}]}])"),
       f + ": object \"A\", behaviour 1 (RecordingBehaviour), field \"groupIndex\": missing field"},
      {Document(R"([{"class": "TDummyCube", "name": "A", "behaviours": [
                    {"class": "RecordingBehaviour", "version": 1, "manager": "", "groupIndex": 0, "mode": 1}]}])"),
       f + ": object \"A\", behaviour 1 (RecordingBehaviour), field \"mode\": unknown field"},
      {Document(Nested(101)), f + ": object \"" + [] {
         // The error names the first object that is too deep, the 101st, so its path has 101
         // parts: the first one and 100 more from the loop. The JSON limit does not interfere:
         // object k opens at level 2k + 1 and its children array at 2k + 2, which is 204 for k =
         // 101 and below 216.
         std::string path = "#1";
         for (int i = 1; i < 101; ++i) path += "/#1";
         return path;
       }() + "\": objects nested deeper than 100 levels"},
      {std::string(100000, '[') + std::string(100000, ']'), f + ": JSON nested deeper than 216 levels"},
      // A zero byte would end the parser's text and let anything after it pass.
      {Document("[]") + std::string("\0garbage", 8),
       f + ": malformed JSON: a zero byte at offset " + std::to_string(Document("[]").size())},
      {Document(R"([{"class": "TDummyCube"}, {"class": "TDummyCube", "name": "B", "children": [
                    {"class": "TDummyCube"}, {"class": "TDummyCube", "name": "C", "bad": 1}]}])"),
       f + ": object \"B/C\", field \"bad\": unknown field"},
  };
  for (const auto& c : cases) {
    // Adds the case's text to a failure report, as the assertions in this loop are shared by all
    // cases.
    SCOPED_TRACE(c.text);
    try {
      // Reaching the next line means that the bad text was accepted. That is recorded without
      // leaving the test, so the remaining cases still run.
      scene.LoadSceneText(c.text, "t.json");
      ADD_FAILURE() << "no error";
    } catch (const ESceneFileError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // Runs after the error was caught and compares the saved text, so a partly applied load would
    // show up here even if its message was right.
    EXPECT_EQ(scene.SaveSceneText(), before);
  }
}

// The wording after the fixed prefix is not pinned down; the test asks for the file name, the
// malformed JSON prefix and a position. An empty scene is enough here because no result is
// compared.
TEST(SceneFileErrors, MalformedJsonSaysWhere) {
  TScene scene;
  for (const char* text : {"", "{", R"({"format": "paseo-scene",})", "{\"a\": \"\xFF\"}"}) {
    SCOPED_TRACE(text);
    try {
      scene.LoadSceneText(text, "bad.json");
      ADD_FAILURE() << "no error";
    } catch (const ESceneFileError& e) {
      EXPECT_THAT(e.what(), StartsWith("Scene file \"bad.json\": malformed JSON: "));
      EXPECT_THAT(e.what(), ::testing::HasSubstr("line 1, column"));
    }
  }
}

// Pairs with the case of 101 levels above: together they fix the boundary, with 100 accepted and
// 101 refused.
TEST(SceneFileErrors, ATreeAtTheDepthLimitLoads) {
  TScene scene;
  // The deepest array opens at JSON level 202, so the parser's own limit of 216 leaves room for
  // the largest permitted tree.
  scene.LoadSceneText(Document(Nested(100)), "deep.json");
  // The root list holds one object because the other 99 are nested below it.
  EXPECT_EQ(scene.Objects().Count(), 1);
}

}  // namespace
}  // namespace paseo
