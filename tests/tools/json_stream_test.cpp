#include "tools/json_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace paseo {
namespace {

using nlohmann::ordered_json;

// Writes the document through the stream: arrays and objects down to `opened` levels are
// opened and closed piece by piece, deeper ones go as whole values.
void Write(TJsonStream& json, const ordered_json& value, int opened) {
  if (!value.is_structured() || opened == 0) {
    json.Value(value);
    return;
  }
  if (value.is_object()) {
    json.BeginObject();
    for (auto item = value.begin(); item != value.end(); ++item) {
      json.Key(item.key());
      Write(json, *item, opened - 1);
    }
  } else {
    json.BeginArray();
    for (const ordered_json& item : value) Write(json, item, opened - 1);
  }
  json.End();
}

TEST(JsonStreamTest, WritesWhatTheWholeDocumentDumps) {
  const char* const documents[] = {
      R"([])",
      R"({})",
      R"(7)",
      R"([1, 2.5, "tres", null, true])",
      R"({"a": [], "b": {}, "c": [[]], "d": [{}], "e": [{"f": []}, 1]})",
      R"([{"file": "x.obj", "kind": "model", "meshObjects": [{"name": "a", "faceGroups": [{"indices": 3}]}],
          "bounds": {"min": [-1, 0, null], "max": ["Infinity", 2, null]}, "warnings": ["one\ntwo"]}])",
      R"({"key with \"quotes\" and \\": "tab\there", "caf\u00e9": "\u0001"})",
      R"([[[[[1]]], []], [[2, [3, {"x": [4]}]]]])",
  };
  for (const char* text : documents) {
    const ordered_json document = ordered_json::parse(text);
    const std::string expected = document.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    for (int opened = 0; opened <= 6; ++opened) {
      std::ostringstream out;
      TJsonStream json(out);
      Write(json, document, opened);
      EXPECT_EQ(json.Depth(), 0u);
      EXPECT_EQ(out.str(), expected) << text << " opened to depth " << opened;
    }
  }
}

// Strings that are no UTF-8, as keys and values, become U+FFFD as the document's dump makes them.
TEST(JsonStreamTest, BytesThatAreNoUtf8AreReplacedAsInTheDocument) {
  ordered_json document = ordered_json::object();
  document["Caf\xe9"] = ordered_json::array({"\xff\xfe", "ok"});
  std::ostringstream out;
  TJsonStream json(out);
  Write(json, document, 2);
  EXPECT_EQ(out.str(), document.dump(2, ' ', false, ordered_json::error_handler_t::replace));
  EXPECT_NE(out.str().find("Caf\xef\xbf\xbd"), std::string::npos);
}

}  // namespace
}  // namespace paseo
