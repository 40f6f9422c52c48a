#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace paseo {

// What a warning or an error is about, set where it is raised, for the code that judges it (the
// glTF reader tells a missing picture from a damaged one, the maker a picture a reader left out),
// so that nothing has to recognise a message by its text. The text stays what the user sees.
enum TProblemKind : std::uint8_t {
  pkOther,             // told in its raiser's words only; nothing judges it by its kind
  pkFileNotFound,      // there is no file of that name
  pkCannotOpen,        // the file is there but cannot be opened (a folder, no permission)
  pkDamaged,           // the file is there but does not read as what it should be
  pkNotAModel,         // a file of a format Paseo does not read
  pkNoTriangles,       // a model with nothing to see or to walk on
  pkPictureNotLoaded,  // a reader left a picture out, leaving it to its caller to judge
  pkNoRoom,            // the character has nowhere to stand, or stands touching the level
  pkDoubtfulShape,     // the level's shape or size looks wrong (flat, on its side, far out, huge)
};
inline constexpr TProblemKind kLastProblemKind = pkDoubtfulShape;

// Root of every error Paseo raises; the message is what the user sees. A zero byte in it (from
// a name in a file) is kept as the text \x00, since what() would otherwise end there. Its kind
// and the file it is about (when it is about one) are for the code that judges it.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message, TProblemKind kind = pkOther, std::string file = {})
      : std::runtime_error(KeepZeroBytes(message)), kind_(kind), file_(std::move(file)) {}

  TProblemKind Kind() const { return kind_; }
  const std::string& File() const { return file_; }

private:
  static std::string KeepZeroBytes(const std::string& message);

  TProblemKind kind_;
  std::string file_;
};

// A broken contract (index out of range, lists of different length, ...). The text always
// begins with "Assertion failure".
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// A file that cannot be opened: "File not found: \"name\"" (NotFound), or why not.
class EFOpenError : public Exception {
public:
  using Exception::Exception;
  static EFOpenError NotFound(const std::string& name) { return EFOpenError("File not found: \"" + name + "\"", pkFileNotFound, name); }
};

class EStreamError : public Exception {
public:
  using Exception::Exception;
};

class EFilerException : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EReadError : public EFilerException {
public:
  using EFilerException::EFilerException;
};

class EClassNotFound : public EFilerException {
public:
  using EFilerException::EFilerException;
};

class EInvalidFileSignature : public Exception {
public:
  using Exception::Exception;
};

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

class ETexture : public Exception {
public:
  using Exception::Exception;
};

class EInvalidVectorFile : public Exception {
public:
  using Exception::Exception;
};

class E3DSError : public Exception {
public:
  using Exception::Exception;
};

[[noreturn]] void RaiseAssertion(const char* condition, const char* file, int line);

}  // namespace paseo

// Contract check: throws EAssertionFailed ("Assertion failure (...)"), never aborts.
#define PASEO_ASSERT(cond) \
  do { \
    if (!(cond)) ::paseo::RaiseAssertion(#cond, __FILE__, __LINE__); \
  } while (false)
