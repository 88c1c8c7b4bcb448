// ORVEX::Conversion::LOBTranslator: the translator of every LOB column and
// parameter (CLOB 25, NCLOB 26, BLOB 27, LOCATOR 31, NLOCATOR 32, TEXT 51,
// BINTEXT 53, and the NULL forms of the columns). It never carries a
// value's bytes itself:
//
// * on output the value is the LOB descriptor of the row: the translator
//   makes its ReadLOB (createReadLOB), lets the ReadLOB the caller hands
//   over (OutputBuffer::readLOB) copy the value piecewise into a character
//   or binary buffer, or hands the application a LOB handle for a LOB host
//   variable;
// * on input a WriteLOB (or a WriteLOBCopy for a LOB copied from one that
//   was read) carries the value: createWriteLOB makes it and lets it write
//   the execute descriptor; for a LOB host variable the application gets a
//   writable handle.
//
// * a piece of a value supplied at execute (putData) goes to the item's
//   WriteLOB (TranslatorItem::writeLOB), into a WRITELOB request or into
//   the PARAMETERS part while it is being built.
//
// It keeps no state between calls; the objects it makes belong to the
// hosts of the caller's item (TranslatorItem::lobOwner).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

class LOBTranslator : public Translator {
 public:
  // The translator of a parameter, and of a result column.
  struct ResultColumn {};
  LOBTranslator(std::uint32_t index, const ParameterMetaData& metadata, const TranslatorItem& item);
  LOBTranslator(ResultColumn, std::uint32_t index, const ParameterMetaData& metadata,
                const TranslatorItem& item);
  ~LOBTranslator() override;

  // Bit 0 of the descriptor's options byte: NULL.
  Retcode isNull(const ColumnData& row, std::int64_t& indicator,
                 const TranslatorItem& item) override;
  Retcode appendBinaryOutput(const ColumnData&, OutputBuffer&, const TranslatorItem&) override;
  Retcode appendAsciiOutput(const ColumnData&, OutputBuffer&, bool sevenBit,
                            const TranslatorItem&) override;
  Retcode appendUTF8Output(const ColumnData&, OutputBuffer&, const TranslatorItem&) override;
  Retcode appendCESU8Output(const ColumnData&, OutputBuffer&, const TranslatorItem&) override;
  Retcode appendUCS4LEOutput(const ColumnData&, OutputBuffer&, const TranslatorItem&) override;
  Retcode appendUCS4BEOutput(const ColumnData&, OutputBuffer&, const TranslatorItem&) override;
  Retcode appendUCS2Output(const ColumnData&, OutputBuffer&, bool littleEndian,
                           const TranslatorItem&) override;
  Retcode translateBinaryLOBOutput(const ColumnData&, OutputBuffer&, std::int64_t offset,
                                   const TranslatorItem&) override;
  Retcode translateAsciiLOBOutput(const ColumnData&, OutputBuffer&, std::int64_t offset,
                                  const TranslatorItem&) override;
  Retcode translateUCS2LOBOutput(const ColumnData&, OutputBuffer&, bool littleEndian,
                                 std::int64_t offset, const TranslatorItem&) override;
  Retcode translateUTF8LOBOutput(const ColumnData&, OutputBuffer&, std::int64_t offset,
                                 const TranslatorItem&) override;

  // The character and binary host types are accepted and write nothing:
  // the WriteLOB made after them carries the value.
  Retcode translateBinaryInput(ParametersPart&, const TranslatorItem&, const void*,
                               const std::int64_t*, std::int64_t);
#include "interfaces/orvex/impl/translators/text_input_declarations.inc"

