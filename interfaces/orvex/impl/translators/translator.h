// ORVEX::Conversion::Translator: the base of every translator. A
// translator turns the bound host value of one parameter into its field in
// the parameters part of a request, and a column value into a host
// variable.
//
// The base holds the metadata (ValueMetaData), the column cipher of
// client-side encryption and 74 virtual operations in a fixed order (the
// numbers below). Every operation a translator does not replace records
// runtime error 14 "Conversion not supported ..." (parameter index, host
// type name, SQL type name) and returns ORVEX_NOT_OK.
//
// The non-virtual entry points translateInput, putData, getData and
// translateOutput choose the operation of a host type. Rules they keep:
// * Nothing is written outside the room of the parameters part; a value
//   that fails leaves the row as it was (no field added, no open field).
// * NULL (-1) and DEFAULT (-5) never reach the typed operations.
// * A translator is used by one statement at a time.
//
// The library orvex_translators (interfaces/orvex/impl/translators/) holds the translators of
// parameters and columns: the translator base with its 74 operations and their defaults, the input
// and output dispatchers, data at execute, the encryption hooks over the column cipher, the
// factories by type code, the parameter record, the character conversion to CESU-8 and the STRING
// fields it writes at the top; each family of translators in a sub-folder of its own: the string
// (string/), binary (binary/, hexadecimal text included), numeric (numeric/: TINYINT to DOUBLE
// parameters, with the number texts they read), date and time (datetime/), boolean (boolean/),
// DECIMAL (decimal/), fixed-point (fixed/) and BRISC stream and struct (brisc/: the stream block at
// execute, the read and write procedures' rounds of STREAM DATA parts) translators, and the value
// errors the numeric conversions share (out_of_range_error.h); the column value translator
// (column_value_translator.h) of the result columns whose own class is not built yet (their
// description and the NULL form of each field). Only the factory (translator_factory.cpp) names
// every family.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/impl/translators/column_names.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"
#include "interfaces/orvex/impl/translators/parameter.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/allocated_ptr.h"

namespace ORVEX {
class ReadLOB;
}

namespace ORVEX::Conversion {

using Communication::Protocol::ParametersPart;
using Communication::Protocol::WriteLOBRequestPart;

// The length indicator values the core itself handles.
inline constexpr std::int64_t NULL_DATA = -1;
inline constexpr std::int64_t DATA_AT_EXEC = -2;
inline constexpr std::int64_t NTS = -3;
inline constexpr std::int64_t NO_TOTAL = -4;
inline constexpr std::int64_t DEFAULT_PARAM = -5;
inline constexpr std::int64_t DATA_AT_EXEC_OFFSET = -100;  // this and below: data at execute

// A column value located in the row data of a result (its wire field,
// length header included); `field` null: the value cannot be located.
struct ColumnData {
  const std::uint8_t* field = nullptr;
  std::uint64_t length = 0;
};

// The host variable a column value is read into.
struct OutputBuffer {
  void* data = nullptr;
  std::int64_t* lengthIndicator = nullptr;
  std::int64_t byteLength = 0;
  std::int64_t* dataOffset = nullptr;  // piecewise read position; null: none
  bool terminate = false;
  // A LOB column: the value's ReadLOB, and the bytes of `data` already
  // filled during this read (the LOB transfers go on behind them).
  ReadLOB* readLOB = nullptr;
  std::int64_t* filled = nullptr;
};

// A GUID host value: its 16 bytes.
struct GuidValue {
  std::uint8_t bytes[16];
};

// Opaque types of the LOB and stream operations, owned by their layers
// (the stream types: brisc/brisc_stream_translator.h).
struct LOBVariable;
struct BRISCStreamDescriptor;
struct BRISCStreamRequest;
class WriteLOB;

class Translator : public ValueMetaData {
 public:
  using Retcode = ORVEX_Retcode;

