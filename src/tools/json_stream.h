#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace paseo {

// Writes JSON text a piece at a time, laid out exactly as nlohmann's dump(2) lays out the same
// document (two spaces a level, `"key": value`, an empty array or object as [] or {}), so that a
// long list can be written item by item instead of being held whole first. Strings are written
// as dump writes them with the replace handler (bytes that are no UTF-8 become U+FFFD).
class TJsonStream {
public:
  explicit TJsonStream(std::ostream& out) : out_(out) {}

  void BeginObject() { Begin(true); }
  void BeginArray() { Begin(false); }
  // Closes the innermost array or object.
  void End();
  // Inside an object: the key of the value that follows.
  void Key(std::string_view key);
  // A whole value (an array item, or the value after a key), laid out at the current depth.
  void Value(const nlohmann::ordered_json& value);
  // How many arrays and objects are open.
  std::size_t Depth() const { return levels_.size(); }

private:
  struct Level {
    bool object;
    bool empty;
  };
  void Begin(bool object);
  // Before an array item: the separator and the indentation; nothing right after a key.
  void BeforeValue();
  void NewLine();

  std::ostream& out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::string text_;  // a value's text, reused
};

}  // namespace paseo
