// ORVEX::Conversion::Translator: the base of every translator. A
// translator turns the bound host value of one parameter into its field in
// the parameters part of a request, and a column value into a host
// variable.
//
// The base holds the metadata (ValueMetaData), the column cipher of
// client-side encryption, the virtual operations in a fixed order (the
// numbers below) and the family's table of typed input operations by host
// type (input_table.h). Every operation a translator does not replace, and
// every host type its table leaves out, records runtime error 14
// "Conversion not supported ..." (parameter index, host type name, SQL
// type name) and returns ORVEX_NOT_OK.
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

#include <array>
#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/host_types/internal_host_types.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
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
class Translator;

// The host type of a host value's C type.
template <class T>
struct HostTypeOf;
#define ORVEX_HOST_TYPE_OF(T, hostType)             \
  template <>                                       \
  struct HostTypeOf<T> {                            \
    static constexpr std::int32_t value = hostType; \
  };
ORVEX_HOST_TYPE_OF(std::uint8_t, ORVEX_HOSTTYPE_UINT1)
ORVEX_HOST_TYPE_OF(std::int8_t, ORVEX_HOSTTYPE_INT1)
ORVEX_HOST_TYPE_OF(std::uint16_t, ORVEX_HOSTTYPE_UINT2)
ORVEX_HOST_TYPE_OF(std::int16_t, ORVEX_HOSTTYPE_INT2)
ORVEX_HOST_TYPE_OF(std::uint32_t, ORVEX_HOSTTYPE_UINT4)
ORVEX_HOST_TYPE_OF(std::int32_t, ORVEX_HOSTTYPE_INT4)
ORVEX_HOST_TYPE_OF(std::uint64_t, ORVEX_HOSTTYPE_UINT8)
ORVEX_HOST_TYPE_OF(std::int64_t, ORVEX_HOSTTYPE_INT8)
ORVEX_HOST_TYPE_OF(double, ORVEX_HOSTTYPE_DOUBLE)
ORVEX_HOST_TYPE_OF(float, ORVEX_HOSTTYPE_FLOAT)
ORVEX_HOST_TYPE_OF(GuidValue, ORVEX_HOSTTYPE_GUID)
ORVEX_HOST_TYPE_OF(OdbcDate, ORVEX_HOSTTYPE_DATE)
ORVEX_HOST_TYPE_OF(OdbcTime, ORVEX_HOSTTYPE_TIME)
ORVEX_HOST_TYPE_OF(OdbcTimestamp, ORVEX_HOSTTYPE_TIMESTAMP)
#undef ORVEX_HOST_TYPE_OF

// One row of a binding as the entry point read it, for the typed input
// operation of its host type.
struct HostInput {
  const void* data = nullptr;
  std::int64_t* indicator = nullptr;
  std::int64_t length = 0;  // the bytes bound (Parameter::getBytesLength)
  bool terminate = false;
  std::int64_t row = 0;
  std::int32_t numericScale = 0;
};

// The typed input operations of a translator family by host type
// (input_table.h builds a family's table from its operations): null where
// the family refuses the host type with runtime error 14.
using InputOperation = ORVEX_Retcode (*)(Translator&, ParametersPart&, const TranslatorItem&,
                                         const HostInput&);
using InputTable = std::array<InputOperation, HOST_TYPE_COUNT>;

// The direct writers of a family by host type: a present value (data not
// null, no indicator or one not negative) of a fixed-size host type
// written as one finished field of the current row, with the results,
// errors and bytes of the typed input operation of its host type, without
// the host input record and the table call per value. Null where the
// family has none (the typed operation takes the value).
using FixedValueWriter = ORVEX_Retcode (*)(Translator&, ParametersPart&, const TranslatorItem&,
                                           const void* value);
using FixedValueWriters = std::array<FixedValueWriter, HOST_TYPE_COUNT>;

// The direct writer of a family's ASCII host values: row `row` of an ASCII
// binding whole, with the results, errors and bytes of the typed input
// operation; it hands every value it does not write itself to
// translateBoundInput. Null where the family has none.
using AsciiValueWriter = ORVEX_Retcode (*)(Translator&, ParametersPart&, const Parameter&,
                                           const TranslatorItem&, std::int64_t row,
                                           std::int64_t rowSize);

