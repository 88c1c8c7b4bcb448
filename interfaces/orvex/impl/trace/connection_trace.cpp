#include "interfaces/orvex/impl/trace/connection_trace.h"

#include "interfaces/orvex/impl/trace/id_printers.h"

namespace ORVEX {

zqtc::ostream* ConnectionTrace::at(std::uint32_t shift, std::uint32_t level) const noexcept {
  if (runtime_ == nullptr || traceLevelOf(runtime_->getTraceFlags(), shift) < level) {
    return nullptr;
  }
  TraceContext* writer = runtime_->getTraceWriter();
  return writer == nullptr ? nullptr : writer->getStream(traceLevelBits(shift, 15));
}

void ConnectionTrace::header(std::uint32_t shift, std::uint32_t level,
                             const char* title) const noexcept {
  zqtc::ostream* out = at(shift, level);
  if (out == nullptr) return;
  try {
    *out << "::" << title << ' ';
    printCurrentTime(*out);
    *out << " [" << connection_ << "]\n";
    out->flush();
  } catch (const zqtc::exception&) {
    // The header is lost; the connect step goes on.
  }
}

}  // namespace ORVEX
