// The library's version, named once by the build (capi/CMakeLists.txt:
// the shared library's VERSION).
#pragma once

#include <cstdint>

namespace capi {

inline constexpr char kVersionText[] = "clientlib " CLIENTLIB_VERSION;
// major * 10000 + minor * 100 + patch.
inline constexpr std::int64_t kVersionNumber =
    CLIENTLIB_VERSION_MAJOR * 10000 + CLIENTLIB_VERSION_MINOR * 100 + CLIENTLIB_VERSION_PATCH;

}  // namespace capi
