// The help file of a provider: the file beside the provider's library that
// bears the library's name with the extension "hlp" in place of its own
// ("/opt/mdx/provider.dll" and "/opt/mdx/provider.so" both give
// "/opt/mdx/provider.hlp"; a name without extension gets ".hlp" added).
#pragma once

#include <string_view>

#include "mdxerrorlookup/error_lookup_interface.h"

namespace MdxErrorLookup {

// The help file beside the library at `libraryPath` (UTF-8) as a new text
// in `*helpFile`: S_OK; E_FAIL (and null) for a path that names no file
// (empty, or ending in '/') or is not UTF-8; E_OUTOFMEMORY.
HRESULT helpFileBeside(std::string_view libraryPath, Text* helpFile) noexcept;

}  // namespace MdxErrorLookup
