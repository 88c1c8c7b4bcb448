// The connection trace dump: the state of the logical connection, its
// anchor and primary, its settings and the physical connection set.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

const char* isolationLevelTraceName(std::uint32_t level) noexcept {
  switch (level) {
    case 0:
      return "READ UNCOMMITTED";
    case 1:
      return "READ COMMITTED";
    case 2:
      return "REPEATABLE READ";
    case 3:
      return "SERIALIZABLE";
    default:
      return "UNKNOWN";
  }
}

void printTransactionState(zqtc::ostream& out, TransactionState state) {
  switch (state) {
    case TransactionState::NONE:
      out << "NO TRANSACTION";
      return;
    case TransactionState::READ:
      out << "READ TRANSACTION";
      return;
    case TransactionState::WRITE:
      out << "WRITE TRANSACTION";
      return;
  }
  out << "INVALID (" << static_cast<std::int32_t>(state) << ")";
}

void printIdOrInvalid(zqtc::ostream& out, std::int32_t id, bool valid) {
  if (valid) {
    out << id;
  } else {
    out << "[INVALID ID]";
  }
}

}  // namespace

void Connection::traceConnection(zqtc::ostream& out) noexcept {
  try {
    out << "==CONNECTION TRACE - ";
    printCurrentTime(out) << " [" << static_cast<const void*>(this) << "]\n";
    const Error& error = itemErrors();
    const bool failed = error.hasError();
    if (isConnected()) {
      out << "  LAST KNOWN STATE    : CONNECTED\n  CONNECTED AT        : ";
      printTimestamp(out, timeStamps_.lastConnect) << '\n';
      if (disconnected_) {
        out << "  LAST DISCONNECTED AT: ";
        printTimestamp(out, timeStamps_.lastDisconnect) << '\n';
      }
      const std::int32_t anchorId = set_.getAnchorConnectionId();
      const Handle anchor = set_.findConnection(anchorId);
      out << "  SERVER CONNECTION ID: ";
      printIdOrInvalid(out, anchor ? anchor->getServerConnectionId() : 0, anchorId != 0 && anchor);
      out << "\n  CLIENT CONNECTION ID: ";
      printIdOrInvalid(out, anchorId, anchorId != 0);
      const std::int32_t primary = getPrimaryConnection();
      out << "\n  PRIMARY CONNECTION ID: ";
      printIdOrInvalid(out, primary, primary != 0);
      out << "\n  ISOLATION LEVEL     : " << isolationLevelTraceName(settings_.isolationLevel)
          << " (" << settings_.isolationLevel << ")\n"
          << "  DISTRIBUTION MODE   : "
          << PropertyNames::distributionScopeName(fields_.distributionMode) << '\n'
          << "  IGNORE TOPOLOGY?    : " << (fields_.ignoreTopology ? "YES" : "NO") << '\n'
          << "  TRANSACTION STATUS  : ";
      printTransactionState(out, transaction_.getState());
      out << "\n  DISTRIBUTED TRANS?  : "
          << (transaction_.getXATransactionId().empty() ? "NO" : "YES")
          << "\n  # OF STATEMENTS     : " << exportedStatementCount() << '\n';
      if (failed) {
        out << "  CURRENT SQL ERROR   : " << error.getErrorCode() << " / " << error.getErrorText()
            << '\n';
      }
      set_.trace(out);
    } else {
      out << "  LAST KNOWN STATE    : DISCONNECTED\n  CONNECTED AT        : ";
      printTimestamp(out, timeStamps_.lastConnect) << "\n  DISCONNECTED AT     : ";
      printTimestamp(out, timeStamps_.lastDisconnect) << '\n';
      if (failed) {
        out << "  LAST SQL ERROR      :" << error.getErrorCode() << " / " << error.getErrorText()
            << '\n';
      }
    }
    out << "==END CONNECTION TRACE\n";
    out.flush();
  } catch (const zqtc::exception& e) {
    // The rest of the dump is lost; the connection is unchanged.
    e.caught();
  }
}

}  // namespace ORVEX::Session