  // The parameter translator: type code (ST_GEOMETRY and ST_POINT recorded
  // as VARBINARY unless the connection sets SPATIALTYPES), declared length
  // (5000 when negative), scale (32767 when none), 1-based index, mode and
  // the column cipher from the metadata.
  Translator(std::uint32_t index, const ParameterMetaData& metadata, const TranslatorItem& item);
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  // ---- The 74 virtual operations, in their order ----
  virtual ~Translator();                                                  // 1
  virtual Retcode isNull(const ColumnData& row, std::int64_t& indicator,  // 2
                         const TranslatorItem& item);
  virtual Retcode appendBinaryOutput(const ColumnData&, OutputBuffer&,  // 3
                                     const TranslatorItem& item);
  virtual Retcode appendAsciiOutput(const ColumnData&, OutputBuffer&,  // 4
                                    bool sevenBit, const TranslatorItem& item);
  virtual Retcode appendUTF8Output(const ColumnData&, OutputBuffer&,  // 5
                                   const TranslatorItem& item);
  virtual Retcode appendCESU8Output(const ColumnData&, OutputBuffer&,  // 6
                                    const TranslatorItem& item);
  virtual Retcode appendUCS4LEOutput(const ColumnData&, OutputBuffer&,  // 7
                                     const TranslatorItem& item);
  virtual Retcode appendUCS4BEOutput(const ColumnData&, OutputBuffer&,  // 8
                                     const TranslatorItem& item);
  virtual Retcode appendUCS2Output(const ColumnData&, OutputBuffer&,  // 9
                                   bool littleEndian, const TranslatorItem& item);
  virtual Retcode translateBinaryLOBOutput(const ColumnData&, OutputBuffer&,  // 10
                                           std::int64_t offset, const TranslatorItem& item);
  virtual Retcode translateAsciiLOBOutput(const ColumnData&, OutputBuffer&,  // 11
                                          std::int64_t offset, const TranslatorItem& item);
  virtual Retcode translateUCS2LOBOutput(const ColumnData&, OutputBuffer&,  // 12
                                         bool littleEndian, std::int64_t offset,
                                         const TranslatorItem& item);
  virtual Retcode translateUTF8LOBOutput(const ColumnData&, OutputBuffer&,  // 13
                                         std::int64_t offset, const TranslatorItem& item);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 14
                                 const GuidValue& value);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 15
                                 const OdbcNumeric& value, std::int32_t scale);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 16
                                 const OdbcTimestamp& value);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 17
                                 const OdbcTime& value);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 18
                                 const OdbcDate& value);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&, const float&);   // 19
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&, const double&);  // 20
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,                  // 21
                                 const std::uint64_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 22
                                 const std::uint32_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 23
                                 const std::uint16_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 24
                                 const std::uint8_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 25
                                 const std::int64_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 26
                                 const std::int32_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 27
                                 const std::int16_t&);
  virtual Retcode translateInput(ParametersPart&, const TranslatorItem&,  // 28
                                 const std::int8_t&);
  virtual Retcode translateDefaultInput(ParametersPart&, const TranslatorItem&);  // 29
  virtual Retcode translateBinaryInput(ParametersPart&, const TranslatorItem&,    // 30
                                       const void* data, const std::int64_t* indicator,
                                       std::int64_t bufferLength);
  // The append operations: overload 1 into a WRITELOB request, overload 2
  // into the parameters part. `putDataOffset` -1: the piece continues the
  // value written last into the part; `longForm`: start the value in the
  // 6-byte header form so that later pieces can extend it.
  virtual Retcode appendBinaryInput(WriteLOBRequestPart&, const TranslatorItem&,  // 31
                                    const void* data, const std::int64_t* indicator,
                                    std::int64_t bufferLength, std::int64_t* putDataOffset);
  virtual Retcode appendBinaryInput(ParametersPart&, const TranslatorItem&,  // 32
                                    const void* data, const std::int64_t* indicator,
                                    std::int64_t bufferLength, bool terminate,
                                    std::int64_t* putDataOffset, bool longForm);
  virtual Retcode translateAsciiInput(ParametersPart&, const TranslatorItem&,  // 33
                                      const void* data, const std::int64_t* indicator,
                                      std::int64_t bufferLength, bool terminate, bool strict7Bit);
  virtual Retcode appendAsciiInput(WriteLOBRequestPart&, const TranslatorItem&,  // 34
                                   const void* data, const std::int64_t* indicator,
                                   std::int64_t bufferLength, bool strict7Bit,
                                   std::int64_t* putDataOffset);
  virtual Retcode appendAsciiInput(ParametersPart&, const TranslatorItem&,  // 35
                                   const void* data, const std::int64_t* indicator,
                                   std::int64_t bufferLength, bool terminate, bool strict7Bit,
                                   std::int64_t* putDataOffset, bool longForm);
