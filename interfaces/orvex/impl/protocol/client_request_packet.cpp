#include "interfaces/orvex/impl/protocol/client_request_packet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// Growth beyond any packet size limit; larger requests are cut to it so that
// the sum cannot wrap.
constexpr std::uint64_t MAX_GROWTH = std::uint64_t{1} << 40;

// The detail lines of the request's method traces.
zqtc::ostream* detail(MethodTraceScope& trace) noexcept {
  return trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG);
}

}  // namespace

RequestPacket::RequestPacket(TraceRuntime* runtime, zqtc::allocator& allocator) noexcept
    : runtime_(runtime), allocator_(&allocator) {}

RequestPacket::~RequestPacket() { giveBack(); }

void RequestPacket::view(std::uint8_t* buffer, std::size_t size) noexcept {
  // Holes are offsets: a grown buffer keeps them, a buffer gone takes them.
  if (buffer == nullptr) borrowed_.drop();
  static_cast<P::Packet&>(*this) = P::Packet(buffer, size);
}

void RequestPacket::giveBack() noexcept {
  std::uint8_t* buffer = getBuffer();
  if (buffer == nullptr) return;
  if (lender_ != nullptr) {
    std::exchange(lender_, nullptr)->releasePacketBuffer(buffer, getSize());
  } else {
    zqtc::allocator::deallocate(*allocator_, buffer);
  }
}

void RequestPacket::releaseBuffer() noexcept {
  giveBack();
  view(nullptr, 0);
}

void RequestPacket::setBuffer(std::uint8_t* buffer, std::size_t size,
                              PacketConnection* lender) noexcept {
  releaseBuffer();
  if (buffer == nullptr || size < P::PacketHeader::SIZE) {
    // Nothing usable: hand it back at once.
    if (buffer != nullptr && lender != nullptr) lender->releasePacketBuffer(buffer, size);
    if (buffer != nullptr && lender == nullptr) zqtc::allocator::deallocate(*allocator_, buffer);
    return;
  }
  view(buffer, size);
  lender_ = lender;
  reset(size);
}

std::uint8_t* RequestPacket::takeBuffer() noexcept {
  std::uint8_t* buffer = getBuffer();
  lender_ = nullptr;
  view(nullptr, 0);
  return buffer;
}

bool RequestPacket::isAutoCommit() const noexcept {
  if (getNumberOfSegments() == 0) return false;
  const RequestSegment first = getFirstSegment();
  return first.isValid() && first.getCommit() != 0;
}

RequestSegment RequestPacket::addSegment(std::uint8_t messageType, bool commit, bool scrollable,
                                         PacketConnection& connection,
                                         std::int32_t physicalConnectionId,
                                         std::int64_t queryTimeout, bool prepare) noexcept {
  const PhysicalConnectionHandle physical = connection.findConnection(physicalConnectionId);
  return addSegment(messageType, commit, scrollable, connection, physical.get(),
                    physicalConnectionId, queryTimeout, prepare);
}

