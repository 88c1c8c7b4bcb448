// The method trace of the metadata getters (orvex_result_set_metadata.h,
// orvex_parameter_metadata.h): each traced getter opens its trace under its
// class's name ("ResultSetMetaData::getColumnType"), writes its arguments
// as "name=value" lines at DEBUG level and its result as "<=" and the value
// (numbers as integers, booleans as "true" or "false", return codes by
// name).
//
// A switched-off trace costs the one switch test of MethodTraceScope: the
// runtime is looked up, and the handle's fields read, only when the
// method-call category is on. Nothing here raises.
#pragma once

#include <cstdint>
#include <type_traits>

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class Connection;

// The trace runtime of the connection `*connection` of metadata handle
// `handle`; null when the handle is not live (its fields are then not
// read) or has no connection.
TraceRuntime* metadataTraceRuntime(const void* handle, Connection* const* connection) noexcept;

// "name=index" for the getters of one column or parameter.
void traceIndexArgument(MethodTraceScope& trace, const char* name, int index) noexcept;
// The arguments of the name getters: "name=index", "encoding=" and the
// encoding's name, "bufferSize=" and "bufferLength=" with the indicator's
// address.
void traceNameArguments(MethodTraceScope& trace, const char* name, int index, std::int32_t encoding,
                        std::int64_t bufferSize, const std::int64_t* bufferLength) noexcept;

// Traces `value` as the result ("<=") and returns it; an enumeration other
// than ORVEX_Retcode prints as its number.
template <class T>
T traceResult(MethodTraceScope& trace, T value) noexcept {
  if constexpr (std::is_enum_v<T> && !std::is_same_v<T, ORVEX_Retcode>) {
    trace.returns(static_cast<std::int32_t>(value));
  } else {
    trace.returns(value);
  }
  return value;
}

}  // namespace ORVEX