// The fixed-size host types whose field value is the host value's bytes
// as they are (the wire and the host are little-endian, no range to
// check): by host type the field's type code and the value's size (1, 2,
// 4 or 8); size 0 where the family's FixedValueWriter converts or checks
// the value.
struct FixedFieldCopy {
  std::uint8_t typeCode = 0;
  std::uint8_t size = 0;
};
using FixedFieldCopies = std::array<FixedFieldCopy, HOST_TYPE_COUNT>;
// The copies of a family that takes no value as it is.
inline constexpr FixedFieldCopies NO_FIELD_COPIES{};

// The direct writers of a family's character host types: a present text
// value (data not null) of `length` bytes, the length a non-negative
// indicator or the buffer length gives (no terminator searched, no blanks
// chopped), written as one finished field with the results, errors and
// bytes of the typed input operation of its host type. Null where the
// family has none. Called only while the method trace is off (the typed
// operation traces its layers).
using TextValueWriter = ORVEX_Retcode (*)(Translator&, ParametersPart&, const TranslatorItem&,
                                          const void* data, std::int64_t length);
using TextValueWriters = std::array<TextValueWriter, HOST_TYPE_COUNT>;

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

  // ---- The virtual operations, in their order (the typed input of a
  // host value is a family's table of input operations instead) ----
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
  virtual Retcode translateDefaultInput(ParametersPart&, const TranslatorItem&);  // 29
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
  virtual Retcode appendAsciiInput(WriteLOBRequestPart&, const TranslatorItem&,  // 34
                                   const void* data, const std::int64_t* indicator,
                                   std::int64_t bufferLength, bool strict7Bit,
                                   std::int64_t* putDataOffset);
  virtual Retcode appendAsciiInput(ParametersPart&, const TranslatorItem&,  // 35
                                   const void* data, const std::int64_t* indicator,
                                   std::int64_t bufferLength, bool terminate, bool strict7Bit,
                                   std::int64_t* putDataOffset, bool longForm);
#define ORVEX_TEXT_APPEND(name)                                                                  \
  virtual Retcode name(WriteLOBRequestPart&, const TranslatorItem&, const void* data,            \
                       const std::int64_t* indicator, std::int64_t bufferLength,                 \
                       std::int64_t* putDataOffset);                                             \
  virtual Retcode name(ParametersPart&, const TranslatorItem&, const void* data,                 \
                       const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, \
                       std::int64_t* putDataOffset, bool longForm)
  ORVEX_TEXT_APPEND(appendUCS2BEInput);  // 37, 38
  ORVEX_TEXT_APPEND(appendUCS2LEInput);  // 40, 41
  ORVEX_TEXT_APPEND(appendUTF8Input);    // 45, 46
  ORVEX_TEXT_APPEND(appendCESU8Input);   // 48, 49
