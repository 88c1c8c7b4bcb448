// The parameter binding trace of prepared statements: one row per bound
// parameter, either as it was bound (printParameterBinding) or with the
// value of one row of an execution (traceParameterBindingOutput).
//
// The prepared statement writes the header lines
//   "INDEX TYPE       AT LENGTH     INDICATOR          DATA               POSITION"
//   "INDEX TYPE       AT LENGTH        INDICATOR     DATA"
// and calls the row printers. Rules the printers keep:
// * Fields are left-aligned and padded with blanks to their width; a
//   longer text is written whole.
// * Values of client-side encrypted parameters print only as
//   " *** (encrypted)" unless the CSE trace (TraceSwitches::CSE_ANY) is on.
// * A value is read only inside what the parameter binds: a row's bytes
//   come from the row's address, and character and binary values are never
//   read past the parameter's byte length when that is known.
// * Nothing raises; a stream in a bad state simply stops taking
//   characters.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/host_types/internal_host_types.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

// The headings the callers write before binding rows and before value rows.
inline constexpr char BINDING_TRACE_HEADING[] =
    "INDEX TYPE       AT LENGTH     INDICATOR          DATA               POSITION";
inline constexpr char VALUE_TRACE_HEADING[] =
    "INDEX TYPE       AT LENGTH        INDICATOR     DATA";

// What the trace reads of one bound parameter; the prepared statement's
// parameter implements it.
class TracedParameter {
 public:
  virtual ~TracedParameter() = default;
  // The host type (ORVEX_HostType); 0 when not bound.
  virtual std::int32_t hostType() const noexcept = 0;
  // The bound data; with address binding an array of one pointer per row.
  virtual const void* data() const noexcept = 0;
  // The length-indicator array, or null.
  virtual const std::int64_t* indicators() const noexcept = 0;
  // Bound with PreparedStatement::bindParameterAddr ("A").
  virtual bool isAddressBound() const noexcept = 0;
  // Character output is zero-terminated ("T").
  virtual bool isTerminated() const noexcept = 0;
  // The position pointer.
  virtual const void* position() const noexcept = 0;
  // The byte length of the bound variable (the natural size of fixed-size
  // types, the buffer length of character, binary and LOB types); negative
  // when unknown.
  virtual std::int64_t getBytesLength() const noexcept = 0;
  // The data length of one row's value as `indicator` (may be null) gives
  // it; `value` is the row's value.
  virtual std::int64_t getDataLength(std::int64_t row, std::int64_t rowSize,
                                     const std::int64_t* indicator,
                                     const void* value) const noexcept = 0;
};

// What the caller hands to the value row printer.
struct ParameterTraceRecord {
  TraceRuntime* runtime;  // for the printer's own method trace; may be null
  std::int32_t index;     // the parameter number as shown
  const TracedParameter* parameter;
  // 0 normal, 2 truncated, 3 overflow; any other value marks an output
  // that is not available.
  std::int32_t status;
  bool input;
  const std::int64_t* indicator;  // null: the parameter's indicator of the row
  const void* data;               // null: the parameter's data
  std::int64_t row;               // row of an array execution, from 0
  std::int64_t rowSize;           // bytes per row (row-wise binding); 0 column-wise
  bool encrypted;                 // belongs to a client-side encrypted column
};

// The binding row of `parameter` number `index` (the caller ends the line):
// index (5), host type name (10), then unless not bound: "A" or a blank,
// "T " or two blanks, the byte length (10, "-1" when negative), the
// indicator array (18), the data pointer (18; with address binding the
// first entry of the pointer array), the position pointer (18); each field
// followed by a blank.
zqtc::ostream& printParameterBinding(zqtc::ostream& out, std::int32_t index,
                                     const TracedParameter& parameter);

// The value row of `record`, ended by a line end and a flush (except for an
// unbound parameter, whose line stays open). Traces its own call as
// "Parameter::TraceParameterBindingOutput" in the APPLICATION category.
zqtc::ostream& traceParameterBindingOutput(zqtc::ostream& out,
                                           const ParameterTraceRecord& record) noexcept;

// The ODBC date as "%.04d-%.02d-%.02d".
zqtc::ostream& printDate(zqtc::ostream& out, const OdbcDate& date);
// The ODBC time as "%.02d:%.02d:%.02d".
zqtc::ostream& printTime(zqtc::ostream& out, const OdbcTime& time);
// The ODBC timestamp as "%.04d-%.02d-%.02d %.02d:%.02d:%.02d.%.09d".
zqtc::ostream& printTimestampNanos(zqtc::ostream& out, const OdbcTimestamp& timestamp);

}  // namespace ORVEX
