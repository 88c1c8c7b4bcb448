// ORVEX::RequestPacket::addClientInfo: the CLIENT INFO part (kind 57) of a
// request. One argument per key/value pair; the key is a length-indicated
// field, the value a length-indicated field in CESU-8 or the NULL indicator
// 255 (value_length_indicator.h).
#include <cstdint>

#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// Writes one client info property: its name, then its value.
std::int32_t addProperty(P::ClientInfoPart& part, const ClientInfoEntry& entry,
                         bool nullSupported) noexcept {
  const EncodedString* value = entry.value;
  const bool writeNull = entry.isNull && nullSupported;
  std::int64_t length = 0;
  try {
    if (value != nullptr) length = value->byteLengthIn(ORVEX_StringEncodingType::CESU8);
  } catch (...) {
    return P::PartStatus::REFUSED;
  }
  if (length < 0 || length > EncodedString::MAX_BYTE_LENGTH) return P::PartStatus::REFUSED;
  if (part.addBuffer(entry.name, entry.nameLength) != P::PartStatus::OK) {
    return P::PartStatus::SEGMENT_PART_FAILED;
  }
  const auto n = static_cast<std::uint32_t>(writeNull ? 0 : length);
  std::uint8_t* at = part.addLengthIndicator(n, writeNull);
  if (at == nullptr) return P::PartStatus::SEGMENT_PART_FAILED;
  part.incrementArgumentCount();
  if (writeNull || n == 0) return P::PartStatus::OK;
  std::int64_t needed = -1;
  try {
    if (value->convertToBuffer(at, ORVEX_StringEncodingType::CESU8, n, &needed, false) !=
            ORVEX_OK ||
        needed != length) {
      return P::PartStatus::REFUSED;
    }
  } catch (...) {
    return P::PartStatus::REFUSED;
  }
  return P::PartStatus::OK;
}

// Writes one session variable change: its name, then its value or, for an
// unset variable, the NULL indicator.
std::int32_t addChange(P::ClientInfoPart& part, const SessionVariableChange& change) noexcept {
  if (part.addBuffer(change.name, change.nameLength) != P::PartStatus::OK) {
    return P::PartStatus::SEGMENT_PART_FAILED;
  }
  const bool written = change.isSet
                           ? part.addBuffer(change.value, change.valueLength) == P::PartStatus::OK
                           : part.addLengthIndicator(0, true) != nullptr;
  if (!written) return P::PartStatus::SEGMENT_PART_FAILED;
  part.incrementArgumentCount();
  return P::PartStatus::OK;
}

}  // namespace

std::int32_t RequestPacket::writeClientInfo(RequestSegment& segment, PacketConnection& connection,
                                            SessionVariableCache& cache, SentParts& sent) noexcept {
  bool hasProperties = false;
  P::ClientInfoPart part(segment.addPart(static_cast<std::uint8_t>(P::PartKind::CLIENT_INFO)));
  if (!part.isValid()) return P::PartStatus::OK;

  const bool nullSupported = connection.isClientInfoNullValueSupported();
  ClientInfoEntry entry;
  for (std::size_t i = 0; connection.getClientInfo(i, entry); ++i) {
    hasProperties = true;
    const std::int32_t status = addProperty(part, entry, nullSupported);
    if (status != P::PartStatus::OK) {
      segment.discardPart(part);
      return status;
    }
  }
  SessionVariableChange change;
  for (std::size_t i = 0; cache.getChange(i, change); ++i) {
    const std::int32_t status = addChange(part, change);
    if (status != P::PartStatus::OK) {
      segment.discardPart(part);
      return status;
    }
  }
  segment.closePart(part);
  sent.clientInfo = hasProperties;
  sent.variables = true;
  return P::PartStatus::OK;
}

std::int32_t RequestPacket::addClientInfo(RequestSegment& segment, PacketConnection& connection,
                                          PacketPhysicalConnection& physical,
                                          SessionVariableCache& cache) noexcept {
  SentParts sent;
  const std::int32_t status = writeClientInfo(segment, connection, cache, sent);
  markClientInfoSent(sent, physical, cache);  // only what was written whole
  return status;
}

}  // namespace ORVEX