  // A piece supplied at execute, for the item's WriteLOB (runtime error 118
  // without one): WriteLOB::setData, then as much of the piece as the
  // WRITELOB request, or the PARAMETERS part with all its room, takes.
  // Neither ends the value. 0 the piece went whole, 2 the request or part
  // is full; `consumed` (may be null) then holds the bytes of the piece
  // taken. The errors of the WriteLOB pass through. The buffer length
  // bounds the search for the terminator of a zero-terminated piece; the
  // seven-bit flag is not used.
  Retcode appendBinaryInput(WriteLOBRequestPart&, const TranslatorItem&, const void* data,
                            const std::int64_t* indicator, std::int64_t bufferLength,
                            std::int64_t* consumed) override;
  Retcode appendBinaryInput(ParametersPart&, const TranslatorItem&, const void* data,
                            const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
                            std::int64_t* consumed, bool longForm) override;
  Retcode appendAsciiInput(WriteLOBRequestPart&, const TranslatorItem&, const void* data,
                           const std::int64_t* indicator, std::int64_t bufferLength, bool sevenBit,
                           std::int64_t* consumed) override;
  Retcode appendAsciiInput(ParametersPart&, const TranslatorItem&, const void* data,
                           const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
                           bool sevenBit, std::int64_t* consumed, bool longForm) override;
#define ORVEX_LOB_TEXT_APPEND(name)                                                       \
  Retcode name(WriteLOBRequestPart&, const TranslatorItem&, const void* data,             \
               const std::int64_t* indicator, std::int64_t bufferLength,                  \
               std::int64_t* consumed) override;                                          \
  Retcode name(ParametersPart&, const TranslatorItem&, const void* data,                  \
               const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, \
               std::int64_t* consumed, bool longForm) override
  ORVEX_LOB_TEXT_APPEND(appendUCS2BEInput);
  ORVEX_LOB_TEXT_APPEND(appendUCS2LEInput);
  ORVEX_LOB_TEXT_APPEND(appendUTF8Input);
  ORVEX_LOB_TEXT_APPEND(appendCESU8Input);
#undef ORVEX_LOB_TEXT_APPEND

  // A LOB host variable as a parameter: indicator -8 (LOB COPY) leaves the
  // variable as it is (createWriteLOB copies its LOB); else a writable
  // handle of row `row` + 1 is stored in it.
#define ORVEX_LOB_HANDLE_INPUT(name)                                                              \
  Retcode name(ParametersPart&, const TranslatorItem&, LOBVariable* lob, std::int64_t* indicator, \
               std::int64_t row)
  ORVEX_LOB_HANDLE_INPUT(translateBinaryLOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateAsciiLOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateUCS2BELOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateUCS2LELOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateUTF8LOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateCESU8LOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateUTF16BELOBInput);
  ORVEX_LOB_HANDLE_INPUT(translateUTF16LELOBInput);
#undef ORVEX_LOB_HANDLE_INPUT

  // The ReadLOB of the value at `row` (the descriptor stored with it); null
  // with runtime error 59 for a field that does not hold a descriptor, or
  // with the construction's error.
  ReadLOB* createReadLOB(const ColumnData& row, const TranslatorItem& item, std::int64_t rowNumber,
                         std::int64_t rowOffset, std::int32_t bindingType) override;
  // The WriteLOB of row `row` (0-based) of `binding`, on the item's
  // allocator; null with the memory-allocation error.
  WriteLOB* createWriteLOB(const Parameter& binding, const TranslatorItem& item,
                           std::int64_t row) override;
  // The same, with its descriptor written into `part`; null with
  // `bufferFull` set when the descriptor does not fit.
  WriteLOB* createWriteLOB(ParametersPart& part, const Parameter& binding,
                           const TranslatorItem& item, std::int64_t row, bool& bufferFull) override;
  // "SOURCE DATA: ***NOT IMPLEMENTED***" in the SQL trace (at level 4) after
  // a read that failed.
  void traceReadData(Retcode result, const OutputBuffer& host, const TranslatorItem& item) override;

  // The descriptor type code of a parameter bound with `hostType`.
  std::uint8_t lobTypeCode(std::int32_t hostType) const noexcept;

 private:
  Retcode transfer(OutputBuffer& host, std::int32_t encoding, bool sevenBit,
                   const TranslatorItem& item);
  Retcode handleOutput(OutputBuffer& host, std::int32_t hostType, std::int64_t offset,
                       const TranslatorItem& item);
  Retcode handleInput(const TranslatorItem& item, std::int32_t hostType, LOBVariable* lob,
                      const std::int64_t* indicator, std::int64_t row);
  // The piece of an append operation into `part` (a WRITELOB request or
  // the PARAMETERS part).
  template <class Part>
  Retcode appendPiece(Part& part, const TranslatorItem& item, const void* data,
                      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
                      std::int64_t* consumed);
};

}  // namespace ORVEX::Conversion
