// The texts of the security package interface's statuses
// (security_interface.h), as a table's status_text gives them: one fixed
// sentence per status, followed by the package's own account of the
// failure in parentheses when there is one ("No Kerberos credentials
// available ..."). The account is the package's status text, never token
// or key material.
#pragma once

#include <cstddef>

#include "authentication/shared/security_interface/security_interface.h"

namespace Authentication::Security {

// Writes the text of `status`, with " (" `detail` ")" when `detail` is
// neither null nor empty, into `text` of `size` bytes (cut, NUL-terminated
// when size > 0) and gives the length written; 0 for a status without a
// text.
std::size_t composeStatusText(Status status, const char* detail, char* text, std::size_t size);

}  // namespace Authentication::Security
