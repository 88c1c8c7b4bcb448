// ORVEX::Conversion::TranslatorItem: what a translator uses of the
// connection item it works for (the statement or the connection): the
// error object that receives its errors, the item through which they and
// the translators' method trace are traced, the allocator of its connection, and the connection
// settings the translators read.
//
// The item lends every reference; they must outlive it. One statement uses
// an item at a time (under the connection's lock).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
class LOBOwner;
}

namespace ORVEX::Conversion {

class WriteLOB;

// The facts of a connection that the report of runtime error 210 (a
// trailing blank left in a value that should have been chopped) shows.
// Texts are never null; a time the connection has not recorded yet is not
// valid and shows as nothing.
struct ConnectionDiagnostics {
  const char* sqlModeName = "INTERNAL";
  std::int32_t setSqlModeCount = 0;
  std::int32_t initCount = 0;
  TraceTimeRecord initialConnect{};
  TraceTimeRecord lastConnect{};
  TraceTimeRecord disconnect{};
  TraceTimeRecord lastCommunicationError{};
  // The connect properties DATAFORMATSUPPORT, SQLMODE and CHOPBLANKSINPUT
  // as text, "null" when not set.
  const char* propertyDataFormatSupport = "null";
  const char* propertySqlMode = "null";
  const char* propertyChopBlanksInput = "null";
};

// The connection, asked for its diagnostics only when a report is made
// (under its lock, like every translator call); the texts stay valid until
// the connection's settings change.
class ConnectionDiagnosticsSource {
 public:
  virtual ConnectionDiagnostics connectionDiagnostics() const noexcept = 0;

 protected:
  ConnectionDiagnosticsSource() = default;
  ConnectionDiagnosticsSource(const ConnectionDiagnosticsSource&) = default;
  ConnectionDiagnosticsSource& operator=(const ConnectionDiagnosticsSource&) = default;
  ~ConnectionDiagnosticsSource() = default;
};

// The connection settings a translator reads when it is created or used.
struct ConnectionSettings {
  bool chopBlanks = false;       // CHOPBLANKS
  bool chopBlanksInput = false;  // CHOPBLANKSINPUT
  bool spaceOption = false;      // SPACEOPTION
  char decimalSeparator = '.';   // DECIMALPOINTSEPARATOR's first character
  std::int32_t dataFormatVersion = 8;
  std::int32_t spatialTypes = 0;  // SPATIALTYPES: 0, 1 or 2 (spatialTypesSetting)
  bool businessSuiteMode = false;      // the SQL mode is the business-suite mode
  bool everBusinessSuiteMode = false;  // the connection was ever in that SQL mode
  // Null: the report shows the defaults of ConnectionDiagnostics.
  const ConnectionDiagnosticsSource* diagnostics = nullptr;
};

// The SPATIALTYPES setting of a connect property value: "2" gives 2,
// another true value 1, an absent (null) or false value ("", "0",
// "FALSE", "NO", "OFF" in any case) 0.
std::int32_t spatialTypesSetting(const char* value) noexcept;

class TranslatorItem {
 public:
  TranslatorItem(const ConnectionItem& item, Error& error, zqtc::allocator& allocator,
                 const ConnectionSettings& settings) noexcept
      : item_(&item), error_(&error), allocator_(&allocator), settings_(&settings) {}

  const ConnectionItem& connectionItem() const noexcept { return *item_; }
  Error& error() const noexcept { return *error_; }
  zqtc::allocator& allocator() const noexcept { return *allocator_; }
  const ConnectionSettings& settings() const noexcept { return *settings_; }
  // The runtime the translators' method trace goes to; null while the
  // item has none (nothing is traced then).
  TraceRuntime* traceRuntime() const noexcept { return item_->getErrorTraceRuntime(); }

  // The item as the owner of the LOB handles the LOB translators hand out
  // (null: none can be handed out), and the physical connection the row
  // data of its LOB values came on.
  LOBOwner* lobOwner() const noexcept { return lobOwner_; }
  std::int32_t lobConnectionId() const noexcept { return lobConnectionId_; }
  void setLOBOwner(LOBOwner* owner, std::int32_t connectionId) noexcept {
    lobOwner_ = owner;
    lobConnectionId_ = connectionId;
  }
  // The row size of a row-wise parameter binding the LOB parameters are
  // read from (0: column-wise).
  std::int64_t lobRowSize() const noexcept { return lobRowSize_; }
  void setLOBRowSize(std::int64_t rowSize) noexcept { lobRowSize_ = rowSize; }
  // The WriteLOB that the pieces put into a LOB parameter go to (the
  // append operations of the LOB translator); null: none. Lent.
  WriteLOB* writeLOB() const noexcept { return writeLOB_; }
  void setWriteLOB(WriteLOB* lob) noexcept { writeLOB_ = lob; }

  // Records row `index` of the runtime error table (error.h).
  template <class... Args>
  void setRuntimeError(CheckedRuntimeErrorIndex<Args...> index, Args... args) const noexcept {
    error_->setRuntimeError(*item_, index, args...);
  }

 private:
  const ConnectionItem* item_;
  Error* error_;
  zqtc::allocator* allocator_;
  const ConnectionSettings* settings_;
  LOBOwner* lobOwner_ = nullptr;
  std::int32_t lobConnectionId_ = 0;
  std::int64_t lobRowSize_ = 0;
  WriteLOB* writeLOB_ = nullptr;
};

}  // namespace ORVEX::Conversion
