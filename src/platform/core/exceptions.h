#pragma once

#include <stdexcept>
#include <string>

namespace paseo {

// Root of every error Paseo raises; the message is what the user sees. A zero byte in it (from
// a name in a file) is kept as the text \x00, since what() would otherwise end there.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(KeepZeroBytes(message)) {}

private:
  static std::string KeepZeroBytes(const std::string& message);
};

// A broken contract (index out of range, lists of different length, ...). The text always
// begins with "Assertion failure".
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// A file that cannot be opened: "File not found: \"name\"".
class EFOpenError : public Exception {
public:
  using Exception::Exception;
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
