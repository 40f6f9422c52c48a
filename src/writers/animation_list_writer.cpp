/*
 * Turns animation entries into list text, one line each, passing every name through a quoting
 * helper that keeps its commas and blanks from splitting the line.
 */
#include "writers/animation_list_writer.h"

namespace paseo {

namespace {

std::string Field(const std::string& text) {
  bool plain = !text.empty() && text.front() != '"';
  // Without the cast, bytes above 127 would count as blanks where char is signed.
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 32 || c == 0x2c) plain = false;
  if (plain) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string WriteAnimationList(const std::vector<AnimationListEntry>& animations) {
  std::string out = "AAF\r\n" + std::to_string(animations.size()) + "\r\n";
  for (const AnimationListEntry& a : animations) {
    out += Field(a.name) + ',' + std::to_string(a.startFrame) + ',' + std::to_string(a.endFrame);
    if (!a.reference.empty()) out += ',' + a.reference;
    out += "\r\n";
  }
  return out;
}

}  // namespace paseo
