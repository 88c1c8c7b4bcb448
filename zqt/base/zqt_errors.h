// The error definitions of the template library (codes from 1000000, names
// beginning ERR_ZQT_). Codes between the listed ones are not defined.
// ERR_ZQT_NO_ERROR also gives the message of the empty error code value.
#pragma once

#include "zqt/base/error_definition.h"

namespace zqtc {

// clang-format off
ZQTC_ERROR_DEFINITION(ERR_ZQT_NO_ERROR,        0,       "Default constructed empty exception object")
ZQTC_ERROR_DEFINITION(ERR_ZQT_ASSERT_ERROR,    1000000, "Assertion failed: $condition$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_UNHANDLED_EXC,   1000001, "Unknown unhandled exception in critical scope detected")
ZQTC_ERROR_DEFINITION(ERR_ZQT_NOMEMORY,        1000002, "Allocation failed $REASON$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_OUTOFRANGE,      1000003, "Index $IDX$ out of range [$BEG$, $END$)")
ZQTC_ERROR_DEFINITION(ERR_ZQT_NOT_REGISTERED,  1000004, "Registered exception not registered on current thread")
ZQTC_ERROR_DEFINITION(ERR_ZQT_BAD_ARGUMENT,    1000010, "Invalid argument")
ZQTC_ERROR_DEFINITION(ERR_ZQT_RVALUE_CAST,     1000011, "RValue change: $STR$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_RUNTIME,         1000013, "Runtime error")
ZQTC_ERROR_DEFINITION(ERR_ZQT_LOGIC,           1000014, "Logic error")
ZQTC_ERROR_DEFINITION(ERR_ZQT_LENGTH,          1000016, "Length error")
ZQTC_ERROR_DEFINITION(ERR_ZQT_UNDERFLOW,       1000017, "Underflow error")
ZQTC_ERROR_DEFINITION(ERR_ZQT_NULL_POINTER,    1000021, "Null pointer dereference")
ZQTC_ERROR_DEFINITION(ERR_ZQT_INT_OVERFLOW,    1000024, "Integer overflow")
ZQTC_ERROR_DEFINITION(ERR_ZQT_TIME_OVERFLOW,   1000025, "Time overflow \"$MSG$\": $VAL$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_MEM_ERROR,       1000027, "Memory corruption: \"$CURRENT$\", expected: \"$EXPECT$\"")
ZQTC_ERROR_DEFINITION(ERR_ZQT_INVALID_SYMBOL,  1000032, "Invalid unicode character")
ZQTC_ERROR_DEFINITION(ERR_ZQT_BAD_DATA,        1000033, "Data error, unexpected value: $BAD_DATA$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_REGEXP,          1000037, "Regular expression error no.ERR_ZQT_REGEXP+$ERR_NO$:$ERR_MSG$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_STREAM_FAILURE,  1000087, "IO stream failed")
ZQTC_ERROR_DEFINITION(ERR_ZQT_LOCALE_ERROR,    1000088, "Locale error: $DESRC$")
ZQTC_ERROR_DEFINITION(ERR_ZQT_UNREACHABLE,     1000090, "Reached unreachable code")
ZQTC_ERROR_DEFINITION(ERR_ZQT_NOT_IMPLEMENTED, 1000091, "Not yet implemented")
ZQTC_ERROR_DEFINITION(ERR_ZQT_ABORT_FLAG_SET,  1000093, "Abort flag set")
// clang-format on

}  // namespace zqtc