#define ORVEX_TEXT_INPUT(name)                                                   \
  virtual Retcode name(ParametersPart&, const TranslatorItem&, const void* data, \
                       const std::int64_t* indicator, std::int64_t bufferLength, bool terminate)
#define ORVEX_TEXT_APPEND(name)                                                                  \
  virtual Retcode name(WriteLOBRequestPart&, const TranslatorItem&, const void* data,            \
                       const std::int64_t* indicator, std::int64_t bufferLength,                 \
                       std::int64_t* putDataOffset);                                             \
  virtual Retcode name(ParametersPart&, const TranslatorItem&, const void* data,                 \
                       const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, \
                       std::int64_t* putDataOffset, bool longForm)
  ORVEX_TEXT_INPUT(translateUCS2BEInput);  // 36
  ORVEX_TEXT_APPEND(appendUCS2BEInput);    // 37, 38
  ORVEX_TEXT_INPUT(translateUCS2LEInput);  // 39
  ORVEX_TEXT_APPEND(appendUCS2LEInput);    // 40, 41
  ORVEX_TEXT_INPUT(translateUCS4LEInput);  // 42
  ORVEX_TEXT_INPUT(translateUCS4BEInput);  // 43
  ORVEX_TEXT_INPUT(translateUTF8Input);    // 44
  ORVEX_TEXT_APPEND(appendUTF8Input);      // 45, 46
  ORVEX_TEXT_INPUT(translateCESU8Input);   // 47
  ORVEX_TEXT_APPEND(appendCESU8Input);     // 48, 49
#undef ORVEX_TEXT_INPUT
#undef ORVEX_TEXT_APPEND
#define ORVEX_SIZED_INPUT(name)                                                  \
  virtual Retcode name(ParametersPart&, const TranslatorItem&, const void* data, \
                       const std::int64_t* indicator, std::int64_t byteLength)
  ORVEX_SIZED_INPUT(translateDecimalInput);        // 50
  ORVEX_SIZED_INPUT(translateIBMDecFloatInput);    // 51
  ORVEX_SIZED_INPUT(translateIntelDecFloatInput);  // 52
#undef ORVEX_SIZED_INPUT
#define ORVEX_FIXED_INPUT(name) \
  virtual Retcode name(ParametersPart&, const TranslatorItem&, const void* data)
  ORVEX_FIXED_INPUT(translateOrbisPacked_8_3_Input);   // 53
  ORVEX_FIXED_INPUT(translateOrbisPacked_15_3_Input);  // 54
  ORVEX_FIXED_INPUT(translateOrbisTimestampInput);     // 55
#undef ORVEX_FIXED_INPUT
#define ORVEX_LOB_INPUT(name)                                                    \
  virtual Retcode name(ParametersPart&, const TranslatorItem&, LOBVariable* lob, \
                       std::int64_t* indicator, std::int64_t row)
  ORVEX_LOB_INPUT(translateBinaryLOBInput);   // 56
  ORVEX_LOB_INPUT(translateAsciiLOBInput);    // 57
  ORVEX_LOB_INPUT(translateUCS2BELOBInput);   // 58
  ORVEX_LOB_INPUT(translateUCS2LELOBInput);   // 59
  ORVEX_LOB_INPUT(translateUTF8LOBInput);     // 60
  ORVEX_LOB_INPUT(translateCESU8LOBInput);    // 61
  ORVEX_LOB_INPUT(translateUTF16BELOBInput);  // 62
  ORVEX_LOB_INPUT(translateUTF16LELOBInput);  // 63
