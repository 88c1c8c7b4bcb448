#include "interfaces/orvex/impl/protocol/reply_parts.h"

#include "interfaces/orvex/impl/protocol/option_enums.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

ReplyPartWalk::ReplyPartWalk(const Segment& segment) noexcept {
  LayoutFault fault = LayoutFault::NONE;
  const std::size_t end = segment.getCheckedEnd(fault);
  if (end != 0) *this = ReplyPartWalk(segment, end);
}

ReplyPartWalk::ReplyPartWalk(const Segment& segment, std::size_t checkedEnd) noexcept {
  const std::size_t end = checkedEnd;
  const Packet& packet = segment.getPacket();
  buffer_ = packet.getBuffer();
  bufferEnd_ = buffer_ + packet.getSize();
  swapped_ = packet.isSwapped();
  at_ = segment.getOffsetInBuffer() + SegmentHeader::SIZE;
  end_ = end;
  left_ = loadUInt16(segment.getHeader() + SegmentHeader::NUMBER_OF_PARTS, swapped_);
}

bool ReplyPartWalk::next() noexcept {
  // The rules of Segment::getFirstPart and getNextPart: a part's header and
  // data lie in the segment, and a next part begins before its end.
  if (left_ == 0 || at_ >= end_ || end_ - at_ < PartHeader::SIZE) return false;
  std::uint8_t* header = buffer_ + at_;
  const std::int32_t length = loadInt32(header + PartHeader::BUFFER_LENGTH, swapped_);
  if (length < 0 || static_cast<std::uint64_t>(length) > end_ - at_ - PartHeader::SIZE) {
    left_ = 0;
    return false;
  }
  header_ = header;
  at_ += PartHeader::SIZE + padded(static_cast<std::uint32_t>(length));
  --left_;
  return true;
}

Part findReplyPart(const Segment& segment, std::uint8_t kind) noexcept {
  for (ReplyPartWalk parts(segment); parts.next();) {
    if (parts.getPartKind() == kind) return parts.part();
  }
  return Part();
}

bool readErrorEntries(const ErrorPart& part, ErrorEntryVisitor& visitor) noexcept {
  const std::int32_t count = part.getArgumentCount();
  const std::uint32_t length = part.getReadableLength();
  std::uint64_t offset = 0;
  ErrorEntry entry;
  for (std::int32_t i = 0; i < count; ++i) {
    if (count != 1 && offset >= length) break;
    // getError refuses an offset past the data, so `offset` stays 32-bit.
    if (!part.getError(static_cast<std::uint32_t>(offset), entry, offset)) return false;
    visitor.visit(entry);
  }
  return true;
}

namespace {

using Flag = TransactionFlagEnum;

// The flags of the part, found in one walk over its options: the first
// option of each flag id, where a search for the id (findOption) would
// stop, and its BOOLEAN value (OptionValuePart::getBoolean there).
struct FlagReader {
  static constexpr std::uint8_t FLAGS = 8;  // the ids of TransactionFlagEnum lie below

  explicit FlagReader(const Part& part) noexcept {
    TransactionFlagPart options(part);
    if (!options.isValid()) return;
    const std::uint64_t end = options.getReadableLength();
    const std::uint8_t* data = options.getData();
    do {
      const std::uint32_t at = options.getPosition();
      if (at >= end) continue;
      const std::uint8_t id = data[at];
      if (id >= FLAGS || present[id]) continue;
      present[id] = true;
      withValue[id] = std::uint64_t{at} + 3 <= end;
      value[id] = withValue[id] && data[at + 2] != 0;
    } while (options.nextOption() == PartStatus::OK);
  }

  bool isPresent(Flag id) const noexcept { return present[index(id)]; }
  // Present with its value byte inside the data.
  bool hasValue(Flag id) const noexcept { return withValue[index(id)]; }
  bool isTrue(Flag id) const noexcept { return value[index(id)]; }

 private:
  static std::uint8_t index(Flag id) noexcept { return static_cast<std::uint8_t>(id); }

  bool present[FLAGS] = {};
  bool withValue[FLAGS] = {};
  bool value[FLAGS] = {};
};
static_assert(static_cast<std::uint8_t>(Flag::SessionClosing) < FlagReader::FLAGS);

bool isUntransactedMessage(std::uint8_t type) noexcept {
  switch (static_cast<MessageType>(type)) {
    case MessageType::NIL:
    case MessageType::PREPARE:
    case MessageType::CLOSERESULTSET:
    case MessageType::DROPSTATEMENTID:
      return true;
    default:
      return false;
  }
}

std::int32_t byFunctionCode(std::int16_t code) noexcept {
  switch (code) {
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 16:
    case 20:
      return 2;
    case 11:
      return 3;
    case 12:
      return 4;
    default:
      return 0;
  }
}

std::int32_t callerFlagRule(std::int32_t result, const TransactionFlagsContext& c) noexcept {
  if (!c.callerFlag || isUntransactedMessage(c.messageType)) return result;
  return result == 4 || result == 5 ? result : 3;
}

constexpr std::uint32_t STATUS_NO_TRANSACTION_FLAGS = 0x10;

}  // namespace

std::int32_t evaluateTransactionFlags(const Part& flags, const TransactionFlagsContext& context,
                                      bool& ddlAutocommit) noexcept {
  if (!flags.isValid()) {
    const bool hasError = context.errorCode != 0 && context.errorLevel != 0;
    if ((context.statusWord & STATUS_NO_TRANSACTION_FLAGS) != 0) {
      if (context.nonTransactionalPrepare || context.callerFlag) return 0;
      if (context.errorCode == 0 || context.errorLevel == 0) return 2;
    }
    if (!hasError && !context.callerFlag) {
      return isUntransactedMessage(context.messageType) ? 0 : byFunctionCode(context.functionCode);
    }
    return callerFlagRule(0, context);
  }

  FlagReader f(flags);
  std::int32_t result = 0;
  if (f.isTrue(Flag::RolledBack)) {
    result = 4;
    if (f.isTrue(Flag::WriteTransactionStarted)) {
      result = 9;
    } else if (f.hasValue(Flag::NoWriteTransactionStarted)) {
      result = f.isTrue(Flag::NoWriteTransactionStarted) ? 8 : 4;
    }
  }
  if (f.isTrue(Flag::Committed)) {
    result = 3;
    if (f.isTrue(Flag::WriteTransactionStarted)) {
      result = 7;
    } else if (f.isTrue(Flag::NoWriteTransactionStarted)) {
      result = 6;
    }
  } else if (result == 0) {
    if (f.isTrue(Flag::WriteTransactionStarted)) {
      result = 1;
    } else if (f.isTrue(Flag::NoWriteTransactionStarted)) {
      result = 2;
    }
  }
  if (f.isTrue(Flag::SessionClosing)) result = 5;
  if (f.isPresent(Flag::DDLCommitMode)) ddlAutocommit = f.isTrue(Flag::DDLCommitMode);
  return callerFlagRule(result, context);
}

const std::uint8_t* findStatementSequenceInfo(const Part& statementContext,
                                              std::uint32_t& length) noexcept {
  length = 0;
  StatementContextPart options(statementContext);
  if (!options.isValid()) return nullptr;
  do {
    if (options.getOptionKey() == StatementContextEnum::StatementSequenceInfo) {
      std::int16_t n = 0;
      if (const std::uint8_t* bytes = options.getString(n)) {
        length = static_cast<std::uint32_t>(n);
        return bytes;
      }
    }
  } while (options.nextOption() == PartStatus::OK);
  return nullptr;
}

}  // namespace Communication::Protocol
