#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/gltf/gltf_json.h"
#include "gltf_fixtures.h"
#include "platform/core/json_properties.h"

namespace paseo {
namespace {

constexpr int kDepth = 256;

// Whether the compact value holds what nlohmann's does, types included (an unsigned 1 is not
// the float 1.0); an object's members by name, the last of a repeated name counting.
::testing::AssertionResult Same(const nlohmann::json& expected, const GltfJson& actual, const std::string& path = "$") {
  const auto differ = [&](const std::string& what) { return ::testing::AssertionFailure() << path << ": " << what; };
  switch (expected.type()) {
    case nlohmann::json::value_t::null:
      if (actual.Type() != gjNull) return differ("not null");
      break;
    case nlohmann::json::value_t::boolean:
      if (!actual.IsBoolean() || actual.Boolean() != expected.get<bool>()) return differ("not the same boolean");
      break;
    case nlohmann::json::value_t::number_unsigned:
      if (!actual.IsUnsigned() || actual.Unsigned() != expected.get<std::uint64_t>()) return differ("not the same unsigned number");
      break;
    case nlohmann::json::value_t::number_integer:
      if (actual.Type() != gjInteger || actual.Integer() != expected.get<std::int64_t>()) return differ("not the same integer");
      break;
    case nlohmann::json::value_t::number_float: {
      const double e = expected.get<double>(), a = actual.Number();
      if (!actual.IsFloat() || std::memcmp(&e, &a, sizeof e) != 0) return differ("not the same float");
      break;
    }
    case nlohmann::json::value_t::string:
      if (!actual.IsString() || actual.Text() != expected.get<std::string>()) return differ("not the same string");
      break;
    case nlohmann::json::value_t::array:
      if (!actual.IsArray() || actual.Size() != expected.size()) return differ("not an array of as many items");
      for (std::size_t i = 0; i < expected.size(); ++i)
        if (auto r = Same(expected[i], actual[i], path + "[" + std::to_string(i) + "]"); !r) return r;
      break;
    case nlohmann::json::value_t::object:
      if (!actual.IsObject()) return differ("not an object");
      for (const GltfJson& member : actual)
        if (!expected.contains(std::string(member.Key()))) return differ("has a member \"" + std::string(member.Key()) + "\" too many");
      for (const auto& [key, value] : expected.items()) {
        const GltfJson* found = actual.Find(key);
        if (found == nullptr) return differ("lacks \"" + key + "\"");
        if (auto r = Same(value, *found, path + "." + key); !r) return r;
      }
      break;
    default: return differ("a type JSON text cannot give");
  }
  return ::testing::AssertionSuccess();
}

// Parses text both ways: either both refuse it with the same message, or both read the same
// values.
::testing::AssertionResult ParsesAsNlohmannDoes(const std::string& text) {
  std::string expectedError, actualError;
  nlohmann::json expected;
  try {
    expected = ParseJsonDocument(text, "doc", kDepth);
  } catch (const EJsonError& e) {
    expectedError = e.what();
  }
  GltfJsonDocument actual;
  try {
    ParseGltfJson(text, "doc", kDepth, actual);
  } catch (const EJsonError& e) {
    actualError = e.what();
  }
  if (expectedError != actualError)
    return ::testing::AssertionFailure() << "for " << ::testing::PrintToString(text) << ": nlohmann says \"" << expectedError
                                         << "\", the glTF parser \"" << actualError << "\"";
  if (!expectedError.empty()) return ::testing::AssertionSuccess();
  if (auto r = Same(expected, actual.Root()); !r) return r << " for " << ::testing::PrintToString(text);
  return ::testing::AssertionSuccess();
}

TEST(GltfJsonTest, ReadsAndRefusesWhatNlohmannDoes) {
  const std::string deep(kDepth, '['), deeper(kDepth + 1, '[');
  const char* const cases[] = {
      // values and layout
      "{}", "[]", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n", "0", "\"top\"", "true", "false", "null", "[true,false,null]",
      "{\"a\":1,\"a\":{\"b\":2}}", "{\"a\":{\"b\":2},\"a\":3}", "{\"\":1}", "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF{}",
      " \xEF\xBB\xBF{}", "\xEF\xBB\xBF\xEF\xBB\xBF{}",
      // numbers
      "[0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]",
      "[0.5,-0.0,1e2,1E+2,1e-2,0.8999999761581421,123456789012345678901234567890]",
      "[1.7976931348623157e308,4.9e-324,2.4e-324,1e-400,-1e-400,0e999999999999,1e-99999999999999999999]",
      "[0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001]",
      "[1e400]", "[-1e400]", "[1.7976931348623159e308]", "[100000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "00000000000000000000.5]",
      "[01]", "[-]", "[-a]", "[1.]", "[.5]", "[1e]", "[1e+]", "[+1]", "[1.5e3.2]", "[0x10]", "[Infinity]", "[NaN]", "[- 1]",
      // strings
      "[\"plain\",\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u0041\\u00e9\\u20AC\\ud83d\\ude00\",\"\\u0000\"]",
      "{\"k\\u0065y\":1,\"key\":2}", "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\"]", "[\"\\ud83d\"]", "[\"\\ud83dx\"]",
      "[\"\\ude00\"]", "[\"\\ud83d\\u0041\"]", "[\"\\u12\"]", "[\"\\u12G4\"]", "[\"\\x\"]", "[\"\\'\"]", "[\"tab\tin\"]",
      "[\"\x01\"]", "[\"\xC0\xAF\"]", "[\"\xC1\xBF\"]", "[\"\xE0\x80\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF0\x80\x80\x80\"]",
      "[\"\xF4\x90\x80\x80\"]", "[\"\xF5\x80\x80\x80\"]", "[\"\xC3\"]", "[\"\xE2\x82\"]", "[\"\x80\"]", "[\"\xFF\"]", "[\"open",
      "[\"\\",
      // structure
      "", " ", "{", "[", "}", "]", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "[,1]", "{1:2}", "{'a':1}", "[1 2]", "{\"a\":1}x",
      "{} {}", "[tru]", "[truex]", "[nul]", "[False]", "{\"a\" 1}", "[1,,2]", "/*c*/{}", "{}//c",
  };
  for (const char* text : cases) EXPECT_TRUE(ParsesAsNlohmannDoes(text));
  // Zero bytes, and nesting to the bound and past it.
  EXPECT_TRUE(ParsesAsNlohmannDoes(std::string("{\"a\":1}\0", 8)));
  EXPECT_TRUE(ParsesAsNlohmannDoes(std::string("[\"a\0b\"]", 7)));
  EXPECT_TRUE(ParsesAsNlohmannDoes(deep + std::string(kDepth, ']')));
  EXPECT_TRUE(ParsesAsNlohmannDoes(deeper + std::string(kDepth + 1, ']')));
  EXPECT_TRUE(ParsesAsNlohmannDoes("{\"a\":" + deeper + "}"));
}

// The JSON of a real glTF file, broken a few bytes at a time: each version is read, or refused,
// as nlohmann reads or refuses it. A fault of strictness shows as a text one accepts and the
// other does not.
TEST(GltfJsonTest, DamagedDocumentsReadAsNlohmannReadsThem) {
  GltfOutModel model = test::SmallScene();
  model.materials[0].name = "Ladrillo \xC3\xB1 \"viejo\" \\ \xE2\x82\xAC";
  const std::string glb = GlbFile(model);
  const std::uint32_t jsonLength = static_cast<std::uint8_t>(glb[12]) | static_cast<std::uint8_t>(glb[13]) << 8 |
                                   static_cast<std::uint8_t>(glb[14]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(glb[15])) << 24;
  std::string original = glb.substr(20, jsonLength);
  original.insert(original.rfind('}'), ",\"extra\":[-0, 1e-400, 18446744073709551616, \"\\u00e9\\ud83d\\ude00\"]");
  ASSERT_TRUE(ParsesAsNlohmannDoes(original));
  const std::string alphabet = "{}[]:,\"\\ 0123456789.-+eEtrufalsn\t\n\x01\x7F\x80\xBF\xC3\xE2\xED\xF0\xF4\xFF";
  std::mt19937 random(20240611);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % text.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: text.erase(at, 1 + random() % 4);
      }
    }
    ASSERT_TRUE(ParsesAsNlohmannDoes(text)) << "round " << round;
    GltfJsonDocument document;
    try {
      ParseGltfJson(text, "doc", kDepth, document);
      ++accepted;
    } catch (const EJsonError&) {
    }
  }
  // Edits inside strings and numbers keep many documents whole: both outcomes were compared.
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, 2900);
}

}  // namespace
}  // namespace paseo
