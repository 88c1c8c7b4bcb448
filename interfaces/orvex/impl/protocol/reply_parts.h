// The readers of the reply parts that the protocol layer owns, on the
// views alone: the part search of a reply segment, the walk over the
// entries of an ERROR part, the transaction result code that a TRANSACTION
// FLAGS part (or its absence) gives, and the statement sequence info of a
// STATEMENT CONTEXT part. ORVEX::ReplySegment (reply_segment.h) builds on
// them with the connection and the error object.
//
// Rules this file keeps:
// * Nothing is read outside a part's readable data (part.h); a value that
//   does not lie inside it counts as absent.
// * Every walk moves forward and ends after at most the announced count of
//   steps.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/segment.h"

namespace Communication::Protocol {

// Walks the parts of one segment in order, as PartCursor does (the same
// parts, the same end at the first layout fault), with the segment's frame
// checked once, without telling the fault: the walk of the reply step,
// where a segment may hold thousands of parts. It is written apart from
// PartCursor so that the tests and the fuzzer can hold each to the other.
//
//   for (ReplyPartWalk w(segment); w.next();) use(w.part());
//
// The walk builds no part view until asked for one (part()).
class ReplyPartWalk {
 public:
  explicit ReplyPartWalk(const Segment& segment) noexcept;
  // The parts of `segment`, whose frame was found sound with `checkedEnd`
  // its end (Segment::getCheckedEnd) while its bytes have not changed.
  ReplyPartWalk(const Segment& segment, std::size_t checkedEnd) noexcept;
  // Moves to the next part; false after the announced parts, or at the first
  // part whose header or data does not lie in the segment.
  bool next() noexcept;
  // The current part (after a true next).
  Part part() const noexcept { return Part(header_, bufferEnd_); }
  std::uint8_t* getHeader() const noexcept { return header_; }
  std::uint8_t getPartKind() const noexcept { return header_[PartHeader::PART_KIND]; }

 private:
  std::uint8_t* buffer_ = nullptr;
  std::uint8_t* bufferEnd_ = nullptr;
  std::uint64_t at_ = 0;    // offset of the next part in the buffer
  std::uint64_t end_ = 0;   // end of the segment; 0: nothing to walk
  std::uint32_t left_ = 0;  // announced parts not yet handed out
  bool swapped_ = false;
  std::uint8_t* header_ = nullptr;  // the current part
};

// The first part of `segment` whose kind byte is `kind`, walking the parts
// in order (ReplyPartWalk); a view without part when there is none or the
// walk meets a layout fault first.
Part findReplyPart(const Segment& segment, std::uint8_t kind) noexcept;

// ---- ERROR entries ----

// Receives the entries of an ERROR part in order.
class ErrorEntryVisitor {
 public:
  virtual ~ErrorEntryVisitor() = default;
  virtual void visit(const ErrorEntry& entry) noexcept = 0;

 protected:
  ErrorEntryVisitor() = default;
  ErrorEntryVisitor(const ErrorEntryVisitor&) = default;
  ErrorEntryVisitor& operator=(const ErrorEntryVisitor&) = default;
};

// Walks the entries of `part`: the first at the data start, each next at
// the current one plus its entry size, up to the argument count; the walk
// ends early when the next entry would start at or beyond the buffer
// length, except that a part announcing one entry always has that entry
// read. True when every entry read lies inside the data; false when an
// entry is cut short (its header or its text runs past the part, or its
// text length is negative): the reply is malformed, and the entries before
// it have been visited.
bool readErrorEntries(const ErrorPart& part, ErrorEntryVisitor& visitor) noexcept;

// ---- TRANSACTION FLAGS ----

// What the transaction result code is derived from besides the part.
struct TransactionFlagsContext {
  bool callerFlag = false;               // the caller asked for the rule of its own
  bool nonTransactionalPrepare = false;  // the server's connect option 30
  std::uint32_t statusWord = 0;          // bit 0x10: see evaluateTransactionFlags
  std::uint8_t messageType = 0;          // of the request the reply answers
  std::int16_t functionCode = 0;         // of the reply segment
  std::int32_t errorCode = 0;            // the error object's current entry (0: none)
  std::int32_t errorLevel = 3;           // its level (3: no error)
};

// The transaction result code 0 to 9 of a reply. `flags` is the reply's
// TRANSACTION FLAGS part (kind 64), or a view without part. An option
// counts as true when it is present, its value byte lies inside the data
// and is not 0. With the part:
//   0 true gives 4, then 4 true gives 9, else 5 present gives 8 when true
//   and stays 4 when false; 1 true gives 3 (replacing), then 4 true gives
//   7, else 5 true gives 6; otherwise, still 0: 4 true gives 1, else 5 true
//   gives 2; 6 true gives 5 (replacing). Option 3, when present, sets
//   `ddlAutocommit` to its value (false when the value lies beyond the
//   data); otherwise `ddlAutocommit` is left as it is.
// Without the part:
//   status bit 0x10: 0 with nonTransactionalPrepare or callerFlag; 2 when
//   there is no error or only a warning; else on as below.
//   A current error (code and level not 0) gives 0.
//   Otherwise, without callerFlag, by the message type: 0 for NIL,
//   PREPARE, CLOSERESULTSET, DROPSTATEMENTID; else by the function code: 5,
//   7, 8, 9, 10, 16, 20 give 2, 11 gives 3, 12 gives 4, any other 0. With
//   callerFlag, 0.
// Finally (not after the early returns above), with callerFlag and a
// message type other than those four, a result other than 4 and 5 becomes
// 3.
std::int32_t evaluateTransactionFlags(const Part& flags, const TransactionFlagsContext& context,
                                      bool& ddlAutocommit) noexcept;

// ---- STATEMENT CONTEXT ----

// The statement sequence info of a STATEMENT CONTEXT part (kind 39): the
// value of the first option with id 1 whose int16 length is above 0 and
// whose bytes end inside the data, with `length` set; options 1 that fail
// this are passed over. Null (length 0) when there is none.
const std::uint8_t* findStatementSequenceInfo(const Part& statementContext,
                                              std::uint32_t& length) noexcept;

}  // namespace Communication::Protocol
