// The library mdxerrorlookup_server (mdxerrorlookup/) holds the error lookup server of an MDX
// provider, which the library mdxerrorlookup.so holds whole (its interface
// error_lookup_interface.h: identifiers, results, texts, the interfaces and the five entry points
// it alone exports): the class factory, the error lookup object and its inner object, the
// live-object and server-lock counts, the class registration files (docs/class-registration.md),
// the help file beside the provider's library.
//
// The process-wide state of the server library: the module handle its load
// hook keeps, the count of live objects (class factories and error lookup
// objects) and the count of server locks. The counts are atomic: any
// thread may change them; DllCanUnloadNow reads both.
#pragma once

#include <cstdint>

#include "mdxerrorlookup/error_lookup_interface.h"

namespace MdxErrorLookup {

// Keeps `module` unless one is kept already; true when this call kept it.
bool keepModuleHandle(ModuleHandle module) noexcept;
// The module handle kept, or null.
ModuleHandle keptModuleHandle() noexcept;

void countLiveObject() noexcept;
void uncountLiveObject() noexcept;
void addServerLock() noexcept;
void removeServerLock() noexcept;

// True when no object is alive and no server lock is held.
bool serverIsIdle() noexcept;

}  // namespace MdxErrorLookup