RequestSegment RequestPacket::addSegment(std::uint8_t messageType, bool commit, bool scrollable,
                                         PacketConnection& connection,
                                         PacketPhysicalConnection* physical,
                                         std::int32_t physicalConnectionId,
                                         std::int64_t queryTimeout, bool prepare) noexcept {
  ORVEX_METHOD_TRACE(trace, runtime_, "RequestPacket::addSegment");
  const bool sessionContext = connection.needsSessionContext() && physicalConnectionId != 0;
  const bool statementContext =
      messageType != static_cast<std::uint8_t>(P::MessageType::BRISC_STREAM);
  // Without a SESSION CONTEXT to send (none needed, or sent and not
  // pending) the STATEMENT CONTEXT is the segment's first part: the two
  // are started in one go where they can be.
  const bool contextFirst =
      statementContext && (!sessionContext || (physical && !physical->isSessionContextPending() &&
                                               connection.isSessionContextSent()));
  const auto traceTimeout = [&] {
    if (!connection.isQueryTimeoutSupported()) return;
    if (zqtc::ostream* out = detail(trace)) {
      *out << "QUERY TIMEOUT: " << queryTimeout << '\n';
      out->flush();
    }
  };
  if (contextFirst) traceTimeout();
  RequestSegment segment;
  const bool started = contextFirst && startWithStatementContext(segment, messageType, connection,
                                                                 queryTimeout, prepare);
  if (!started) segment = P::RequestPacket::addSegment(messageType);
  if (!segment.isValid()) return RequestSegment();
  segment.setCommit(commit ? 1 : 0);
  SentParts sent;

  if (!started && sessionContext) {
    if (physical == nullptr) return segment;
    if (!addSessionContext(segment, connection, *physical, trace, sent)) return segment;
  }

  if (!started && statementContext) {
    if (!contextFirst) traceTimeout();
    addStatementContext(segment, connection, queryTimeout, prepare);
  }

  if (scrollable) {
    segment.setCommandOptions(static_cast<std::uint8_t>(segment.getCommandOptions() |
                                                        P::CommandOptions::SCROLLABLE_CURSOR));
  }

  if (physical != nullptr) {
    const std::size_t queued = physical->getDropStatementCount();
    if (queued > 0) {
      P::DropStatementIDPart ids(segment.addDropStatementIDPart());
      // Ids that do not fit stay queued for the next request.
      while (ids.isValid() && sent.drops < queued &&
             ids.addStatementID(physical->getDropStatement(sent.drops)) == P::PartStatus::OK) {
        ++sent.drops;
      }
      if (sent.drops == 0) {
        segment.discardPart(ids);
      } else {
        segment.closePart(ids);
      }
    }
    SessionVariableCache& cache = physical->getSessionVariableCache();
    if (physical->isClientInfoChanged() || cache.hasChanges()) {
      const std::int32_t status = writeClientInfo(segment, connection, cache, sent);
      if (segment.getFreeSpace() < MIN_FREE_AFTER_CLIENT_INFO ||
          status == P::PartStatus::SEGMENT_PART_FAILED) {
        if (zqtc::ostream* out = detail(trace)) {
          *out << "NEW SEGMENT FULL DUE TO LARGE CLIENTINFO OR SESSION VARIABLES\n";
          out->flush();
        }
        return RequestSegment();
      }
      if (status != P::PartStatus::OK) return RequestSegment();
    }
  }

  if (connection.serverIgnoresUnknownParts()) addProfile(segment);
  if (physical != nullptr) markSent(sent, connection, *physical);
  return segment;
}

void RequestPacket::markSent(const SentParts& sent, PacketConnection& connection,
                             PacketPhysicalConnection& physical) noexcept {
  if (sent.sessionContext) {
    if (sent.firstAfterAnchor) connection.markSessionContextSent();
    physical.clearSessionContextPending();
  }
  if (sent.drops > 0) physical.popDropStatements(sent.drops);
  markClientInfoSent(sent, physical, physical.getSessionVariableCache());
}

void RequestPacket::markClientInfoSent(const SentParts& sent, PacketPhysicalConnection& physical,
                                       SessionVariableCache& cache) noexcept {
  if (!sent.variables) return;
  if (sent.clientInfo) physical.clearClientInfoChanged();
  cache.clearChanges();
}

