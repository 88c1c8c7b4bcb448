// The client trace's store records (trace_store_records.h) in the user's
// secure store: the adapter that the client runtime hands to the trace
// settings, so that the trace reads and writes its records in the real
// store while the store itself knows nothing of the trace.
//
// Records are plain text. The store directory is the current user's,
// without the identity override (WYD_USE_IDENT): the trace settings belong
// to the user, not to an identity. Calls are serialised by the caller (the
// runtime's lock), as TraceSettingsSources requires.
#pragma once

#include "interfaces/orvex/impl/trace/trace_store_records.h"

namespace ORVEX {

class SecureStoreTraceRecords final : public TraceStoreRecords {
 public:
  SecureStoreTraceRecords() = default;

  // Configures the store for the current user's directory (created when
  // missing); raises the store's directory errors.
  void selectUserProfile() override;
  std::int32_t getRecord(const char* name, char* value, std::size_t size) override;
  std::int32_t putRecord(const char* name, const char* value) override;
};

// The process-wide adapter of the client runtime; lives for the process.
SecureStoreTraceRecords& clientTraceStoreRecords() noexcept;

}  // namespace ORVEX
