// The entry and exit trace of the security package provider's operations:
// "Enter" and "Exit" at level Interface on the authentication topic, with
// one "Arg <name> = <value>" line per argument. Only names, principal names
// and numbers are given as arguments, never a token.
#pragma once

#include <cstdint>

#include "basisclient/diagnose/trace_entry_exit.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/ostream.h"

namespace Authentication::GSS {

class SspiScope {
 public:
  SspiScope(const char* method, const char* file, std::int32_t line) noexcept
      : scope_(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Interface, method, file, line) {}

  template <class T>
  void arg(const char* name, const T& value) {
    if (Diagnose::TraceStream* s = scope_.stream()) *s << "Arg " << name << " = " << value << "\n";
  }
  void arg(const char* name, const void* value) {
    if (Diagnose::TraceStream* s = scope_.stream())
      *s << "Arg " << name << " = " << reinterpret_cast<std::uintptr_t>(value) << "\n";
  }

 private:
  Diagnose::TraceEntryExit scope_;
};

}  // namespace Authentication::GSS
