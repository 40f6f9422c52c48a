#include "platform/core/install_layout.h"

#include <system_error>

namespace paseo {

std::filesystem::path DataFolder() {
  std::error_code error;
  // The program itself, links resolved, wherever it was started from.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "share/paseo";
  return program.parent_path().parent_path() / "share" / "paseo";
}

}  // namespace paseo
