// ORVEX::matchesPattern: the name patterns of the key store and its tool.
// '?' matches one character, '*' any run (none included), a backslash
// right before '?' or '*' makes it literal (any other backslash is itself);
// every other character matches only itself, case counting. The whole value
// must match the whole pattern. Characters are bytes.
#pragma once

#include <cstddef>

namespace ORVEX {

bool matchesPattern(const char* pattern, const char* value, std::size_t valueLength);

}  // namespace ORVEX