bool RequestPacket::addSessionContext(RequestSegment& segment, PacketConnection& connection,
                                      PacketPhysicalConnection& physical, MethodTraceScope& trace,
                                      SentParts& sent) noexcept {
  const bool notSent = !connection.isSessionContextSent();
  if (!physical.isSessionContextPending() && !notSent) return true;
  zqtc::ostream* out = detail(trace);
  if (out != nullptr) {
    *out << "SENDING CURRENT SESSION CONTEXT TO SESSION WITH ID " << physical.getSessionId()
         << '\n';
    out->flush();
  }
  const std::int32_t anchorId = connection.getCurrentConnectionId();
  const std::int32_t primaryId = connection.getPrimaryConnection();
  if (anchorId == 0 || primaryId == 0) {
    if (out != nullptr) {
      *out << "  ANCHOR  CONN ID: " << anchorId << '\n';
      *out << "  PRIMARY CONN ID: " << primaryId << '\n';
      out->flush();
    }
    return true;
  }
  const PhysicalConnectionHandle anchor = connection.findConnection(anchorId);
  const PhysicalConnectionHandle primary = connection.findConnection(primaryId);
  if (!anchor || !primary) {
    if (out != nullptr) {
      *out << "  ANCHOR  CONN ID: " << anchorId
           << ", anchorConn: " << static_cast<const void*>(anchor.get()) << '\n';
      *out << "  PRIMARY CONN ID: " << primaryId
           << ", primaryConn: " << static_cast<const void*>(primary.get()) << '\n';
      out->flush();
    }
    return false;
  }
  if (out != nullptr) {
    *out << "  ANCHOR  CONN IS: " << anchor->getSiteVolumeId()
         << " SESSION ID: " << anchor->getSessionId() << '\n';
    *out << "  PRIMARY CONN IS: " << primary->getSiteVolumeId()
         << " SESSION ID: " << primary->getSessionId() << '\n';
    out->flush();
  }
  P::SessionContextPart context(segment.addPart(P::partKindCode(P::PartKind::SESSION_CONTEXT)));
  using E = P::SessionContextEnum;
  std::uint32_t primaryHostLength = 0;
  const char* primaryHost = primary->getHostName(primaryHostLength);
  std::uint32_t anchorHostLength = 0;
  const char* anchorHost = anchor->getHostName(anchorHostLength);
  bool complete = context.isValid();
  const auto counted = [&context, &complete](std::int32_t status) {
    if (!complete) return;
    if (status == P::PartStatus::OK) {
      context.incrementArgumentCount();
    } else {
      complete = false;
    }
  };
  counted(context.addIntOption(E::PrimarySiteVolumeID, primary->getSiteVolumeId()));
  counted(context.addStringOption(E::PrimaryHost, primaryHost, primaryHostLength));
  counted(context.addIntOption(E::PrimaryPort, primary->getPort()));
  counted(context.addIntOption(E::AnchorSiteVolumeID, anchor->getSiteVolumeId()));
  counted(context.addStringOption(E::AnchorHost, anchorHost, anchorHostLength));
  counted(context.addIntOption(E::AnchorPort, anchor->getPort()));
  if (!complete) {
    // A session context cut short would route the session wrongly: leave
    // it out, and keep the marks so that the next request sends it.
    segment.discardPart(context);
    return true;
  }
  segment.closePart(context);
  if (notSent && out != nullptr) {
    *out << "SESSION CONTEXT BEING SENT TO SERVER IN THE FIRST REQUEST PACKET AFTER ANCHOR "
            "CONNECT\n";
    out->flush();
  }
  sent.sessionContext = true;
  sent.firstAfterAnchor = notSent;
  return true;
}

namespace {

// True when the STATEMENT CONTEXT of a segment of `messageType` holds the
// sequence info `info` alone: no prepare flag and no query timeout, and an
// info that fits one option.
bool sequenceInfoAlone(const StatementSequenceInfo& info, std::uint8_t messageType,
                       std::int64_t queryTimeout, bool prepare) noexcept {
  return !(prepare && messageType == static_cast<std::uint8_t>(P::MessageType::PREPARE)) &&
         queryTimeout <= 0 && info.length() <= P::MAX_OPTION_STRING;
}

}  // namespace

bool RequestPacket::startWithStatementContext(RequestSegment& segment, std::uint8_t messageType,
                                              PacketConnection& connection,
                                              std::int64_t queryTimeout, bool prepare) noexcept {
  const StatementSequenceInfo& info = connection.getStatementSequenceInfo();
  if (!info.hasInfo() || !sequenceInfoAlone(info, messageType, queryTimeout, prepare)) {
    return false;
  }
  std::uint8_t* at = P::RequestPacket::addSegmentWithWholePart(
      messageType, P::partKindCode(P::PartKind::STATEMENT_CONTEXT), 1,
      P::TEXT_OPTION_HEAD + info.length(), segment);
  if (at == nullptr) return false;
  P::writeTextOptionHead(at,
                         static_cast<std::uint8_t>(P::StatementContextEnum::StatementSequenceInfo),
                         P::OptionType::BSTRING, info.length());
  std::memcpy(at + P::TEXT_OPTION_HEAD, info.data(), info.length());
  statementContextSetCount_ = info.getSetCount();
  return true;
}

