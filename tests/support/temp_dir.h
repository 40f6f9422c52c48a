#pragma once

#include <string>
#include <string_view>

namespace paseo::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string File(std::string_view name) const;
  // Writes bytes to path()/name (creating folders on the way) and answers the full name.
  std::string Write(std::string_view name, std::string_view bytes) const;

private:
  std::string path_;
};

// Changes the working directory for a scope.
class ScopedWorkingDir {
public:
  explicit ScopedWorkingDir(const std::string& dir);
  ~ScopedWorkingDir();
  ScopedWorkingDir(const ScopedWorkingDir&) = delete;
  ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
  std::string previous_;
};

}  // namespace paseo::test
