#include "app/headless_script.h"

#include <charconv>
#include <cmath>

#include "app/input_state.h"
#include "platform/core/ascii.h"
#include "platform/core/exceptions.h"

namespace paseo {

namespace {

// The words are views into the line, so the text behind it must outlive them. Runs of blanks yield
// no empty words, and a carriage return counts as a blank, which lets files with Windows line ends
// parse alike.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

struct KeyName {
  const char* name;
  std::int32_t code;
};
constexpr KeyName kKeys[] = {{"up", VK_UP},       {"down", VK_DOWN},    {"left", VK_LEFT},     {"right", VK_RIGHT}, {"shift", VK_SHIFT},
                             {"ctrl", VK_CONTROL}, {"w", VK_W},          {"a", VK_A},           {"s", VK_S},         {"d", VK_D},
                             {"q", VK_Q},         {"e", VK_E},          {"f", VK_F},           {"c", VK_C},         {"m", VK_M},
                             {"space", VK_SPACE}, {"pgup", VK_PRIOR},   {"pgdn", VK_NEXT},     {"home", VK_HOME},   {"esc", VK_ESCAPE},
                             {"f1", VK_F1},       {"plus", VK_OEM_PLUS}, {"minus", VK_OEM_MINUS}, {"1", VK_1},      {"2", VK_1 + 1},
                             {"3", VK_1 + 2},     {"4", VK_1 + 3},      {"5", VK_1 + 4},       {"6", VK_1 + 5},     {"7", VK_1 + 6},
                             {"8", VK_1 + 7},     {"9", VK_9}};

class LineParser {
public:
  LineParser(const std::string& source, std::int32_t line) : source_(source), line_(line) {}

  // Marked noreturn because callers rely on it: Keys dereferences its match right after the null
  // check.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EConvertError(source_ + ":" + std::to_string(line_) + ": " + what);
  }

  double Seconds(std::string_view text) const {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole word must be consumed, so "1.5s" is refused. The finite check is needed for "nan",
    // which from_chars accepts and which passes both range comparisons.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > kScriptMaxSeconds)
      Fail("seconds must be a number from 0 to 3600: \"" + std::string(text) + "\"");
    return seconds;
  }

  // Rounds to the nearest tick: at 60 ticks per second 0.5 gives 30, 0.01 gives 1 and 0.008 gives
  // 0.
  std::int64_t Ticks(std::string_view text) const { return std::llround(Seconds(text) * kScriptTicksPerSecond); }

  std::int32_t Pixels(std::string_view text) const {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A fraction such as "1.5" stops at the point and is refused, and a number too large for 32
    // bits is reported through the error code.
    if (error != std::errc() || end != text.data() + text.size() || value < -100000 || value > 100000)
      Fail("pixels must be a whole number from -100000 to 100000: \"" + std::string(text) + "\"");
    return value;
  }

  std::int32_t Notches(std::string_view text) const {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < -100 || value > 100)
      Fail("notches must be a whole number from -100 to 100: \"" + std::string(text) + "\"");
    return value;
  }

  std::vector<std::int32_t> Keys(std::string_view text) const {
    std::vector<std::int32_t> keys;
    std::size_t at = 0;
    while (true) {
      const std::size_t plus = text.find('+', at);
      const std::string_view name = text.substr(at, plus == std::string_view::npos ? std::string_view::npos : plus - at);
      const KeyName* found = nullptr;
      for (const KeyName& key : kKeys)
        if (SameText(name, key.name)) found = &key;
      if (found == nullptr)
        Fail("unknown key \"" + std::string(name) +
             "\" (Up, Down, Left, Right, Shift, Ctrl, W, A, S, D, Q, E, F, C, M, Space, PgUp, PgDn, Home, Esc, F1, Plus, Minus, 1 to 9)");
      keys.push_back(found->code);
      if (plus == std::string_view::npos) return keys;
      at = plus + 1;
    }
  }

private:
  const std::string& source_;
  std::int32_t line_;
};

}  // namespace

std::vector<ScriptCommand> ParseScript(std::string_view text, const std::string& sourceName) {
  std::vector<ScriptCommand> commands;
  std::int32_t lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;

    const LineParser parse(sourceName, lineNumber);
    ScriptCommand command;
    command.line = lineNumber;
    const std::string_view verb = words[0];
    const auto expect = [&](std::size_t count, const char* form) {
      if (words.size() != count) parse.Fail(std::string("expected \"") + form + "\"");
    };
    if (verb == "press") {
      expect(3, "press KEY[+KEY...] SECONDS");
      command.kind = ScriptCommand::press;
      command.keys = parse.Keys(words[1]);
      command.ticks = parse.Ticks(words[2]);
    } else if (verb == "wait") {
      expect(2, "wait SECONDS");
      command.kind = ScriptCommand::wait;
      command.ticks = parse.Ticks(words[1]);
    } else if (verb == "drag") {
      expect(3, "drag DX DY");
      command.kind = ScriptCommand::drag;
      command.dx = parse.Pixels(words[1]);
      command.dy = parse.Pixels(words[2]);
    } else if (verb == "snapshot") {
      expect(2, "snapshot FILE.png");
      command.kind = ScriptCommand::snapshot;
      command.file = std::string(words[1]);
    } else if (verb == "stall") {
      if (words.size() != 2 && words.size() != 3) parse.Fail("expected \"stall SECONDS [KEY[+KEY...]]\"");
      command.kind = ScriptCommand::stall;
      command.seconds = parse.Seconds(words[1]);
      if (words.size() == 3) command.keys = parse.Keys(words[2]);
    } else if (verb == "look") {
      expect(3, "look DX DY");
      command.kind = ScriptCommand::look;
      command.dx = parse.Pixels(words[1]);
      command.dy = parse.Pixels(words[2]);
    } else if (verb == "doubleclick") {
      expect(3, "doubleclick X Y");
      command.kind = ScriptCommand::doubleclick;
      command.dx = parse.Pixels(words[1]);
      command.dy = parse.Pixels(words[2]);
    } else if (verb == "wheel") {
      expect(2, "wheel NOTCHES");
      command.kind = ScriptCommand::wheel;
      command.dx = parse.Notches(words[1]);
    } else {
      parse.Fail("unknown command \"" + std::string(verb) + "\" (press, wait, drag, look, doubleclick, wheel, snapshot or stall)");
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace paseo
