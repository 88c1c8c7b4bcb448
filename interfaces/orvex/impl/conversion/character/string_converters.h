// The converters of character columns (CHAR, VARCHAR1, NCHAR, NVARCHAR,
// STRING, NSTRING, VARCHAR2, SHORTTEXT) and of ALPHANUM, one per host type;
// string_output_converter.cpp puts them into their rows.
// Internal to interfaces/orvex/impl/conversion/character/.
#pragma once

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion::StringConverters {

// string_text_converters.cpp: the text and byte targets. ALPHANUM columns
// share them (`Alphanum` true), BINARY excepted; their ASCII converter also
// serves UTF8 and CESU8.
ORVEX_Retcode toBinary(const DatabaseValue&, HostVariable&, const ConversionOptions&);
template <bool Alphanum>
ORVEX_Retcode toLatin1(const DatabaseValue&, HostVariable&, const ConversionOptions&);
template <bool Alphanum, bool BigEndian>
ORVEX_Retcode toUCS2(const DatabaseValue&, HostVariable&, const ConversionOptions&);
template <bool Alphanum, bool BigEndian>
ORVEX_Retcode toUCS4(const DatabaseValue&, HostVariable&, const ConversionOptions&);
// With `terminate` and a buffer length of 0, ORVEX_DATA_TRUNC before the
// value is decoded (a malformed value raises nothing); the indicator holds
// the UTF-8 length of the value's well-formed beginning.
ORVEX_Retcode toUTF8(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toCESU8(const DatabaseValue&, HostVariable&, const ConversionOptions&);

// string_number_converters.cpp: numbers parsed from the text.
template <class Host>
ORVEX_Retcode toInteger(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toDouble(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toFloat(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toNumeric(const DatabaseValue&, HostVariable&, const ConversionOptions&);
template <bool Intel>
ORVEX_Retcode toDecFloat(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toDecimal(const DatabaseValue&, HostVariable&, const ConversionOptions&);

// string_datetime_converters.cpp: the ODBC structures parsed from the text.
ORVEX_Retcode toDate(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toTime(const DatabaseValue&, HostVariable&, const ConversionOptions&);
ORVEX_Retcode toTimestamp(const DatabaseValue&, HostVariable&, const ConversionOptions&);

}  // namespace ORVEX::Conversion::StringConverters
