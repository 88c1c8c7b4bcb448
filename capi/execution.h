// Cursors: made by a direct execution or a prepare, executed with their
// bound parameters (one row or a batch), parameters supplied at execute
// time, output parameters handed back, and the statement-level getters.
// Parameter numbers are zero-based; the class interface is called with the
// number plus 1. Failures are recorded on the cursor's connection.
//
// Indicators handed to the class interface, one per batch row: -1 for NULL
// (the row's null flag 1), the row's length for data in a buffer, and for
// a character or binary parameter without data -100 minus the announced
// length (the value follows at execute time).
#pragma once

#include <cstdint>

#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/retcode.h"

class ORVEX_Statement;
struct CApiConnection;

namespace capi {

// A new registered cursor after a direct execution / a prepare of `sql`;
// null (the error recorded) when it failed.
CApiCursor* executeOnConnection(CApiConnection& connection, const char* sql);
CApiCursor* prepareOnConnection(CApiConnection& connection, const char* sql);

int executePrepared(CApiCursor& cursor);
int bindParameter(CApiCursor& cursor, std::int32_t parameter,
                  const clientlib_parameter_binding* binding);
int resetParameters(CApiCursor& cursor);
std::int64_t getOutputPiece(CApiCursor& cursor, std::int32_t parameter, std::int64_t offset,
                            void* buffer, std::int64_t size);
int setBatchSize(CApiCursor& cursor, std::int32_t rows);
int setQueryTimeout(CApiCursor& cursor, std::int32_t seconds);
std::int32_t getFunctionCode(CApiCursor& cursor);
const std::int32_t* getRowStatus(CApiCursor& cursor);
std::int32_t getPrintLine(CApiCursor& cursor, std::int32_t hostType, void* buffer,
                          std::int64_t* length, std::int64_t size);
std::int64_t getServerCPUTime(CApiCursor& cursor);
std::int64_t getServerMemoryUsage(CApiCursor& cursor);
std::int64_t getServerProcessingTime(CApiCursor& cursor);

// What an execution leaves: the return code `rc` of `statement` mapped
// (strictly), state 2, the columns described (with `describe`, or when
// none are), the rows affected, the result set and its count.
int afterExecute(CApiCursor& cursor, ORVEX_Statement& statement, ORVEX_Retcode rc, bool describe);
// Hands the output parameters of the finished execution to their
// bindings: null flags, lengths, terminators of character values.
void returnOutputParameters(CApiCursor& cursor);

// Data at execute (data_at_execute.cpp).
int putData(CApiCursor& cursor, std::int32_t parameter, const void* data, std::int64_t length);
int finishPutData(CApiCursor& cursor, std::int32_t parameter);

// A 64-bit count as the interface's 32-bit one (saturating).
std::int32_t narrowCount(std::int64_t count) noexcept;

}  // namespace capi
