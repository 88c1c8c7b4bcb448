// The round trips of BRISC stream parameters (docs/wire-protocol.md,
// "BRISC streams"): after an execution whose reply asks for rows of input
// streams (BRISC INPUT STREAM) or delivers rows of output streams (BRISC
// OUTPUT STREAM, then STREAM DATA), the statement answers with a BRISC
// STREAM request: a STREAM DATA part that the stream's read procedure
// fills for each input stream, an OUTPUT STREAM RESULT with what the
// write procedure made of the rows for each output stream, in the order
// of the reply's parts. The server's reply is the next round or the
// execution's own reply.
//
// Room: a read procedure is offered its part's free space less what the
// later streams of the round keep, one row each (rows padded to 8 bytes,
// plus a part header) and 20 bytes for each output result.
//
// Every stream part of a reply is checked (readable, its parameter bound,
// an output stream's rows present) before any procedure runs; a procedure
// that fails, or a part that does not read, ends the exchange, and no
// further request is sent for it.
#include <algorithm>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/brisc/brisc_stream_translator.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t INPUT_STREAM = P::partKindCode(P::PartKind::BRISC_INPUT_STREAM);
constexpr std::uint8_t OUTPUT_STREAM = P::partKindCode(P::PartKind::BRISC_OUTPUT_STREAM);
constexpr std::uint8_t STREAM_DATA = P::partKindCode(P::PartKind::STREAM_DATA);
constexpr auto BRISC_STREAM = static_cast<std::uint8_t>(P::MessageType::BRISC_STREAM);
// The room of a part header, and of an OUTPUT STREAM RESULT part.
constexpr std::int64_t PART_HEADER_ROOM = 16;
constexpr std::int64_t OUTPUT_RESULT_ROOM = 20;

// The request a stream part of a reply makes: its table id, its mask (the
// bytes after the id) and its argument count. False when the part is too
// short for the id.
bool streamRequestOf(const P::Part& part, Conversion::BRISCStreamRequest& request) noexcept {
  const std::uint32_t length = part.getReadableLength();
  if (length < 4) return false;
  request.tableId = part.getInt4(0);
  request.maskLength = length - 4;
  request.mask = part.getData() + 4;
  request.requestedRows = part.getArgumentCount();
  return true;
}

bool isStreamPart(std::uint8_t kind) noexcept {
  return kind == INPUT_STREAM || kind == OUTPUT_STREAM;
}

}  // namespace

bool PreparedStatement::carriesBRISCStreams(const ReplySegment& segment) noexcept {
  for (P::PartCursor parts(segment); parts.next();) {
    if (isStreamPart(parts.part().getPartKind())) return true;
  }
  return false;
}

std::uint32_t PreparedStatement::streamParameterOf(std::int32_t tableId) const noexcept {
  const std::uint32_t count = parseInfo_->parameters().size();
  for (std::uint32_t i = 1; i <= count && i <= bindings_.size(); ++i) {
    const Conversion::Parameter& b = bindings_[i - 1];
    if (b.hostType != ORVEX_HOSTTYPE_BRISC_STREAM) continue;
    const auto* stream = static_cast<const Conversion::BRISCStreamDescriptor*>(b.valueAt(0, 0));
    if (stream == nullptr || stream->streamParameter == nullptr) continue;
    const auto* block = static_cast<const std::uint8_t*>(stream->streamParameter);
    if (P::loadInt32(block + Conversion::STREAM_BLOCK_TABLE_ID) == tableId) return i;
  }
  return 0;
}

