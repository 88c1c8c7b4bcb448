// Test double of the logical connection as statements, result sets and
// LOBs see it (statement_connection.h). Every call is recorded as words
// ("sqlaexecute 0 type 2 flags 0x200a", "join 4 write", "closeCursor 7 on
// 2", "onRollback"); the calls that would reach a server answer what the
// test scripted (`answer`, with an error entry of `failureCode` when that is
// not 0), the choices of a physical connection answer `routedId`. Requests
// are built on a FakePacketConnection, whose buffer rules are the real
// connection's; the bytes of every request sent are kept (`requests`), and
// each sqlaexecute and sqlareceive hands the next of the scripted
// `replies` (bytes of a whole reply) to its reply, validated, as a copy
// the reply owns. The rules every connection keeps hold here too (the
// contract test runs against both): cursor names "SQLCURS_" 1, 2, ...;
// a cursor of holdability 21 is closed outside its transaction; a request
// beyond the packet size limit gets no buffer; an outstanding prefetch
// takes its reply in before a request is sent, and a failure there keeps
// the request from being sent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Session::testing {

class RecordingStatementConnection : public StatementConnection {
 public:
  // The holdability whose cursors end with their transaction.
  static constexpr std::int32_t HOLD_NONE = 21;

  RecordingStatementConnection() = default;
  // Everything on `a` (a counting allocator shows what is left).
  explicit RecordingStatementConnection(zqtc::allocator& a) : allocator(a) {}
  RecordingStatementConnection(const RecordingStatementConnection&) = delete;
  RecordingStatementConnection& operator=(const RecordingStatementConnection&) = delete;
  ~RecordingStatementConnection() override { dropKeepAliveStore(); }

  zqtc::allocator& getAllocator() noexcept override { return allocator; }
  Error& error() noexcept override { return own; }
  const ConnectionItem& errorItem() const noexcept override { return packets; }
  TraceRuntime* traceRuntime() noexcept override { return tracing; }
  ConnectionTrace connectionTrace() const noexcept override { return {tracing, this}; }

