// How the property maps spell their keys: the aliases of the connect
// property table (connect_property_table.h), the upper-case rule, and the
// names of the distribution scopes in the trace.
//
// Rules this file keeps:
// * Names are zero-terminated 8-bit texts; only the letters a-z and A-Z
//   change case, every other byte is kept.
// * The upper-case rule turns every letter of a name into upper case,
//   except behind a leading "SESSIONVARIABLE:" (any case): then only those
//   16 characters are upper-cased and the variable's own name keeps its
//   case.
// * An alias matches a name when both are equal with letters compared in
//   any case; its canonical name is what the maps store.
// Everything here is constant; any thread may call.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace ORVEX::PropertyNames {

// The prefix behind which a name keeps its case.
inline constexpr char SESSION_VARIABLE_PREFIX[] = "SESSIONVARIABLE:";

// The canonical name of `name` when it is an alias, else null (also for a
// null name).
const char* canonicalNameOf(const char* name) noexcept;

// Appends `name` under the upper-case rule to `out`; raises the allocator's
// failure.
void appendUpperCased(zqtc::string& out, const char* name);

// The name of a scope in the trace: 1 "CONNECTION", 2 "STATEMENT", 3 "ALL",
// any other value "OFF".
const char* distributionScopeName(std::int32_t scope) noexcept;

}  // namespace ORVEX::PropertyNames