#undef ORVEX_TEXT_APPEND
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
                                 const BRISCStreamRequest& request, std::int32_t& procedureResult);
  virtual bool getChopBlanksInput() const noexcept;                     // 71
  virtual void traceReadData(Retcode result, const OutputBuffer& host,  // 72
                             const TranslatorItem& item);
  virtual void reportParameterSizeTooLarge(const TranslatorItem& item,  // 73
                                           const char* text);
  virtual void setParameterSizeTooLargeError(const TranslatorItem& item,  // 74
                                             const char* text);

  // ---- Entry points ----

  // Converts row `row` (0-based) of `binding` into its field: NULL and
  // DEFAULT to translateNullInput and translateDefaultInput; a null data
  // address to runtime error 86 unless the indicator marks data at execute
  // or a BINARY or character host type other than CESU8 is bound empty
  // (buffer length 0 or indicator 0); else the typed operation of the host
  // type, or the family's direct writer of it (FixedValueWriters,
  // AsciiValueWriter). Results 0, 1, 2, 3, 4 or 5.
  // (Inline: a present value whose field is a copy of its bytes
  // (FixedFieldCopies) is added to the row in place while the method trace
  // is off; a present value of a fixed-size host type and an ASCII value
  // go straight to the family's writer, every other value to
  // translateBoundInput.)
  Retcode translateInput(ParametersPart& part, const Parameter& binding, const TranslatorItem& item,
                         std::int64_t row, std::int64_t rowSize) {
    // The family's 4-byte copy, the common value, tested first and alone:
    // one comparison of the host type instead of the ASCII writer's test,
    // the copy table's look-up and the switch on its size. A value it does
    // not add (an indicator, a null or address binding, the method trace,
    // a full part, an open field) takes the roads below, which decide it
    // as before.
    if (binding.hostType == copy4HostType_ && copiesInPlace(binding, row, rowSize) &&
        part.addFixedField<4>(copy4TypeCode_, copiedValue(binding, row, rowSize, 4))) {
      return ORVEX_OK;
    }
    if (asciiWriter_ != nullptr && binding.hostType == ORVEX_HOSTTYPE_ASCII) {
      return asciiWriter_(*this, part, binding, item, row, rowSize);
    }
    if (const auto slot = static_cast<std::uint32_t>(binding.hostType); slot < HOST_TYPE_COUNT) {
      const FixedFieldCopy copy = (*fixedCopies_)[slot];
      if (copy.size != 0 && copiesInPlace(binding, row, rowSize) &&
          addFieldCopy(part, copy, copiedValue(binding, row, rowSize, copy.size))) {
        return ORVEX_OK;
      }
      // A full part or an open field: the direct writer reports it.
    }
    if (fixedWriters_ != nullptr) {
      const auto slot = static_cast<std::uint32_t>(binding.hostType);
      const FixedValueWriter writer =
          slot < fixedWriters_->size() ? (*fixedWriters_)[slot] : nullptr;
      const std::int64_t* indicator = binding.indicatorAt(row, rowSize);
      if (writer != nullptr && (indicator == nullptr || *indicator >= 0)) {
        if (const void* data = binding.valueAt(row, rowSize); data != nullptr) {
          return writer(*this, part, item, data);
        }
      }
    }
    return translateBoundInput(part, binding, item, row, rowSize);
  }
  // The typed input of one host value: the operation of its host type in
  // the family's table (input_table.h), runtime error 14 where the family
  // has none. translateInput takes the host's C type (the integers, float,
  // double, GuidValue, the date and time structures).
  template <class T>
  Retcode translateInput(ParametersPart& part, const TranslatorItem& item, const T& value) {
    return input(part, item, HostTypeOf<T>::value, HostInput{&value});
  }
  Retcode translateInput(ParametersPart& part, const TranslatorItem& item, const OdbcNumeric& value,
                         std::int32_t scale) {
    HostInput in{&value};
    in.numericScale = scale;
    return input(part, item, ORVEX_HOSTTYPE_NUMERIC, in);
  }
  Retcode translateBinaryInput(ParametersPart& part, const TranslatorItem& item, const void* data,
                               const std::int64_t* indicator, std::int64_t bufferLength) {
    return input(part, item, ORVEX_HOSTTYPE_BINARY, sized(data, indicator, bufferLength));
  }
  Retcode translateAsciiInput(ParametersPart& part, const TranslatorItem& item, const void* data,
                              const std::int64_t* indicator, std::int64_t bufferLength,
                              bool terminate, bool strict7Bit) {
    return input(part, item, strict7Bit ? ORVEX_HOSTTYPE_ASCII_7BIT : ORVEX_HOSTTYPE_ASCII,
                 text(data, indicator, bufferLength, terminate));
  }
