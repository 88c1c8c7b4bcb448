#include "interfaces/orvex/impl/preparedstatement/itab_transfer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/itab_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/sql_password_masking.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace P = Communication::Protocol;

static_assert(sizeof(ORVEX_ShmDescriptor) == 40);
static_assert(sizeof(ORVEX_ItabDescriptor) == 48);
static_assert(sizeof(ItabFieldDescriptor) == 16);
static_assert(sizeof(ExecuteModifyParamData_v0_0) == sizeof(ExecuteReadParamData_v0_0));

bool addKtxRequestMetadata(P::RequestSegment& segment, bool local, std::int32_t version,
                           const ORVEX_ShmDescriptor& memory,
                           const ORVEX_ItabDescriptor& table) noexcept {
  const std::uint32_t fields = table.fcnt;
  const std::uint32_t size = 104 + 16 * fields;
  P::Part part = segment.addPart(P::partKindCode(P::PartKind::KTX_REQUEST_METADATA), size);
  if (!part.isValid() || part.getFreeSpace() < size) return false;
  part.addInt4(local ? 0 : 1);
  part.addInt4(version);
  part.addInt8(88 + 16 * std::int64_t{fields});
  part.addData(&memory, sizeof(ORVEX_ShmDescriptor));
  part.addData(&table, sizeof(ORVEX_ItabDescriptor));
  if (fields > 0) part.addData(table.fields, 16 * fields);
  segment.closePart(part);
  return true;
}

std::uint64_t chunkWireFormRoom(const Itab::ChunkHeader& header) noexcept {
  const std::uint64_t reserved = Itab::maxEncodedChunkSize(header);
  return reserved > ~std::uint64_t{0} - 8 ? ~std::uint64_t{0} : reserved + 8;
}

bool appendChunkWireForm(P::Part& part, const std::uint8_t* chunk,
                         const Itab::ChunkHeader& header) noexcept {
  const std::uint64_t reserved = Itab::maxEncodedChunkSize(header);
  if (reserved > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) - 8) {
    return false;
  }
  std::uint8_t* slot = nullptr;
  std::uint8_t* area = nullptr;
  if (!part.isValid() || part.reserveInt8(static_cast<std::uint32_t>(reserved), slot, area) != 0) {
    return false;
  }
  const std::uint64_t written = Itab::encodeChunk(chunk, header, area);
  P::storeInt64(slot, static_cast<std::int64_t>(written));
  part.setBufferLength(static_cast<std::int32_t>(area - part.getData() + written));
  return true;
}

std::uint64_t itabParameterPartSize(const BriscItabParamData_v0_0& record) noexcept {
  const std::uint64_t description = 104 + 16 * std::uint64_t{record.table->fcnt};
  const std::uint64_t chunk = chunkWireFormRoom(Itab::readChunkHeader(itabChunk(record)));
  return chunk > ~std::uint64_t{0} - description - 16 ? ~std::uint64_t{0}
                                                      : 16 + description + chunk;
}

bool addItabParameterPart(P::RequestSegment& segment,
                          const BriscItabParamData_v0_0& record) noexcept {
  const std::uint64_t size = itabParameterPartSize(record);
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
  P::ItabParameterPart part(segment.addPart(P::partKindCode(P::PartKind::ITAB_PARAMETER),
                                            static_cast<std::uint32_t>(size - 16)));
  const ORVEX_ItabDescriptor& table = *record.table;
  if (!part.isValid() ||
      part.addDescription(reinterpret_cast<const std::uint8_t*>(record.memory),
                          reinterpret_cast<const std::uint8_t*>(&table),
                          reinterpret_cast<const std::uint8_t*>(table.fields),
                          table.fcnt) != P::PartStatus::OK ||
      !appendChunkWireForm(part, itabChunk(record), Itab::readChunkHeader(itabChunk(record)))) {
    if (part.isValid()) segment.discardPart(part);
    return false;
  }
  part.setArgumentCount(1);
  segment.closePart(part);
  return true;
}

zqtc::ostream& printItabCommand(zqtc::ostream& out, const PreparedStatement& statement) {
  if (const ParseInfo* info = statement.getParseInfo(); info != nullptr) {
    const EncodedString& sql = info->text();
    if (const auto* bytes = reinterpret_cast<const std::uint8_t*>(sql.buffer())) {
      SqlPasswordMasking::writeMasked(bytes, static_cast<std::size_t>(sql.byteLength()),
                                      [&out](const std::uint8_t* piece, std::size_t n) {
                                        out.write(reinterpret_cast<const char*>(piece),
                                                  static_cast<std::streamsize>(n));
                                      });
    }
  }
  return printCurrentTime(out << ' ');
}

bool hasPendingClientInfo(PacketConnection& connection, std::int32_t connectionId) noexcept {
  const PhysicalConnectionHandle physical = connection.findConnection(connectionId);
  return physical &&
         (physical->isClientInfoChanged() || physical->getSessionVariableCache().hasChanges());
}

void ItabServerFigures::add(const P::Part& statementContext) noexcept {
  P::StatementContextPart part(statementContext);
  const auto value = [&part](P::StatementContextEnum id) -> std::int64_t {
    return part.findOption(id) == 0 ? part.getBigInt() : 0;
  };
  processingTime += value(P::StatementContextEnum::ServerProcessingTime);
  cpuTime += value(P::StatementContextEnum::ServerCPUTime);
  memoryUsage = std::max(memoryUsage, value(P::StatementContextEnum::ServerMemoryUsage));
}

ItabTransfer::ItabTransfer(PreparedStatement& statement) noexcept
    : ConnectionItemState(*this, statement.connectionAddress(), statement.itemAllocator()),
      statement_(statement) {}

ItabTransfer::~ItabTransfer() = default;

ErrorTraceRuntime* ItabTransfer::getErrorTraceRuntime() const noexcept {
  return statement_.getErrorTraceRuntime();
}

P::RequestSegment ItabTransfer::beginSegment(RequestPacket& packet, std::uint8_t messageType,
                                             std::int32_t connectionId,
                                             std::int64_t statementId) noexcept {
  const Session::StatementRoles& c = statement_.connection();
  const StatementSettings& settings = c.settings.sessionSettings();
  const std::int64_t timeout =
      settings.queryTimeoutSupported ? std::int64_t{statement_.getQueryTimeout()} : 0;
  P::RequestSegment segment =
      packet.addSegment(messageType, settings.autoCommit, false, c.requests.packetConnection(),
                        connectionId, timeout, false);
  if (!segment.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
    return P::RequestSegment();
  }
  if (statementId != 0 && segment.addStatementIDPart(statementId) != 0) {
    statement_.itemErrors().setRuntimeError(statement_, RuntimeError::INVALID_REQUEST_PACKET);
    return P::RequestSegment();
  }
  return segment;
}

}  // namespace ORVEX
