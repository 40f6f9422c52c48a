/*
 * Shared helpers through which the tools report errors, confirm their output and refuse empty file
 * names.
 */
#include "tools/tool_output.h"

#include <cstdio>
#include <iostream>

#include "platform/core/code_page.h"
#include "platform/core/exceptions.h"

namespace paseo {

void ReportToolError(std::string_view program, std::string_view message) {
  std::cerr << program << ": " << MessageToUtf8Lines(message) << '\n';
}

bool StandardOutputWritten(std::string_view program) {
  std::cout.flush();
  // The stream is flushed first because it may hand its text to stdout's buffer, which fflush then
  // empties; ferror also catches a failure from an earlier write.
  const bool written = std::cout.good() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (!written) ReportToolError(program, "cannot write to standard output");
  return written;
}

void RequireFileName(const std::string& fileName, std::string_view what) {
  if (fileName.empty()) throw EFOpenError("Empty file name for " + std::string(what));
}

}  // namespace paseo
