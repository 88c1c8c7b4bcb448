#include "interfaces/orvex/impl/trace/external_trace_writer.h"

#include "basisclient/environment.h"

namespace ORVEX {

bool ExternalTraceWriter::set(ExternalTraceCallback callback) noexcept {
  return set(callback, Basis::getenv("WYDSQL_EXTERNALWRITER_OFF") != nullptr);
}

bool ExternalTraceWriter::set(ExternalTraceCallback callback, bool disabled) noexcept {
  if (callback != nullptr && disabled) {
    static constexpr char kDisabled[] = "::EXTERNAL TRACE IS DISABLED";
    callback(kDisabled, sizeof kDisabled - 1);
    callback = nullptr;
  }
  callback_.store(callback, std::memory_order_release);
  return callback != nullptr;
}

void ExternalTraceWriter::write(const char* text, std::uint64_t length) const noexcept {
  if (const ExternalTraceCallback callback = callback_.load(std::memory_order_acquire)) {
    callback(text, length);
  }
}

}  // namespace ORVEX