#undef ORVEX_LOB_INPUT
  virtual Retcode translateBRISCStreamInput(ParametersPart&, const TranslatorItem&,  // 64
                                            BRISCStreamDescriptor* stream);
  // Null with error 14 in the base.
  virtual ReadLOB* createReadLOB(const ColumnData& row, const TranslatorItem& item,  // 65
                                 std::int64_t rowNumber, std::int64_t rowOffset,
                                 std::int32_t bindingType);
  virtual WriteLOB* createWriteLOB(const Parameter& binding,  // 66
                                   const TranslatorItem& item, std::int64_t row);
  virtual WriteLOB* createWriteLOB(ParametersPart&, const Parameter& binding,  // 67
                                   const TranslatorItem& item, std::int64_t row, bool& bufferFull);
  virtual std::int64_t getBRISCStreamRowSize();  // 68
  // The rows of one input stream round into the STREAM DATA part `rows`,
  // keeping `reservedSize` of its room free.
  virtual Retcode putBRISCStream(Communication::Protocol::Part& rows,  // 69
                                 const Parameter& binding, const TranslatorItem&,
                                 const BRISCStreamRequest& request, std::int32_t reservedSize);
  // The rows of the received STREAM DATA part `rows` (null: none) to the
  // application; `procedureResult` gets what its procedure returned.
  virtual Retcode getBRISCStream(const Communication::Protocol::Part* rows,  // 70
                                 const Parameter& binding, const TranslatorItem&,
                                 const BRISCStreamRequest& request,
                                 std::int32_t& procedureResult);
  virtual bool getChopBlanksInput() const noexcept;                          // 71
  virtual void traceReadData(Retcode result, const OutputBuffer& host,  // 72
                             const TranslatorItem& item);
  virtual void reportParameterSizeTooLarge(const TranslatorItem& item,       // 73
                                           const char* text);
  virtual void setParameterSizeTooLargeError(const TranslatorItem& item,  // 74
                                             const char* text);

  // ---- Entry points ----

  // Converts row `row` (0-based) of `binding` into its field: NULL and
  // DEFAULT to translateNullInput and translateDefaultInput; a null data
  // address to runtime error 86 unless the indicator marks data at execute
  // or a BINARY or character host type other than CESU8 is bound empty
  // (buffer length 0 or indicator 0); else the typed operation of the host
  // type. Results 0, 1, 2, 3, 4 or 5.
  Retcode translateInput(ParametersPart& part, const Parameter& binding, const TranslatorItem& item,
                         std::int64_t row, std::int64_t rowSize);
  // Writes the NULL field (the type code with the NULL bit), or for an
  // encrypted column the encrypted NULL; 5 when the part has no room.
  Retcode translateNullInput(ParametersPart& part, const TranslatorItem& item);
  // The type code of the NULL field of a parameter of `typeCode`.
  static std::uint8_t nullFieldTypeCode(std::uint8_t typeCode) noexcept;
  // One piece of data supplied at execution time, into the parameters part:
  // indicators -1 and -5 give runtime error 124; a BLOB piece of length 0
  // gives ORVEX_NO_DATA_FOUND; an encrypted column refuses pieces (error
  // 33: pieces would reach the server unencrypted); else the second append
  // overload of the host type with the 6-byte header form for a piece that
  // starts a value. Other host types: error 14.
  Retcode putData(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                  const void* data, const std::int64_t* indicator, bool terminate,
                  std::int64_t* putDataOffset);
  // The same into a WRITELOB request (the first append overloads).
  Retcode putData(WriteLOBRequestPart& part, const TranslatorItem& item, std::int32_t hostType,
                  const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                  std::int64_t* putDataOffset);
  // Closes the open field of a piecewise value once its last piece is in
  // (the binary pieces leave their value open).
  static void finishPiecewiseValue(ParametersPart& part) noexcept { part.finishField(); }
  // Reads a column value into `host`: NULL sets the indicator to -1 (and a
  // terminator when asked); the LOB host types need the offset 0 or 1 (else
  // error 100); an unknown host type gives error 69.
  Retcode getData(const ColumnData& row, OutputBuffer& host, std::int32_t hostType,
                  const TranslatorItem& item);
  // The output operation of the host type; raises zqtc::invalid_argument
  // for a host type without one.
  Retcode translateOutput(const ColumnData& row, OutputBuffer& host, std::int32_t hostType,
                          bool lob, const TranslatorItem& item);

  // ---- Result columns ----

  // True for a translator of a LOB column (set by the column factory):
  // its values are read through a read LOB, never converted from the row.
  bool isLOBColumn() const noexcept { return lobColumn_; }
  void setLOBColumn(bool lob) noexcept { lobColumn_ = lob; }
  // The names of a result column (null for a parameter); the translator
  // owns them.
  const ColumnNames* columnNames() const noexcept { return names_.get(); }
  void setColumnNames(zqtc::allocated_ptr<ColumnNames> names) noexcept {
    names_ = static_cast<zqtc::allocated_ptr<ColumnNames>&&>(names);
  }

  // ---- Client-side encryption ----

  bool isEncrypted() const noexcept { return cipher_ != nullptr; }
  // 0 for an asymmetric cipher or one without IV (and without cipher), else
  // its IV type: 1 random, 2 deterministic encryption.
  std::int32_t getEncryptionType() const noexcept;
  // Encrypts the plaintext and begins a field of type code 90 holding the
  // cipher text, left open for the caller: 0; 5 when the part has no room;
  // 1 when a field is open (no error) or the encryption fails or gives no
  // cipher text (error 178 or 179). Nothing is left open on failure.
  Retcode encryptAndAddData(ParametersPart& part, const TranslatorItem& item,
                            const std::uint8_t* plaintext, std::uint64_t length);
  // Encrypts a value of the column and adds it as a finished field: with
  // random encryption the plaintext is the byte 1 followed by the value
  // (a block on the item's allocator; the memory-allocation error when it
  // cannot be had), else the value. Results of encryptAndAddData.
  Retcode addEncryptedValue(ParametersPart& part, const TranslatorItem& item,
                            const std::uint8_t* value, std::uint64_t length);
  // The NULL of an encrypted column as an open field: random encryption
  // encrypts the type's NULL form (a 0 marker byte; REAL 4 and DOUBLE 8
  // bytes FF; DECIMAL, BOOLEAN and the four date and time types their
  // NULL value); deterministic encryption is the field 141 without data (a
  // field already open: error 33). 0, 5 or 1.
  Retcode putEncryptedNullValue(ParametersPart& part, const char* hostTypeName,
                                const TranslatorItem& item);

  // ---- Shared reports ----

  // The text of host data as the plaintext of an encrypted value: ASCII,
  // UTF8 and CESU8 bytes lent unchanged; UCS-2 and UCS-4 converted into a
  // new CESU-8 block on the item's allocator. False with the
  // memory-allocation error, or for any other host type with error 33.
  bool createEncodedStringFromInput(const TranslatorItem& item, std::int32_t hostType,
                                    const void* data, std::uint64_t length,
                                    OwnedBytes& text) const noexcept;
  // Runtime error 33 with the index, the host type's and the SQL type's name.
  void setConversionFailedError(const TranslatorItem& item, std::int32_t hostType) const noexcept;
  // Runtime error 14 with the index, the host type's and the SQL type's name.
  void setConversionNotSupportedError(const TranslatorItem& item,
                                      std::int32_t hostType) const noexcept;
  // Runtime error 40 with the index, the host type's and the SQL type's name.
  void setNullPointerError(const TranslatorItem& item, std::int32_t hostType) const noexcept;
  const char* sqlTypeName() const noexcept;
  std::int32_t indexArgument() const noexcept { return static_cast<std::int32_t>(index_); }
  const ClientEncryption::Cipher* cipher() const noexcept { return cipher_.get(); }

 private:
  // The untraced body of encryptAndAddData.
  Retcode encryptIntoPart(ParametersPart& part, const TranslatorItem& item,
                          const std::uint8_t* plaintext, std::uint64_t length);
  Retcode unsupported(const TranslatorItem& item, std::int32_t hostType) const noexcept;
  Retcode checkPiece(const TranslatorItem& item, std::int32_t hostType,
                     const std::int64_t* indicator) const noexcept;

  ClientEncryption::ColumnCipherRef cipher_;  // null: the column is not encrypted
  zqtc::allocated_ptr<ColumnNames> names_;    // owned; null for a parameter
  bool lobColumn_ = false;
};

}  // namespace ORVEX::Conversion