std::int32_t RequestPacket::addStatementContext(RequestSegment& segment,
                                                PacketConnection& connection,
                                                std::int64_t queryTimeout, bool prepare) noexcept {
  const StatementSequenceInfo& info = connection.getStatementSequenceInfo();
  if (!info.hasInfo()) return P::PartStatus::OK;
  using E = P::StatementContextEnum;
  const bool prepareFlag =
      prepare && segment.getMessageType() == static_cast<std::uint8_t>(P::MessageType::PREPARE);
  if (sequenceInfoAlone(info, segment.getMessageType(), queryTimeout, prepare)) {
    // The sequence info alone, as most requests send it: the part written
    // whole. Where it does not fit, the steps below leave what they always
    // left.
    std::int32_t status = P::PartStatus::OK;
    if (std::uint8_t* at = segment.addWholePart(P::partKindCode(P::PartKind::STATEMENT_CONTEXT), 1,
                                                P::TEXT_OPTION_HEAD + info.length(), status)) {
      P::writeTextOptionHead(at, static_cast<std::uint8_t>(E::StatementSequenceInfo),
                             P::OptionType::BSTRING, info.length());
      std::memcpy(at + P::TEXT_OPTION_HEAD, info.data(), info.length());
      statementContextSetCount_ = info.getSetCount();
      return P::PartStatus::OK;
    }
  }
  P::StatementContextPart context(segment.addPart(P::partKindCode(P::PartKind::STATEMENT_CONTEXT)));
  if (!context.isValid()) return P::PartStatus::SEGMENT_PART_FAILED;
  const std::int32_t count = context.getArgumentCount();
  const std::int32_t length = context.getBufferLength();
  bool complete = true;
  const auto counted = [&context, &complete](std::int32_t status) {
    if (status == P::PartStatus::OK) {
      context.incrementArgumentCount();
    } else {
      complete = false;
    }
  };
  counted(context.addBStringOption(E::StatementSequenceInfo, info.data(), info.length()));
  if (complete && prepareFlag) counted(context.addTinyIntOption(E::Flags, 2));
  if (complete && queryTimeout > 0) counted(context.addBigIntOption(E::QueryTimeout, queryTimeout));
  if (!complete) {
    context.setArgumentCount(count);
    context.setBufferLength(length);
  } else {
    statementContextSetCount_ = info.getSetCount();
  }
  segment.closePart(context);
  return complete ? P::PartStatus::OK : P::PartStatus::SEGMENT_PART_FAILED;
}

void RequestPacket::addProfile(RequestSegment& segment) noexcept {
  profileAdded_ = true;
  P::ProfilePart profile(segment.addPart(P::partKindCode(P::PartKind::PROFILE)));
  if (!profile.isValid()) return;
  if (profile.addBigIntOption(P::ProfileElementEnum::FirstTime, -1) != P::PartStatus::OK ||
      profile.addBigIntOption(P::ProfileElementEnum::SecondTime, -1) != P::PartStatus::OK) {
    // Two announced times that are not there would be misread: no PROFILE.
    segment.discardPart(profile);
    return;
  }
  profile.setArgumentCount(2);
  segment.closePart(profile);
}

