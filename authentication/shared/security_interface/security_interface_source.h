// Where the security package interface (security_interface.h) comes from:
// a source that loads the table at run time and unloads it again. The
// default source loads the system's GSS-API library by its absolute path
// (named by the build) and gives its table, or nothing when the library or
// a function of it is missing: then the Kerberos method is not offered.
// Tests install a source of their own before the first load.
#pragma once

#include <cstddef>

#include "authentication/shared/security_interface/security_interface.h"

namespace Authentication::Security {

struct InterfaceSource {
  // The table, or null when it cannot be loaded. The table stays valid
  // until the matching unload.
  const FunctionTable* (*load)();
  void (*unload)(const FunctionTable* table);
};

// The source in use (the GSS-API one unless a test installed another).
const InterfaceSource& interfaceSource() noexcept;

// Installs `source` (null: the GSS-API one again) and returns the one
// before. Not safe against a concurrent load.
const InterfaceSource* installInterfaceSource(const InterfaceSource* source) noexcept;

// The source over the system's GSS-API.
const InterfaceSource& gssapiInterfaceSource() noexcept;

// Loads the table through the source in use and keeps it as the loaded
// one, whose texts describeStatus gives; null when it cannot be loaded.
const FunctionTable* loadInterface();
// Unloads `table` (null: nothing) through the source in use.
void unloadInterface(const FunctionTable* table);
// The text of `status` (security_status_text.h) from the loaded table, or
// the plain text without a table; its length, 0 when there is none.
std::size_t describeStatus(Status status, char* text, std::size_t size);

}  // namespace Authentication::Security
