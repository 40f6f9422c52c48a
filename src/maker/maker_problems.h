#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace paseo {

// The kind of a caught error: its own when it is one of Paseo's and has one, else otherwise.
inline TProblemKind KindOf(const std::exception& error, TProblemKind otherwise) {
  const auto* ours = dynamic_cast<const Exception*>(&error);
  return ours != nullptr && ours->Kind() != pkOther ? ours->Kind() : otherwise;
}

// A warning of the maker: its kind and the file it is about (for the code that judges it), what
// it says, and the advice for the maker's command line that some end with ("try --up=z"), which
// the window leaves out: a person in a window cannot follow it.
struct MakerWarning {
  MakerWarning() = default;
  MakerWarning(TProblemKind kind, std::string file, std::string text, std::string advice = {}, std::string joint = "; ")
      : kind(kind), file(std::move(file)), text(std::move(text)), advice(std::move(advice)), joint(std::move(joint)) {}

  TProblemKind kind = pkOther;
  std::string file;
  std::string text;
  std::string advice;
  // What joins the advice to the text in the whole warning.
  std::string joint = "; ";

  // The warning as the command-line tools print it.
  std::string Whole() const { return advice.empty() ? text : text + joint + advice; }
  bool operator==(const MakerWarning&) const = default;
};

// The whole warnings, in order.
std::vector<std::string> WholeWarnings(const std::vector<MakerWarning>& warnings);

// An error of the maker that the window shows: besides the message (English, for the
// command-line tools: its text, then its advice for the command line) it carries the Spanish text
// the window shows, which gives no command-line advice, and its kind and file.
class EMakerError : public Exception {
public:
  EMakerError(TProblemKind kind, std::string file, const std::string& text, std::string spanish, std::string advice = {})
      : Exception(advice.empty() ? text : text + "; " + advice, kind, std::move(file)),
        spanish_(std::move(spanish)),
        advice_(std::move(advice)) {}
  const std::string& Spanish() const { return spanish_; }
  const std::string& Advice() const { return advice_; }

private:
  std::string spanish_;
  std::string advice_;
};

// A model file that cannot be made into level meshes; the message names the file.
class EModelError : public EMakerError {
public:
  using EMakerError::EMakerError;
  // A reader's own error about a file it refused, told in Spanish as "the model cannot be read";
  // of the error's kind when it has one (a file not found), else pkDamaged.
  static EModelError Unreadable(const std::string& file, const std::exception& readerError) {
    const std::string message = readerError.what();
    return EModelError(KindOf(readerError, pkDamaged), file, file + ": " + message, "No se puede leer el modelo \"" + file + "\": " + message);
  }

};

}  // namespace paseo
