// ORVEX::FetchInfo: the server cursor of one result set (its result set id
// and the physical connection that holds it), the FETCH requests that read
// its rows, and the description of its columns (ResultSetMetaData). The
// statement makes it with the result set; the result set owns it and
// destroys it when it is dropped.
//
// Rules this class keeps:
// * The column translators are its own (and destroyed with it, the array
//   object too, or given to the connection to keep when the array is
//   keepable: translator_array.h) unless they were lent to it (a prepared
//   statement's).
// * Errors of its requests go to its own error list; the result set copies
//   them.
// * FETCH request: one segment of the message type, command options 0,
//   commit flag the connection's auto-commit, the parts RESULTSETID,
//   FETCHSIZE and (a position given) FETCHOPTIONS, sent with the request
//   flags 0x42 on the physical connection the cursor's connection id joins
//   to the current transaction (docs/wire-protocol.md, "Fetch and close").
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/resultset/translator_array.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class ReplyPacket;
class ResultSetOwner;

class FetchInfo final : public ConnectionItem,
                        public ConnectionItemState,
                        public ResultSetMetaData {
 public:
  // The message types of the FETCH requests.
  static constexpr std::uint8_t FETCH_NEXT = 71;
  static constexpr std::uint8_t FETCH_ABSOLUTE = 72;
  static constexpr std::uint8_t FETCH_FIRST = 74;
  // The request flags of a FETCH.
  static constexpr std::uint32_t FETCH_REQUEST_FLAGS = 0x42;

  // The cursor `id` of `owner`'s execution, with the columns `columns`
  // (owned, the array object included, unless `borrowed`; it lives on the
  // connection's allocator). The option bits come from the connection's
  // REPORTDECFLOATSCALE, COMPATIBLEMETADATA and CACHEDVIEWTS; the LOB-column
  // flag from the type-code list.
  FetchInfo(ResultSetOwner& owner, const Session::ResultSetId& id, TranslatorArray* columns,
            bool borrowed) noexcept;
  ~FetchInfo() override;
  FetchInfo(const FetchInfo&) = delete;
  FetchInfo& operator=(const FetchInfo&) = delete;

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override;

  // ---- ResultSetMetaData ----

  std::int32_t getColumnCount() const noexcept override;
  Conversion::Translator* getColumnTranslator(std::int32_t index) const noexcept override {
    if (columns_ == nullptr || index <= 0) return nullptr;
    return columns_->getTranslator(static_cast<std::uint32_t>(index));
  }
  const Conversion::ColumnNames* getColumnNames(std::int32_t index) const noexcept override {
    if (columns_ == nullptr || index <= 0) return nullptr;
    return columns_->columnNames(static_cast<std::uint32_t>(index));
  }
  // Null: the result set's caller holds the API mutex.
  Session::ItemHome* getLockingConnection() const noexcept override { return nullptr; }

  // ---- The cursor ----

  const Session::ResultSetId& getResultSetID() const noexcept { return id_; }
  // The translator array (null without columns).
  const TranslatorArray* getColumns() const noexcept { return columns_; }
  // True when a column has a LOB type code (25, 26, 27, 31, 32, 51, 53 or
  // one of them with bit 0x80, BINTEXT's 181 excepted).
  bool hasLOBColumns() const noexcept { return hasLOBColumns_; }
  Error& error() noexcept { return itemErrors(); }

  // ---- FETCH ----

  // Builds and sends one FETCH of `messageType` for `fetchSize` rows (and
  // the absolute `position` when it is not 0): with `prefetch` only sent
  // (Connection::sqlasend; the reply stays outstanding), else sent and
  // received into `reply`. 0 (or the code of an error the reply left),
  // else 1 with the reason in the error list: runtime error 77 without a
  // segment, 67 when a part does not fit, the request path's errors.
  ORVEX_Retcode executeFetchCommand(std::uint8_t messageType, std::int64_t fetchSize,
                                    ReplyPacket& reply, std::int64_t position, bool prefetch);
  ORVEX_Retcode executeFetchNext(std::int64_t fetchSize, ReplyPacket& reply);
  ORVEX_Retcode executeFetchFirst(std::int64_t fetchSize, ReplyPacket& reply);
  ORVEX_Retcode executeFetchAbsolute(std::int64_t position, std::int64_t fetchSize,
                                     ReplyPacket& reply);
  // A FETCHNEXT sent without waiting for its reply.
  ORVEX_Retcode sendPrefetchNext(std::int64_t fetchSize);

  ResultSetOwner& owner() const noexcept { return *owner_; }

 private:
  ResultSetOwner* owner_;                     // not owned; outlives the fetch info
  Session::ItemRoles connection_;             // the owner's
  Session::ResultSetId id_;
  TranslatorArray* columns_;  // owned (with its translators) unless borrowed_
  bool borrowed_;
  bool hasLOBColumns_ = false;
};

}  // namespace ORVEX