std::int32_t RequestPacket::resizePacket(RequestSegment& segment, std::uint8_t** position,
                                         std::uint64_t needed, PacketConnection& connection,
                                         Error& error) noexcept {
  ORVEX_METHOD_TRACE(trace, runtime_, "RequestPacket::resizePacket");
  std::uint8_t* const oldBuffer = getBuffer();
  const std::uint64_t oldVarpartSize = oldBuffer == nullptr ? 0 : getVarpartSize();
  const std::uint64_t currentSize =
      oldBuffer == nullptr ? 0 : oldVarpartSize + P::PacketHeader::SIZE;
  std::uint64_t offset = 0;
  bool hasPosition = false;
  if (position != nullptr && *position != nullptr && oldBuffer != nullptr) {
    const auto base = reinterpret_cast<std::uintptr_t>(oldBuffer);
    const auto at = reinterpret_cast<std::uintptr_t>(*position);
    hasPosition = at >= base && at - base <= getSize();
    if (hasPosition) offset = at - base;
  }

  // In 64 bits: a 32-bit sum could wrap to a small size and pass the limit.
  // Without a buffer the packet grows into one that holds at least a header.
  const std::uint64_t newSize = std::max<std::uint64_t>(
      P::alignedDown(currentSize + std::min(needed, MAX_GROWTH) + 7), P::PacketHeader::SIZE);
  const std::uint64_t limit = connection.getPacketSizeLimit();
  if (zqtc::ostream* out = detail(trace)) {
    *out << "newSize=" << newSize << '\n' << "packetSizeLimit=" << limit << '\n';
    out->flush();
  }
  if (newSize > limit || newSize > 0xFFFFFFFFu) {
    error.setRuntimeError(connection, RuntimeError::REQUEST_PACKET_TOO_LARGE);
    return 1;
  }

  const std::int16_t segmentNumber = segment.isValid() ? segment.getSegmentNumber() : 0;
  auto* fresh = static_cast<std::uint8_t*>(
      zqtc::allocator::allocate_no_throw(*allocator_, static_cast<std::size_t>(newSize)));
  if (fresh == nullptr) {
    releaseBuffer();
    segment = RequestSegment();
    error.addMemoryAllocationFailed(1);
    return 1;
  }
  if (oldBuffer != nullptr) {
    std::memcpy(fresh, oldBuffer,
                static_cast<std::size_t>(std::min<std::uint64_t>(currentSize, getSize())));
  }
  giveBack();
  view(fresh, static_cast<std::size_t>(newSize));
  const std::uint64_t newVarpartSize = newSize - P::PacketHeader::SIZE;
  setVarpartSize(static_cast<std::uint32_t>(newVarpartSize));
  if (oldBuffer == nullptr) reset(static_cast<std::size_t>(newSize));
  const std::uint64_t growth = newVarpartSize - oldVarpartSize;

  // Every part of every segment may use the new room; the open part (its
  // header counted, its data not yet) included.
  const std::uint64_t used = P::PacketHeader::SIZE + std::uint64_t{getVarpartLength()};
  std::uint64_t at = P::PacketHeader::SIZE;
  for (std::uint32_t s = 0; s < getNumberOfSegments() && at + P::SegmentHeader::SIZE <= used; ++s) {
    const std::int32_t length = P::loadInt32(fresh + at + P::SegmentHeader::SEGMENT_LENGTH);
    if (length < static_cast<std::int32_t>(P::SegmentHeader::SIZE)) break;
    const std::uint64_t segmentEnd =
        std::min<std::uint64_t>(at + static_cast<std::uint64_t>(length), used);
    const std::uint16_t parts = P::loadUInt16(fresh + at + P::SegmentHeader::NUMBER_OF_PARTS);
    std::uint64_t part = at + P::SegmentHeader::SIZE;
    for (std::uint32_t k = 0; k < parts && part + P::PartHeader::SIZE <= segmentEnd; ++k) {
      std::uint8_t* header = fresh + part;
      const std::int64_t size = std::int64_t{P::loadInt32(header + P::PartHeader::BUFFER_SIZE)} +
                                static_cast<std::int64_t>(growth);
      constexpr auto largest = static_cast<std::int64_t>(P::PartHeader::MAX_BUFFER_SIZE);
      P::storeInt32(header + P::PartHeader::BUFFER_SIZE,
                    static_cast<std::int32_t>(std::min<std::int64_t>(size, largest)));
      const std::int32_t partLength = P::loadInt32(header + P::PartHeader::BUFFER_LENGTH);
      part += P::PartHeader::SIZE + P::padded(static_cast<std::uint32_t>(std::max(0, partLength)));
    }
    at += static_cast<std::uint64_t>(length);
  }

  segment = RequestSegment(getSegmentByNumber(segmentNumber));
  if (hasPosition) *position = fresh + offset;
  return 0;
}

