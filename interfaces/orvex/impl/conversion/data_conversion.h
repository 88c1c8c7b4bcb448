// The output conversion dispatcher: the single entry through which a
// fetched column value, an output parameter or a value read by getObject
// reaches an application host variable.
//
// It remaps the type code by the connection's data format version (when
// the options carry a connection item: ALPHANUM is read as NVARCHAR up to
// version 3, DATE as DAYDATE and TIME as SECONDTIME from version 3 on;
// TIMESTAMP never), picks the one converter that the dispatch matrix
// (dispatch_matrix.h) names for the type code and host type, runs it and
// returns its result. An unsupported pair raises OutputConversionException
// with runtime error 69; a converter's exception passes through.
//
// The library orvex_conversion (interfaces/orvex/impl/conversion/) holds the output conversion: the
// dispatcher and its matrix, the records and exception of the converters, the shared routines
// (value length header, byte and text delivery, DECIMAL host variables, delivered characters) at
// the top; each family of converters in a sub-folder of its own: the character (character/),
// integer (integer/), floating-point (floating/, REAL and DOUBLE), binary (binary/), date and time
// (datetime/), BOOLEAN (boolean/), DECIMAL (decimal/) and fixed-point (fixed/) converters, and the
// column description a converter reads (value_metadata.h). Only the dispatch matrix
// (dispatch_matrix.cpp, converter_rows.h) names every family.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

// True for the type codes whose conversion depends on the data format
// version.
inline bool remapsByVersion(std::uint32_t typeCode) noexcept {
  return typeCode == ORVEX_SQLTYPE_ALPHANUM || typeCode == ORVEX_SQLTYPE_DATE ||
         typeCode == ORVEX_SQLTYPE_TIME;
}

// The type code the conversion uses for `typeCode` under `options`.
inline std::uint32_t remappedTypeCode(std::uint32_t typeCode,
                                      const ConversionOptions& options) noexcept {
  if (options.connectionItem == nullptr || !remapsByVersion(typeCode)) return typeCode;
  const std::uint8_t version = options.connectionItem->dataFormatVersion();
  if (typeCode == ORVEX_SQLTYPE_ALPHANUM && version <= 3) return ORVEX_SQLTYPE_NVARCHAR;
  if (version >= 3) {
    if (typeCode == ORVEX_SQLTYPE_DATE) return ORVEX_SQLTYPE_DAYDATE;
    if (typeCode == ORVEX_SQLTYPE_TIME) return ORVEX_SQLTYPE_SECONDTIME;
  }
  return typeCode;
}

std::int64_t convertDatabaseToHostValue(std::int32_t typeCode, const DatabaseValue& value,
                                        std::int32_t hostType, HostVariable& host,
                                        const ConversionOptions& options);

// The converter convertDatabaseToHostValue runs for `typeCode` and
// `hostType` whatever the connection's data format version, for a caller
// that converts many values of one column to one host type and decides
// once (ValueMetaData::plannedConverter); null where the version may
// choose it (ALPHANUM, DATE, TIME) or the pair has none: those values go
// through convertDatabaseToHostValue each.
OutputConverter versionIndependentConverter(std::uint32_t typeCode, std::int32_t hostType) noexcept;

}  // namespace ORVEX::Conversion
