#pragma once

#include <string>
#include <string_view>

namespace paseo {

// Writes "program: message" to standard error, the message turned from the code page into
// UTF-8 with unshowable bytes as \xNN.
void ReportToolError(std::string_view program, std::string_view message);

// Flushes standard output and answers whether everything written to it arrived; when not
// (a full disk, a closed pipe), says so on standard error. A tool whose report was lost must
// not exit with success.
bool StandardOutputWritten(std::string_view program);

// The tools refuse an empty file name: it names nothing, and the library's loaders quietly load
// nothing for it.
void RequireFileName(const std::string& fileName, std::string_view what);

}  // namespace paseo
