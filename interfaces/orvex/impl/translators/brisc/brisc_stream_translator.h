// ORVEX::Conversion::BRISCStreamTranslator: the translator of BRISCSTREAM
// parameters and of TABLE input parameters, whose rows travel in further
// round trips of the execution rather than in the parameters part. The
// application binds a stream descriptor (host type BRISC STREAM) naming a
// read procedure (input streams), a write procedure (output streams) and a
// stream block it describes the stream in:
//
//   stream block (little-endian): 8 opaque bytes | uint16 row size |
//     uint16 column count | 4 opaque bytes | int32 table id | column count
//     entries of 8 opaque bytes
//
// At execute the parameter's value is the first 20 + 8 x column count bytes
// of the block, type code BRISCSTREAM; in the round trips that follow, the
// statement hands the translator each STREAM DATA part to fill from the
// read procedure (putBRISCStream) or to give to the write procedure
// (getBRISCStream). The procedures run on the caller's thread; the block
// and the procedures stay the application's, and no pointer to them is
// kept between calls. A read procedure is never offered more than the
// part's real free space, and a write procedure never given more than the
// received bytes of its part.
//
// ORVEX::Conversion::BRISCStructTranslator (brisc_struct_translator.h) is
// the BRISCSTRUCT parameter translator.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

// The read procedure: writes rows into `rows` (`offered` bytes), sets
// `*length` to the bytes and `*rowCount` (the rows asked for on entry) to
// the rows written. 0: success; 100: success, no more rows to come; any
// other value fails.
using BRISCStreamReadProcedure = std::int32_t (*)(void* block, void* rows, std::int32_t offered,
                                                  std::int32_t* length, std::int32_t* rowCount,
                                                  const void* mask);
// The write procedure: takes `rowCount` rows of `length` bytes. 0: success.
using BRISCStreamWriteProcedure = std::int32_t (*)(void* block, const void* rows,
                                                   std::int32_t rowCount, std::int32_t length,
                                                   const void* mask);

// The bound host variable of a stream parameter.
struct BRISCStreamDescriptor {
  BRISCStreamReadProcedure readProcedure;    // null: not an input stream
  BRISCStreamWriteProcedure writeProcedure;  // null: not an output stream
  void* streamParameter;                     // the stream block
};

// What the server asked of one stream: its table id, the rows it wants
// (input streams) and a mask the procedures receive (null when empty).
struct BRISCStreamRequest {
  std::int32_t tableId = 0;
  std::uint32_t maskLength = 0;
  std::int32_t requestedRows = 0;
  const std::uint8_t* mask = nullptr;
};

// The offsets of the stream block's fields the client reads.
inline constexpr std::uint32_t STREAM_BLOCK_ROW_SIZE = 8;
inline constexpr std::uint32_t STREAM_BLOCK_COLUMN_COUNT = 10;
inline constexpr std::uint32_t STREAM_BLOCK_TABLE_ID = 16;
inline constexpr std::uint32_t STREAM_BLOCK_HEADER = 20;
inline constexpr std::uint32_t STREAM_BLOCK_COLUMN = 8;

// The read procedure's results the client knows.
inline constexpr std::int32_t STREAM_OK = 0;
inline constexpr std::int32_t STREAM_NO_MORE_DATA = 100;
inline constexpr std::int32_t STREAM_ERROR = -2;

class BRISCStreamTranslator : public Translator {
 public:
  BRISCStreamTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                        const TranslatorItem& item);
  ~BRISCStreamTranslator() override;

  // The stream block as the parameter's value: error 103 for a null
  // descriptor (the row size then 0), 110 for a null block, 113 without
  // any procedure, 33 while a field is open; 5 when the block does not fit.
  Retcode translateBRISCStreamInput(ParametersPart& part, const TranslatorItem& item,
                                    BRISCStreamDescriptor* stream);
  // The room one row takes in a round: the smallest multiple of 8 above the
  // row size of the last execute (0 and 7 give 8, 8 gives 16).
  std::int64_t getBRISCStreamRowSize() override;
  // Calls the read procedure into the part: error 105 without one, 112 when
  // it reports more bytes than offered, 107 for a result other than 0 and
  // 100 (100 marks the part as the last). Sets the part's argument count to
  // the rows and its buffer length to the bytes.
  Retcode putBRISCStream(Communication::Protocol::Part& rows, const Parameter& binding,
                         const TranslatorItem& item, const BRISCStreamRequest& request,
                         std::int32_t reservedSize) override;
  // Calls the write procedure with the part's rows when it holds rows (or
  // its count is -2): error 106 without one, 108 for a result other than 0.
  // Without rows the procedure is not called and the result is 100.
  Retcode getBRISCStream(const Communication::Protocol::Part* rows, const Parameter& binding,
                         const TranslatorItem& item, const BRISCStreamRequest& request,
                         std::int32_t& procedureResult) override;

 private:
  std::uint32_t rowSize_ = 0;  // from the stream block at the last execute
};

}  // namespace ORVEX::Conversion
