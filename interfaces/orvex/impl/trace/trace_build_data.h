// The build data that every trace file header names: the library's banner
// text, the build time stamp and the source branch.
//
// Constant texts fixed when the library is built; any thread may read them.
#pragma once

namespace ORVEX {

// "libORVEXWYD", a blank and the library version.
const char* traceLibraryBanner() noexcept;
// When this library was compiled, as "2020-06-12 16:18:34".
const char* traceBuildTimeStamp() noexcept;
// The source branch of the build; "unknown" when the build names none.
const char* traceBuildBranch() noexcept;

}  // namespace ORVEX
