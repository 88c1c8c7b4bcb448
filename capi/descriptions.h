// The descriptions of a cursor's parameters and columns: made from the
// class interface's metadata after a prepare or an execution
// (value_types.h describes each type), and handed to the application.
// Failures are recorded on the cursor's connection; a description that
// fails part-way keeps the entries described so far.
#pragma once

#include <cstdint>

#include "capi/include/calder/clientlib.h"

class ORVEX_ResultSetMetaData;

namespace capi {

// The parameters of the prepared statement (none described: false).
bool describeParameters(CApiCursor& cursor);
// The columns of the current result, else of the prepared statement's
// result; with neither the present description stays.
bool describeColumns(CApiCursor& cursor);
// The metadata of the current result set, else of the prepared statement;
// null with neither.
ORVEX_ResultSetMetaData* resultMetaData(CApiCursor& cursor);

int describeColumn(CApiCursor& cursor, std::int32_t column, clientlib_column_description* out);
int describeParameter(CApiCursor& cursor, std::int32_t parameter,
                      clientlib_parameter_description* out);
int getParameterTemplate(CApiCursor& cursor, std::int32_t parameter,
                         clientlib_parameter_binding* out);
int clearColumnDescriptions(CApiCursor& cursor);

// Records the index error of a parameter or column number out of range and
// returns false; true for a number in range.
bool checkParameterNumber(CApiCursor& cursor, std::int32_t parameter);
bool checkColumnNumber(CApiCursor& cursor, std::int32_t column);

}  // namespace capi