bool RequestPacket::copyInto(RequestPacket& other) const noexcept {
  if (getBuffer() == nullptr) return false;  // no request to copy
  if (other.getBuffer() == getBuffer()) return true;
  const std::uint64_t n = P::PacketHeader::SIZE + std::uint64_t{getOrderedVarpartLength()};
  if (other.getBuffer() == nullptr || n > other.getSize() || n > getSize()) return false;
  std::memcpy(other.getBuffer(), getBuffer(), static_cast<std::size_t>(n));
  borrowed_.fillInto(other.getBuffer());
  other.profileAdded_ = other.profileAdded_ || profileAdded_;
  return true;
}

void RequestPacket::prepareForSending(PacketConnection& connection,
                                      PacketPhysicalConnection& physical) noexcept {
  setSessionId(physical.getSessionId());
  setPacketCount(physical.takePacketCount());
  std::int64_t first = 0;
  std::int64_t second = 0;
  physical.getProfileTimes(first, second);
  // A request without PROFILE part (1) is sent as it is.
  if (profileAdded_) setProfileTimes(first, second);
  connection.traceRequestPacket(*this);
}

bool KeptRequestSegment::quiet(PacketConnection& connection,
                               std::int32_t physicalConnectionId) noexcept {
  if (physicalConnectionId == 0) return false;
  const PhysicalConnectionHandle physical = connection.findConnection(physicalConnectionId);
  return quiet(connection, physical.get());
}

bool KeptRequestSegment::quiet(PacketConnection& connection,
                               PacketPhysicalConnection* physical) noexcept {
  if (physical == nullptr) return false;
  if (TraceSwitches::isOn(TraceSwitches::methodSwitchFor(TRACE_SHIFT_METHOD))) return false;
  if (connection.getStatementSequenceInfo().hasInfo()) return false;
  if (connection.needsSessionContext() &&
      (physical->isSessionContextPending() || !connection.isSessionContextSent())) {
    return false;
  }
  return physical->getDropStatementCount() == 0 && !physical->isClientInfoChanged() &&
         !physical->getSessionVariableCache().hasChanges();
}

bool KeptRequestSegment::writeInto(RequestPacket& packet, PacketConnection& connection,
                                   std::uint8_t messageType,
                                   std::int32_t physicalConnectionId) noexcept {
  if (length_ == 0 || messageType != messageType_ ||
      physicalConnectionId != physicalConnectionId_ || !packet.hasHeader() ||
      packet.getVarpartSize() != varpartSize_ || packet.getNumberOfSegments() != 0 ||
      packet.getVarpartLength() != 0 || packet.getSize() < P::PacketHeader::SIZE + length_ ||
      connection.serverIgnoresUnknownParts() != profile_) {
    return false;
  }
  std::memcpy(packet.getBuffer() + P::PacketHeader::SIZE, bytes_, length_);
  packet.setNumberOfSegments(1);
  packet.setVarpartLength(length_);
  packet.profileAdded_ = packet.profileAdded_ || profile_;
  return true;
}

void KeptRequestSegment::keep(const RequestPacket& packet, PacketConnection& connection,
                              std::uint8_t messageType,
                              std::int32_t physicalConnectionId) noexcept {
  length_ = 0;
  if (!packet.hasHeader() || packet.getNumberOfSegments() != 1) return;
  const std::uint32_t length = packet.getVarpartLength();
  if (length > ROOM || packet.getSize() < P::PacketHeader::SIZE + length) return;
  std::memcpy(bytes_, packet.getBuffer() + P::PacketHeader::SIZE, length);
  length_ = length;
  messageType_ = messageType;
  physicalConnectionId_ = physicalConnectionId;
  varpartSize_ = packet.getVarpartSize();
  profile_ = connection.serverIgnoresUnknownParts();
}

}  // namespace ORVEX
