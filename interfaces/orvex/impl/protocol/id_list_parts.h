// Parts that hold a list of 8-byte ids, one per argument, back to back:
// RESULTSETID (13), STATEMENTID (10), DROP STATEMENT ID (75) and WRITELOB
// REPLY (30). The ids are opaque 8-byte values, kept in the wire's
// little-endian order.
//
// Each view keeps an index: the id it reads next (from 0), and the ids it
// wrote (every write counts one).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

class IdListPart : public Part {
 public:
  IdListPart() noexcept = default;
  explicit IdListPart(const Part& part) noexcept : Part(part) {}

  std::int32_t getIndex() const noexcept { return index_; }

 protected:
  // 2 without part or with at most 7 bytes free; otherwise writes the id,
  // counts one argument and one id of the view; 0.
  std::int32_t addID(std::int64_t id) noexcept;
  // The id at the view's index: 1 without part; 100 when the index is not
  // below the argument count or the id does not lie in the readable data;
  // else 0 with `out` set.
  std::int32_t getID(std::int64_t& out) const noexcept;

  std::int32_t index_ = 0;
};

// 13 RESULTSETID.
class ResultSetIDPart : public IdListPart {
 public:
  ResultSetIDPart() noexcept = default;
  explicit ResultSetIDPart(const Part& part) noexcept : IdListPart(part) {}
  std::int32_t addResultSetID(std::int64_t id) noexcept { return addID(id); }
  std::int32_t getResultSetID(std::int64_t& out) const noexcept { return getID(out); }
};

// 10 STATEMENTID.
class StatementIDPart : public IdListPart {
 public:
  StatementIDPart() noexcept = default;
  explicit StatementIDPart(const Part& part) noexcept : IdListPart(part) {}
  std::int32_t addStatementID(std::int64_t id) noexcept { return addID(id); }
  std::int32_t getStatementID(std::int64_t& out) const noexcept { return getID(out); }
};

// 75 DROP STATEMENT ID: the statement ids the server may drop.
class DropStatementIDPart : public StatementIDPart {
 public:
  DropStatementIDPart() noexcept = default;
  explicit DropStatementIDPart(const Part& part) noexcept : StatementIDPart(part) {}
};

// 30 WRITELOB REPLY: the ids of the written LOBs.
class WriteLOBReplyPart : public IdListPart {
 public:
  WriteLOBReplyPart() noexcept = default;
  explicit WriteLOBReplyPart(const Part& part) noexcept : IdListPart(part) {}
  std::int32_t getLOBID(std::int64_t& out) const noexcept { return getID(out); }
  // 100 when the index is already at the last argument (or beyond), else
  // the index advances; 0.
  std::int32_t nextLOBID() noexcept;
};

}  // namespace Communication::Protocol