#define ORVEX_TEXT_INPUT(name, hostType)                                                   \
  Retcode name(ParametersPart& part, const TranslatorItem& item, const void* data,         \
               const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) { \
    return input(part, item, hostType, text(data, indicator, bufferLength, terminate));    \
  }
  ORVEX_TEXT_INPUT(translateUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
  ORVEX_TEXT_INPUT(translateUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
  ORVEX_TEXT_INPUT(translateUCS4LEInput, ORVEX_HOSTTYPE_UCS4_LE)
  ORVEX_TEXT_INPUT(translateUCS4BEInput, ORVEX_HOSTTYPE_UCS4_BE)
  ORVEX_TEXT_INPUT(translateUTF8Input, ORVEX_HOSTTYPE_UTF8)
  ORVEX_TEXT_INPUT(translateCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_TEXT_INPUT
#define ORVEX_SIZED_INPUT(name, hostType)                                          \
  Retcode name(ParametersPart& part, const TranslatorItem& item, const void* data, \
               const std::int64_t* indicator, std::int64_t byteLength) {           \
    return input(part, item, hostType, sized(data, indicator, byteLength));        \
  }
  ORVEX_SIZED_INPUT(translateDecimalInput, ORVEX_HOSTTYPE_DECIMAL)
  ORVEX_SIZED_INPUT(translateIBMDecFloatInput, ORVEX_HOSTTYPE_DECFLOAT_IBM)
  ORVEX_SIZED_INPUT(translateIntelDecFloatInput, ORVEX_HOSTTYPE_DECFLOAT_INTEL)
#undef ORVEX_SIZED_INPUT
#define ORVEX_FIXED_INPUT(name, hostType)                                            \
  Retcode name(ParametersPart& part, const TranslatorItem& item, const void* data) { \
    return input(part, item, hostType, HostInput{data});                             \
  }
  ORVEX_FIXED_INPUT(translateOrbisPacked_8_3_Input, ORVEX_HOSTTYPE_PACKED_8_3)
  ORVEX_FIXED_INPUT(translateOrbisPacked_15_3_Input, ORVEX_HOSTTYPE_PACKED_15_3)
  ORVEX_FIXED_INPUT(translateOrbisTimestampInput, ORVEX_HOSTTYPE_ORBISTIMESTAMP)
#undef ORVEX_FIXED_INPUT
#define ORVEX_LOB_INPUT(name, hostType)                                            \
  Retcode name(ParametersPart& part, const TranslatorItem& item, LOBVariable* lob, \
               std::int64_t* indicator, std::int64_t row) {                        \
    HostInput in{lob, indicator};                                                  \
    in.row = row;                                                                  \
    return input(part, item, hostType, in);                                        \
  }
  ORVEX_LOB_INPUT(translateBinaryLOBInput, ORVEX_HOSTTYPE_BLOB)
  ORVEX_LOB_INPUT(translateAsciiLOBInput, ORVEX_HOSTTYPE_ASCII_CLOB)
  ORVEX_LOB_INPUT(translateUCS2BELOBInput, ORVEX_HOSTTYPE_UCS2_BE_CLOB)
  ORVEX_LOB_INPUT(translateUCS2LELOBInput, ORVEX_HOSTTYPE_UCS2_LE_CLOB)
  ORVEX_LOB_INPUT(translateUTF8LOBInput, ORVEX_HOSTTYPE_UTF8_CLOB)
  ORVEX_LOB_INPUT(translateCESU8LOBInput, HOSTTYPE_CESU8_LOB)
  ORVEX_LOB_INPUT(translateUTF16BELOBInput, HOSTTYPE_UTF16_BE_LOB)
  ORVEX_LOB_INPUT(translateUTF16LELOBInput, HOSTTYPE_UTF16_LE_LOB)
#undef ORVEX_LOB_INPUT
  Retcode translateBRISCStreamInput(ParametersPart& part, const TranslatorItem& item,
                                    BRISCStreamDescriptor* stream) {
    return input(part, item, ORVEX_HOSTTYPE_BRISC_STREAM, HostInput{stream});
  }
  // The family's direct writers of a present value of `hostType`
  // (FixedValueWriters, TextValueWriters); null where it has none.
  FixedValueWriter fixedValueWriter(std::int32_t hostType) const noexcept {
    const auto slot = static_cast<std::uint32_t>(hostType);
    return fixedWriters_ != nullptr && slot < fixedWriters_->size() ? (*fixedWriters_)[slot]
                                                                    : nullptr;
  }
  FixedFieldCopy fixedFieldCopy(std::int32_t hostType) const noexcept {
    const auto slot = static_cast<std::uint32_t>(hostType);
    return slot < fixedCopies_->size() ? (*fixedCopies_)[slot] : FixedFieldCopy{};
  }
  // Adds the field of `copy` holding the value at `value` as it is: false,
  // nothing written, when a field is open or the field does not fit (as
  // ParametersPart::addFixedField).
  // Whether the row's value of `binding` is there to be copied into its
  // field as it is: bound by value, not NULL, DEFAULT or data at execute,
  // and the method trace off (which must see the typed operation).
  static bool copiesInPlace(const Parameter& binding, std::int64_t row,
                            std::int64_t rowSize) noexcept {
    return binding.data != nullptr && !binding.addressBinding &&
           (binding.lengthIndicator == nullptr || *binding.indicatorAt(row, rowSize) >= 0) &&
           !TraceSwitches::isOn(TraceSwitches::METHOD_4);
  }
  // The row's value where valueAt finds it: a copy's size is its host
  // type's size, the step of a column-wise binding.
  static const std::uint8_t* copiedValue(const Parameter& binding, std::int64_t row,
                                         std::int64_t rowSize, std::int64_t size) noexcept {
    return static_cast<const std::uint8_t*>(binding.data) + row * (rowSize > 0 ? rowSize : size);
  }
  static bool addFieldCopy(ParametersPart& part, FixedFieldCopy copy,
                           const std::uint8_t* value) noexcept {
    switch (copy.size) {
      case 4:
        return part.addFixedField<4>(copy.typeCode, value);
      case 8:
        return part.addFixedField<8>(copy.typeCode, value);
      case 2:
        return part.addFixedField<2>(copy.typeCode, value);
      case 1:
        return part.addFixedField<1>(copy.typeCode, value);
      default:
        return false;
    }
  }
  TextValueWriter textValueWriter(std::int32_t hostType) const noexcept {
    const auto slot = static_cast<std::uint32_t>(hostType);
    return textWriters_ != nullptr && slot < textWriters_->size() ? (*textWriters_)[slot] : nullptr;
  }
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

 protected:
  // The family's typed input operations (input_table.h); each family's
  // constructor sets its own table, the base refuses every host type.
  void setInputOperations(const InputTable& inputs) noexcept { inputs_ = &inputs; }
  // The family's direct writers; a family without them (or an encrypted
  // column, whose values take the cipher) sets none.
  void setFixedValueWriters(const FixedValueWriters& writers) noexcept { fixedWriters_ = &writers; }
  void setAsciiValueWriter(AsciiValueWriter writer) noexcept { asciiWriter_ = writer; }
  void setFixedFieldCopies(const FixedFieldCopies& copies) noexcept {
    fixedCopies_ = &copies;
    copy4HostType_ = NO_HOST_TYPE;
    for (std::size_t slot = 0; slot < copies.size(); ++slot) {
      if (copies[slot].size == 4) {
        copy4HostType_ = static_cast<std::int32_t>(slot);
        copy4TypeCode_ = copies[slot].typeCode;
        break;
      }
    }
  }
  void setTextValueWriters(const TextValueWriters& writers) noexcept { textWriters_ = &writers; }

  // translateInput of a value no direct writer takes.
  Retcode translateBoundInput(ParametersPart& part, const Parameter& binding,
                              const TranslatorItem& item, std::int64_t row, std::int64_t rowSize);

 private:
  // The untraced body of encryptAndAddData.
  Retcode encryptIntoPart(ParametersPart& part, const TranslatorItem& item,
                          const std::uint8_t* plaintext, std::uint64_t length);
  Retcode unsupported(const TranslatorItem& item, std::int32_t hostType) const noexcept;
  // The operation of `hostType` in the table with `in`, or runtime error 14.
  // Inline: it sits on the path of every parameter value.
  Retcode input(ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
                const HostInput& in) {
    const auto slot = static_cast<std::uint32_t>(hostType);
    const InputOperation operation = slot < inputs_->size() ? (*inputs_)[slot] : nullptr;
    if (operation == nullptr) return unsupported(item, hostType);
    return operation(*this, part, item, in);
  }
  static HostInput sized(const void* data, const std::int64_t* indicator,
                         std::int64_t length) noexcept {
    HostInput in{data, const_cast<std::int64_t*>(indicator)};
    in.length = length;
    return in;
  }
  static HostInput text(const void* data, const std::int64_t* indicator, std::int64_t length,
                        bool terminate) noexcept {
    HostInput in = sized(data, indicator, length);
    in.terminate = terminate;
    return in;
  }
  Retcode checkPiece(const TranslatorItem& item, std::int32_t hostType,
                     const std::int64_t* indicator) const noexcept;

  ClientEncryption::ColumnCipherRef cipher_;  // null: the column is not encrypted
  zqtc::allocated_ptr<ColumnNames> names_;    // owned; null for a parameter
  bool lobColumn_ = false;
  const InputTable* inputs_;                                // static; never null
  const FixedValueWriters* fixedWriters_ = nullptr;         // static; null: none
  AsciiValueWriter asciiWriter_ = nullptr;                  // null: none
  const FixedFieldCopies* fixedCopies_ = &NO_FIELD_COPIES;  // static; never null
  // The first host type of fixedCopies_ whose copy is 4 bytes, and its
  // field's type code; NO_HOST_TYPE, which no binding has, when none.
  static constexpr std::int32_t NO_HOST_TYPE = -1;
  std::int32_t copy4HostType_ = NO_HOST_TYPE;
  std::uint8_t copy4TypeCode_ = 0;
  const TextValueWriters* textWriters_ = nullptr;  // static; null: none
};

}  // namespace ORVEX::Conversion
