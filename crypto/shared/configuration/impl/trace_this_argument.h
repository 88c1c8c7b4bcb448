// The argument line of the traced scopes of the crypto configuration.
#pragma once

#include "basisclient/diagnose/trace_entry_exit.h"

namespace Crypto::impl {

// Adds the line "Arg this = <address>" to the Enter entry of `scope` when
// that scope is traced.
inline void traceThisArgument(Diagnose::TraceEntryExit& scope, const void* self) {
  if (Diagnose::TraceStream* entry = scope.stream()) {
    entry->stream() << "Arg "
                    << "this"
                    << " = " << self << '\n';
  }
}

}  // namespace Crypto::impl