  PacketConnection& packetConnection() noexcept override { return packets; }
  std::int32_t getRequestPacket(RequestPacket& packet, Error& e,
                                std::uint64_t size) noexcept override {
    record("getRequestPacket " + std::to_string(size));
    return packets.getRequestPacket(packet, e, size);
  }
  std::uint64_t packetSize() const noexcept override { return scriptedPacketSize; }
  ORVEX_Retcode sqlaexecute(std::int32_t id, RequestPacket& request, ReplyPacket& reply,
                            const std::uint32_t& flags, Error& e, bool, bool) noexcept override {
    e.clear();
    if (!prefetchTookItsReply(e)) return ORVEX_NOT_OK;
    keepRequest(request);
    const ORVEX_Retcode rc =
        answered(e, "sqlaexecute " + std::to_string(id) + requestWords(request, flags));
    giveReply(reply, id);
    return rc;
  }
  ORVEX_Retcode sqlasend(std::int32_t id, RequestPacket& request, const std::uint32_t& flags,
                         Error& e) noexcept override {
    e.clear();
    if (!prefetchTookItsReply(e)) return ORVEX_NOT_OK;
    keepRequest(request);
    return answered(e, "sqlasend " + std::to_string(id) + requestWords(request, flags));
  }
  ORVEX_Retcode sqlareceive(std::int32_t id, RequestPacket&, ReplyPacket& reply,
                            const std::uint32_t&, std::uint8_t messageType, bool,
                            Error& e) noexcept override {
    e.clear();
    const ORVEX_Retcode rc =
        answered(e, "sqlareceive " + std::to_string(id) + " type " + std::to_string(messageType));
    giveReply(reply, id);
    if (duringReceive) duringReceive();
    return rc;
  }
  bool lastFailureWasReceive() const noexcept override { return failedInReceive; }
  bool allowsStatementRetry() const noexcept override {
    return !(settings.serverBeforeRevision40 && (isolationLevel >= 2 || failedInReceive));
  }
  void setOutstandingPrefetch(OutstandingPrefetch* prefetch) noexcept override {
    record(prefetch != nullptr ? "prefetch registered" : "prefetch unregistered");
    prefetch_ = prefetch;
  }
  OutstandingPrefetch* outstandingPrefetch() const noexcept override { return prefetch_; }

  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand, Error&) override {
    if (prefetch_ != nullptr) prefetch_->cacheOutstandingReply();
    record("join " + std::to_string(id) + (isForWriteCommand ? " write" : " read"));
    return id;
  }
  std::int32_t primaryConnectionForStatement() override {
    if (prefetch_ != nullptr) prefetch_->cacheOutstandingReply();
    record("primary");
    return primaryId;
  }
  std::uint64_t currentTransactionNumber() const noexcept override { return transactionNumber; }
  int getTransactionStatus() const override { return transactionStatus; }
  bool isWriteTransactionMember(std::int32_t id) const noexcept override {
    return std::find(notWriteMembers.begin(), notWriteMembers.end(), id) == notWriteMembers.end();
  }
  int getTransactionIsolation() const override { return isolationLevel; }
  ORVEX_Retcode rollback() override { return answered(own, "rollback"); }
  ORVEX_Retcode commit() override { return answered(own, "commit"); }
  void setAutoCommitForKeyAdministration(bool on) noexcept override {
    record(on ? "autocommit on" : "autocommit off");
  }
  bool isDDLAutocommit() const noexcept override { return ddlAutocommit; }
  ORVEX_Retcode setDDLAutocommit(bool on) noexcept override {
    const ORVEX_Retcode rc = answered(own, on ? "ddl autocommit on" : "ddl autocommit off");
    if (rc == ORVEX_OK) ddlAutocommit = on;
    return rc;
  }
  ORVEX_Retcode setIsolationLevelForKeyAdministration(int level) noexcept override {
    const ORVEX_Retcode rc = answered(own, "isolation " + std::to_string(level));
    if (rc == ORVEX_OK) isolationLevel = level;
    return rc;
  }
  void onDDL() noexcept override { record("onDDL"); }
  void onCommit() noexcept override { record("onCommit"); }
  void onRollback() noexcept override { record("onRollback"); }

  std::int32_t implicitXAState() const noexcept override { return xaState; }
  void setImplicitXAState(std::int32_t state) noexcept override {
    xaState = state;
    xaStates.push_back(state);
  }
  bool isImplicitXAMode() const noexcept override { return implicitXAMode; }
  bool isXAJoinCandidate(std::int32_t id) const noexcept override {
    return std::find(xaJoinCandidates.begin(), xaJoinCandidates.end(), id) !=
           xaJoinCandidates.end();
  }
  void clearXAJoinCandidates() noexcept override {
    xaJoinCandidates.clear();
    ++xaJoinCandidateClears;
  }
  std::span<const unsigned char> xaTransactionId() const noexcept override {
    return {xaTransactionIdBytes.data(), xaTransactionIdBytes.size()};
  }

  std::int32_t selectPhysicalConnection(StatementLocations locations, std::uint32_t&, bool update,
                                        Error&) override {
    return routed("select " + std::to_string(locations.size()) + " locations", update);
  }
  std::int32_t selectPhysicalConnection(SiteTypeVolumeId location, bool update, Error&) override {
    return routed("select volume " + std::to_string(location.volumeId), update);
  }
  bool getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations, bool update,
                                 Error&) override {
    ids.clear();
    ids.insert(routed("all " + std::to_string(locations.size()) + " locations", update));
    return true;
  }
  std::int32_t getOrUpdatePrimaryConnection(std::int32_t failedId, Error&) override {
    record("fallback from " + std::to_string(failedId));
    return primaryId;
  }
  void backOffHintRouting() noexcept override { record("backOffHintRouting"); }
  std::int32_t selectPhysicalConnectionForceRouted(Error&, std::uint8_t siteId) override {
    record("force site " + std::to_string(siteId));
    return routedId;
  }
  ORVEX_Retcode testAllPhysicalConnections(Error& target) noexcept override {
    return answered(target, "testAll");
  }

  ORVEX_Retcode closeCursor(const ResultSetId& id, Error& e) noexcept override {
    return answered(e, "closeCursor " + std::to_string(id.partValue()) + " on " +
                           std::to_string(id.connectionId));
  }
  void dropStatement(const StatementId& id) noexcept override {
    record("dropStatement " + std::to_string(id.id) + " on " + std::to_string(id.connectionId));
  }

  std::uint32_t nextCursorNumber() noexcept override { return ++cursorCounter; }
  bool isCursorOpenInCurrentTransaction(std::int32_t holdability,
                                        std::uint64_t number) const noexcept override {
    return holdability != HOLD_NONE || number == transactionNumber;
  }
  bool isRouteDirectExecute() const override { return routeDirectExecute; }
  void registerExportedStatement(ConnectionStatement& statement) override {
    exported.push_back(&statement);
  }
  void unregisterExportedStatement(ConnectionStatement& statement) noexcept override {
    std::erase(exported, &statement);
  }
  void collectStatementCounters(StatementCounters& statement) noexcept override {
    foldStatementCounters(statement, counters);
  }
  const ConnectionScalarFields& sessionSettings() const noexcept override { return settings; }
  // Kept-alive LOBs: the store the LOB layer hands over (destroyed with
  // the double), the cursors counted, a close that removes the LOB.
  KeepAliveLOBStore* keepAliveLOBStore() noexcept override { return keepAliveStore_; }
  void adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept override {
    dropKeepAliveStore();
    keepAliveStore_ = store;
  }
  std::int64_t nextLOBIndex() noexcept override { return ++lobIndex_; }
  void registerKeepAliveCursor(const ResultSetId&) override { record("registerKeepAliveCursor"); }
  ORVEX_Retcode closeKeepAliveLOB(const void* lob) noexcept override {
    record("closeKeepAliveLOB");
    if (keepAliveStore_ == nullptr || !keepAliveStore_->checkLOB(lob)) return ORVEX_NOT_OK;
    keepAliveStore_->removeReadLOB(keepAliveStore_->lobIndex(lob));
    keepAliveStore_->removeLOB(lob);
    return ORVEX_OK;
  }
  void dropKeepAliveStore() noexcept {
    if (keepAliveStore_ == nullptr) return;
    void* block = dynamic_cast<void*>(keepAliveStore_);
    keepAliveStore_->~KeepAliveLOBStore();
    zqtc::allocator::deallocate(allocator, block);
    keepAliveStore_ = nullptr;
  }
  ParseInfoCache& parseInfoCache() noexcept override { return parseInfos; }
  ClientInfo& clientInformation() noexcept override { return clientInfo; }
  zqtc::vector<ClientEncryptionKeyId>& affectedKeyIds() noexcept override { return keyIds; }
  ORVEX_Retcode administerClientEncryptionKeys(const KeyAdministrationRequest& request,
                                               const ConnectionItem&, Error& e) noexcept override {
    std::string words = keyAdministrationName(request.action);
    for (const EncodedString* text :
         {&request.schemaName, &request.keyName, &request.keyPairName, &request.algorithm}) {
      words += " [" + textOf(*text) + "]";
    }
    keyRequests.push_back(words);
    std::string details = "table [" + textOf(request.tableName) + "] columns [";
    for (const ColumnTransformationEntry& entry : request.columns) {
      if (details.back() != '[') details += ' ';
      details += textOf(entry.first) + "/" + textOf(entry.second) + "/" + textOf(entry.third);
    }
    details += "] primary [";
    for (const EncodedString& column : request.primaryKeyColumns) {
      if (details.back() != '[') details += ' ';
      details += textOf(column);
    }
    details += "] ids [" + hexOf(request.keyId) + "] [" + hexOf(request.keyPairId) + "] [" +
               hexOf(request.furtherKeyPairId) + "] key [" + textOf(request.publicKey) + "]";
    keyRequestDetails.push_back(details);
    return answered(e, std::string("keys ") + keyAdministrationName(request.action));
  }

  // ---- What the test sets and reads ----

  zqtc::allocator& allocator = zqtc::allocator::get_malloc_allocator();
  ORVEX::testing::FakePacketConnection packets{allocator};
  Error own{allocator};
  ORVEX_Retcode answer = ORVEX_OK;
  std::int32_t failureCode = 0;  // added to the error object when not 0
  // Outcomes of the next calls that reach a server, in turn; once they are
  // used up, `answer` and `failureCode` answer.
  struct Outcome {
    ORVEX_Retcode result = ORVEX_OK;
    std::int32_t failureCode = 0;
  };
  std::deque<Outcome> outcomes;
  std::int32_t primaryId = 1;
  std::int32_t routedId = 1;
  std::uint64_t transactionNumber = 0;
  int transactionStatus = 0;
  // The physical connections that are no write-transaction members (every
  // other one is).
  std::vector<std::int32_t> notWriteMembers;
  int isolationLevel = 1;
  bool ddlAutocommit = true;
  bool routeDirectExecute = false;
  std::uint32_t cursorCounter = 0;
  ConnectionScalarFields settings;
  TraceRuntime* tracing = nullptr;  // null: nothing traced
  // The implicit XA side: the mode, the state and every state set in
  // order, the join candidates and how often they were cleared, the id.
  bool implicitXAMode = false;
  std::int32_t xaState = IMPLICIT_XA_NONE;
  std::vector<std::int32_t> xaStates;
  std::vector<std::int32_t> xaJoinCandidates;
  int xaJoinCandidateClears = 0;
  std::vector<unsigned char> xaTransactionIdBytes;
  std::uint64_t scriptedPacketSize = 1048576;
  bool failedInReceive = false;
  ParseInfoCache parseInfos{0, 0};
  ClientInfo clientInfo{allocator};
  zqtc::vector<ClientEncryptionKeyId> keyIds{allocator};
  // The key operations asked for: "name [schema] [key] [key pair]
  // [algorithm]", and beside each the rest of its values: "table [T]
  // columns [a/b/c ...] primary [ID ...] ids [key id] [key pair id]
  // [further key pair id] key [public key]", ids in hex.
  std::vector<std::string> keyRequests;
  std::vector<std::string> keyRequestDetails;
  // Whole replies handed out in turn; none left: the reply stays empty.
  std::deque<std::vector<std::uint8_t>> replies;
  // Runs inside each sqlareceive once the reply is in (what the reply
  // processing may do on the connection).
  std::function<void()> duringReceive;
  // The bytes (header and varpart) of every request sent.
  std::vector<std::vector<std::uint8_t>> requests;
  // With `borrowing`, a request may leave borrowed bytes in the
  // application's memory (sendsBorrowedBytes); it is kept as a gathering
  // channel sends it, the buffer around the holes and the borrowed bytes in
  // them, and `borrowedPieces` counts the pieces borrowed.
  bool borrowing = false;
  std::size_t borrowedPieces = 0;
  bool sendsBorrowedBytes() const noexcept override { return borrowing; }
  StatementCounters counters{};
  std::vector<ConnectionStatement*> exported;  // not owned
  std::vector<std::string> calls;

 private:
  KeepAliveLOBStore* keepAliveStore_ = nullptr;  // owned, on the allocator
  std::int64_t lobIndex_ = 0;

  void record(std::string call) { calls.push_back(std::move(call)); }
  static std::string textOf(const EncodedString& text) {
    return std::string(text.buffer() != nullptr ? text.buffer() : "",
                       static_cast<std::size_t>(text.byteLength()));
  }
  static std::string hexOf(const zqtc::vector<std::uint8_t>& bytes) {
    std::string out;
    char digits[3];
    for (const std::uint8_t b : bytes) {
      std::snprintf(digits, sizeof digits, "%02X", b);
      out += digits;
    }
    return out;
  }
  // The outstanding prefetch's reply taken in first; false when that
  // failed (the request is not sent).
  bool prefetchTookItsReply(Error& e) {
    if (prefetch_ == nullptr) return true;
    const ORVEX_Retcode rc = prefetch_->cacheOutstandingReplyForRequest(e);
    return rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO;
  }
  void keepRequest(RequestPacket& request) {
    if (request.getBuffer() == nullptr) return;
    const std::uint8_t* b = request.getBuffer();
    const std::size_t length = 32 + request.getVarpartLength();
    Communication::Protocol::BorrowedBytes& borrowed = request.borrowedBytes();
    Communication::Protocol::SendPiece
        pieces[Communication::Protocol::BorrowedBytes::MAX_SEND_PIECES];
    const std::size_t count = borrowed.sendPieces(length, pieces);
    if (borrowed.empty() || count == 0) {
      borrowed.fill();
      requests.emplace_back(b, b + length);
      return;
    }
    std::vector<std::uint8_t> sent;
    for (std::size_t i = 0; i < count; ++i) {
      sent.insert(sent.end(), pieces[i].data, pieces[i].data + pieces[i].length);
      if (pieces[i].data < b || pieces[i].data >= b + request.getSize()) ++borrowedPieces;
    }
    borrowed.drop();
    requests.push_back(std::move(sent));
  }
  void giveReply(ReplyPacket& reply, std::int32_t id) {
    if (replies.empty()) return;
    const std::vector<std::uint8_t> bytes = std::move(replies.front());
    replies.pop_front();
    auto* copy = static_cast<std::uint8_t*>(zqtc::allocator::allocate(allocator, bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    reply.assign(copy, bytes.size(), &allocator, nullptr, 0, id == 0 ? primaryId : id);
    reply.validate(bytes.size());
  }
  // " type T flags 0xF" of the request's first segment.
  static std::string requestWords(RequestPacket& request, std::uint32_t flags) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", flags);
    const int type =
        request.getBuffer() == nullptr ? -1 : request.getFirstSegment().getMessageType();
    return " type " + std::to_string(type) + " flags 0x" + hex;
  }
  ORVEX_Retcode answered(Error& e, std::string call) {
    record(std::move(call));
    ORVEX_Retcode rc = answer;
    std::int32_t code = failureCode;
    if (!outcomes.empty()) {
      rc = outcomes.front().result;
      code = outcomes.front().failureCode;
      outcomes.pop_front();
    }
    if (code != 0) {
      static constexpr char MESSAGE[] = "scripted failure";
      e.addError(code, 1, 0, "HY000", MESSAGE, sizeof MESSAGE - 1, ORVEX_StringEncodingType::UTF8);
    }
    return rc;
  }

  OutstandingPrefetch* prefetch_ = nullptr;  // not owned
  std::int32_t routed(std::string call, bool update) {
    record(std::move(call) + (update ? " update" : ""));
    return routedId;
  }
};

}  // namespace ORVEX::Session::testing
