// A traced method scope of the PSE stores: the Enter and Exit entries of
// Diagnose::TraceEntryExit on TRACE_CRYPTO at the interface level, with one
// line "Arg <name> = <value>" per argument in the Enter entry. Arguments are
// addresses, lengths and names; never a key, a PIN or a password.
#pragma once

#include "basisclient/diagnose/trace_entry_exit.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Crypto::X509::Vaultcore::impl {

class StoreTraceScope {
 public:
  // `method` (the signature text) must outlive the scope.
  StoreTraceScope(const char* method, const void* self, const void* pse,
                  const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept
      : scope_(TRACE_CRYPTO, Diagnose::TraceTopic::Interface, method, file, line) {
    argument("this", self);
    argument("this->m_PSE", pse);
  }

  template <class Value>
  void argument(const char* name, const Value& value) noexcept {
    if (Diagnose::TraceStream* entry = scope_.stream()) {
      entry->stream() << "Arg " << name << " = " << value << '\n';
    }
  }

 private:
  Diagnose::TraceEntryExit scope_;
};

}  // namespace Crypto::X509::Vaultcore::impl
