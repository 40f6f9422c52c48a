#pragma once

#include <cstdint>
#include <string>

namespace paseo {

// The OpenGL driver (Mesa) keeps compiled shaders in a cache of its own under the user's cache
// folder, and on a disk that fills up it dies inside its own writes (SIGBUS). Called before
// the first OpenGL context, this turns the driver's cache off (MESA_SHADER_CACHE_DISABLE) when
// the disk that would hold it has less than kDriverCacheRoom free, unless the person set the
// driver's own variables. Answers whether it turned it off.
inline constexpr std::uint64_t kDriverCacheRoom = 64u << 20;
bool KeepDriverCacheOffAFullDisk(std::uint64_t room = kDriverCacheRoom);

// The folder the driver's cache would go to: MESA_SHADER_CACHE_DIR, else $XDG_CACHE_HOME, else
// ~/.cache (the nearest existing folder on the way is what statvfs is asked about).
std::string DriverCacheFolder();

}  // namespace paseo