ORVEX_Retcode PreparedStatement::handleBRISCStreams(ReplyPacket& reply,
                                                    std::int32_t connectionId) noexcept {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::handleBRISCStreams");
  const Conversion::ConnectionSettings settings = translatorSettings();
  Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(), settings);
  TranslatorArray& parameters = parseInfo_->parameters();
  const bool autoCommit = c.settings.sessionSettings().autoCommit;
  try {
    for (;;) {
      const ReplySegment answer = reply.getFirstSegment(&c.requests.packetConnection());
      if (!answer.isValid() || !carriesBRISCStreams(answer)) return trace.returns(ORVEX_OK);
      // Every stream part names a bound stream, and the room the round
      // keeps: one row of each input stream, each output result.
      std::int64_t reserved = 0;
      for (P::PartCursor parts(answer); parts.next();) {
        const std::uint8_t kind = parts.part().getPartKind();
        if (!isStreamPart(kind)) continue;
        Conversion::BRISCStreamRequest request;
        if (!streamRequestOf(parts.part(), request)) {
          itemErrors().setRuntimeError(*this, RuntimeError::BRISC_STREAM_ERROR);
          return trace.returns(ORVEX_NOT_OK);
        }
        const std::uint32_t index = streamParameterOf(request.tableId);
        Conversion::Translator* t = index != 0 ? parameters.getTranslator(index) : nullptr;
        if (t == nullptr) {
          itemErrors().setRuntimeError(*this, RuntimeError::STREAM_NOT_FOUND, request.tableId);
          return trace.returns(ORVEX_NOT_OK);
        }
        if (kind == INPUT_STREAM) {
          reserved += t->getBRISCStreamRowSize() + PART_HEADER_ROOM;
          continue;
        }
        reserved += OUTPUT_RESULT_ROOM;
        P::PartCursor following = parts;
        if (!following.next() || following.part().getPartKind() != STREAM_DATA) {
          itemErrors().setRuntimeError(*this, RuntimeError::STREAM_DATA_MISSING, request.tableId);
          return trace.returns(ORVEX_NOT_OK);
        }
      }

      RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
      if (c.requests.getRequestPacket(packet, itemErrors(), 0) != 0)
        return trace.returns(ORVEX_NOT_OK);
      P::RequestSegment segment = packet.addSegment(
          BRISC_STREAM, autoCommit, false, c.requests.packetConnection(), connectionId, 0, false);
      if (!segment.isValid()) {
        itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
        return trace.returns(ORVEX_NOT_OK);
      }
      for (P::PartCursor parts(answer); parts.next();) {
        const std::uint8_t kind = parts.part().getPartKind();
        if (!isStreamPart(kind)) continue;
        Conversion::BRISCStreamRequest request;
        streamRequestOf(parts.part(), request);
        const std::uint32_t index = streamParameterOf(request.tableId);
        Conversion::Translator& t = *parameters.getTranslator(index);
        const Conversion::Parameter& binding = bindings_[index - 1];
        if (kind == INPUT_STREAM) {
          P::Part rows = segment.addPart(STREAM_DATA);
          if (!rows.isValid()) {
            itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
            return trace.returns(ORVEX_NOT_OK);
          }
          const auto keep = static_cast<std::int32_t>(std::min<std::int64_t>(reserved, 0x7FFFFFFF));
          if (t.putBRISCStream(rows, binding, item, request, keep) != ORVEX_OK) {
            return trace.returns(ORVEX_NOT_OK);
          }
          segment.closePart(rows);
          reserved -= t.getBRISCStreamRowSize() + PART_HEADER_ROOM;
          continue;
        }
        P::PartCursor following = parts;
        following.next();
        std::int32_t result = 0;
        if (t.getBRISCStream(&following.part(), binding, item, request, result) != ORVEX_OK) {
          return trace.returns(ORVEX_NOT_OK);
        }
        if (segment.addStreamResultPart(result) != 0) {
          itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
          return trace.returns(ORVEX_NOT_OK);
        }
      }
      segment.setCommit(autoCommit ? 1 : 0);
      ReplyPacket next;
      const ORVEX_Retcode rc = c.requests.sqlaexecute(connectionId, packet, next, EXECUTE_FLAGS,
                                                      itemErrors(), false, true);
      recordSend(autoCommit);
      next.moveTo(reply);
      if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) return trace.returns(rc);
    }
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }
}

}  // namespace ORVEX
