#include "tools/json_stream.h"

#include "platform/core/exceptions.h"

namespace paseo {

namespace {

std::string Dumped(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void TJsonStream::NewLine() {
  out_ << '\n';
  for (std::size_t i = 0; i < levels_.size(); ++i) out_ << "  ";
}

void TJsonStream::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  PASEO_ASSERT(!level.object);  // an object's values follow their keys
  if (!level.empty) out_ << ',';
  level.empty = false;
  NewLine();
}

void TJsonStream::Begin(bool object) {
  BeforeValue();
  out_ << (object ? '{' : '[');
  levels_.push_back({object, true});
}

void TJsonStream::End() {
  PASEO_ASSERT(!levels_.empty() && !after_key_);
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty) NewLine();
  out_ << (level.object ? '}' : ']');
}

void TJsonStream::Key(std::string_view key) {
  PASEO_ASSERT(!levels_.empty() && levels_.back().object && !after_key_);
  Level& level = levels_.back();
  if (!level.empty) out_ << ',';
  level.empty = false;
  NewLine();
  out_ << Dumped(nlohmann::ordered_json(key)) << ": ";
  after_key_ = true;
}

// The value dumped on its own starts its lines at depth 0; each line after the first moves in
// to the current depth. No string of it holds a line break (dump writes them as \n).
void TJsonStream::Value(const nlohmann::ordered_json& value) {
  BeforeValue();
  text_ = Dumped(value);
  std::size_t from = 0;
  for (std::size_t line = text_.find('\n'); line != std::string::npos; line = text_.find('\n', from)) {
    out_.write(text_.data() + from, static_cast<std::streamsize>(line - from));
    NewLine();
    from = line + 1;
  }
  out_.write(text_.data() + from, static_cast<std::streamsize>(text_.size() - from));
}

}  // namespace paseo
