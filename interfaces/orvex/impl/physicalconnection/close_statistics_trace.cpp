// The statistics lines a physical connection writes when it closes.
#include <cstdio>

#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

// Bytes as megabytes (2^-20) with two decimals.
void printMegabytes(zqtc::ostream& out, std::uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1048576.0);
  out << text;
}

// "DATA <verb> ON PCONN: " with the wire and uncompressed sizes and the
// rate when compression was on and bytes crossed the wire.
void printDataLine(zqtc::ostream& out, const char* verb, bool compression, std::uint64_t bytes,
                   std::uint64_t wireBytes) {
  out << "DATA " << verb << " ON PCONN: ";
  if (compression && wireBytes > 0) {
    printMegabytes(out, wireBytes);
    out << " MB UNCOMPRESSED: ";
    printMegabytes(out, bytes);
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f",
                  static_cast<double>(static_cast<float>(bytes) / static_cast<float>(wireBytes)));
    out << " MB (COMPRESSION RATE: " << rate << ")";
  } else {
    printMegabytes(out, bytes);
    out << " MB";
  }
  endSessionTraceLine(out);
}

}  // namespace

void PhysicalConnection::traceCloseStatistics() noexcept {
  try {
    if (zqtc::ostream* out =
            sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
      *out << "::PHYSICAL CONNECTION CLOSE ";
      printTimestamp(*out, closedAt_);
      *out << " [" << static_cast<const void*>(this) << "]";
      endSessionTraceLine(*out);
    }
    if (zqtc::ostream* out = sessionErrorLine(*runtime_, TRACE_SHIFT_DISTRIBUTION)) {
      *out << "CLOSING SERVER CONNECTION ID: " << serverConnectionId_;
      endSessionTraceLine(*out);
    }
    zqtc::ostream* out = sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO);
    if (out == nullptr) return;
    const TransferStatistics& s = statistics_;
    *out << "NUM RECV ON PCONN: " << s.receiveCount
         << ", SUM RECV TIME: " << s.receiveTimeSum / 1000 << " MSEC";
    endSessionTraceLine(*out);
    printDataLine(*out, "RECV", compression_, s.bytesReceived, s.wireBytesReceived);
    *out << "NUM SEND ON PCONN: " << s.sendCount << ", SUM SEND TIME: " << s.sendTimeSum / 1000
         << " MSEC";
    endSessionTraceLine(*out);
    printDataLine(*out, "SENT", compression_, s.bytesSent, s.wireBytesSent);
    *out << "SERVER PROCESSING TIME ON PCONN: " << s.serverProcessingTime / 1000 << " MSEC";
    endSessionTraceLine(*out);
  } catch (...) {
  }
}

}  // namespace ORVEX
