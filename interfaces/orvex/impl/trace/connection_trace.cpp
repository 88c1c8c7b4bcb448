#include "interfaces/orvex/impl/trace/connection_trace.h"

#include "interfaces/orvex/impl/trace/id_printers.h"

namespace ORVEX {

zqtc::ostream* ConnectionTrace::streamFor(std::uint32_t shift) const noexcept {
  TraceContext* writer = runtime_->getTraceWriter();
  return writer == nullptr ? nullptr : writer->getStream(traceLevelBits(shift, 15));
}

void ConnectionTrace::writeHeader(std::uint32_t shift, const char* title) const noexcept {
  zqtc::ostream* out = streamFor(shift);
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
