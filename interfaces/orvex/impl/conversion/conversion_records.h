// The records every output converter receives, the converter's form, and
// the settings interface through which converters read the connection.
//
// An output converter turns one database value (a column of a fetched row
// or an output parameter, in its wire form) into one application host
// variable. Rules every converter keeps:
// * It reads the value within its layout (docs/wire-protocol.md, "Column
//   values") and never the host buffer's old contents, except the DECIMAL
//   host variable's length indicator, which describes the variable.
// * It writes only inside the buffer length the application gave (for
//   DECIMAL inside the packed field's byte length; a fixed-size host type
//   needs a buffer length of at least its size), and writes the length
//   indicator only when one is given.
// * It returns ORVEX_OK, ORVEX_DATA_TRUNC (cut, or fraction digits
//   dropped) or ORVEX_NO_DATA_FOUND (a piecewise read starts behind the
//   end); every failure is thrown as OutputConversionException
//   (output_conversion_exception.h). After a failure the buffer may hold
//   partial output.
// Converters keep no state: any thread may run them on its own records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/retcode.h"

namespace ORVEX::Conversion {

class ValueMetaData;  // the column's description; owned by the translator core

// The connection's settings that the conversion reads. The connection (or
// the statement item in front of it) implements this; tests use a double
// (testing/fixed_conversion_settings.h).
class ConversionSettings {
 public:
  // The DATAFORMATSUPPORT level the connection sent at connect.
  virtual std::uint8_t dataFormatVersion() const noexcept = 0;
  // The current SQL mode; BUSINESS_SUITE_SQL_MODE is the business-suite mode.
  virtual std::int32_t sqlMode() const noexcept = 0;

 protected:
  ConversionSettings() = default;
  ConversionSettings(const ConversionSettings&) = default;
  ConversionSettings& operator=(const ConversionSettings&) = default;
  ~ConversionSettings() = default;
};

inline constexpr std::int32_t BUSINESS_SUITE_SQL_MODE = 6;

// The database side of one conversion.
struct DatabaseValue {
  // The value in its wire form. Character and binary values start with the
  // value length header when ConversionOptions::hasLengthHeader is set;
  // every other family reads its own fixed layout here.
  const std::uint8_t* value = nullptr;
  // The value's bytes: with a length header, the header and the data
  // (nothing past them is read; 0 where the caller bounded the field where
  // it found it); without one, the data (a value decrypted on the client).
  std::uint32_t length = 0;
};

// The application side: a copy the caller makes for this one conversion.
// Converters may change `bufferLength` (DECIMAL targets store the packed
// field's byte length; text targets cut short store the bytes they used,
// see countDeliveredCharacters).
struct HostVariable {
  void* data = nullptr;
  // The buffer's size in bytes; for DECIMAL it may instead hold the
  // precision and scale as 0x4000PPSS.
  std::int64_t bufferLength = 0;
  // Receives the full length of the converted value, or -1 for NULL; may be
  // null. For DECIMAL its value may describe the variable (0x4000PPSS).
  std::int64_t* lengthIndicator = nullptr;
};

// One record per conversion, fields in this order.
struct ConversionOptions {
  bool terminate = false;          // zero terminator behind character output
  bool chopBlanks = false;         // drop trailing blanks (CHOPBLANKS)
  std::int64_t startPosition = 0;  // piecewise reads: 1-based; 0 and 1 read from the start
  bool decimalFlag = false;        // read only by the DECIMAL converters
  bool hasLengthHeader = true;     // the value starts with a value length header
  bool compactTimeFormat = false;  // BRISCTIMEFORMAT
  bool emptyDateIsNull = true;     // EMPTYTIMESTAMPISNULL
  bool isoTimestamp = false;       // ISOTIMESTAMPOUTPUT
  std::uint64_t rowIndex = 0;      // not read by the converters
  // The connection's settings; null: no data-format remapping, no
  // business-suite mode.
  const ConversionSettings* connectionItem = nullptr;
  const ValueMetaData* valueMetaData = nullptr;  // may be null
  std::uint32_t columnIndex = 0;                 // 1-based; the first argument of every error
  std::uint32_t typeCode = 0;                    // the column's ORVEX_SQLType, for messages
  std::int32_t hostType = 0;                     // the ORVEX_HostType, for messages
};

using OutputConverter = ORVEX_Retcode (*)(const DatabaseValue& value, HostVariable& host,
                                          const ConversionOptions& options);

// The host type numbers are 0-43; converter rows are indexed by them.
inline constexpr std::size_t HOST_TYPE_COUNT = 44;

}  // namespace ORVEX::Conversion
