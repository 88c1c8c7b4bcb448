// Test double of a logical connection as the home of its items
// (item_home.h): the script's allocator, own errors and packet connection as
// the item its errors name (connection_script.h), a trace runtime the test
// may set, cursor names "SQLCURS_" 1, 2, ..., a parse-info cache that keeps
// nothing, the exported statements and their counters, and the key
// operations of client-side encryption recorded and answered as scripted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/item_home.h"
#include "interfaces/orvex/impl/connection/testing/connection_script.h"
#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX::Session::testing {

class RecordingItemHome : public ItemHome {
 public:
  explicit RecordingItemHome(ConnectionScript& script)
      : keyIds(script.allocator), script_(script) {}
  RecordingItemHome(const RecordingItemHome&) = delete;
  RecordingItemHome& operator=(const RecordingItemHome&) = delete;

  zqtc::allocator& getAllocator() noexcept override { return script_.allocator; }
  Error& error() noexcept override { return script_.own; }
  const ConnectionItem& errorItem() const noexcept override { return script_.packets; }
  TraceRuntime* traceRuntime() noexcept override { return tracing; }
  ConnectionTrace connectionTrace() const noexcept override { return {tracing, this}; }

  void registerExportedStatement(ConnectionStatement& statement) override {
    exported.push_back(&statement);
  }
  void unregisterExportedStatement(ConnectionStatement& statement) noexcept override {
    std::erase(exported, &statement);
  }
  void collectStatementCounters(const StatementCounters& statement) noexcept override {
    addEndedStatementCounters(statement, counters);
  }
  std::uint32_t nextCursorNumber() noexcept override { return ++cursorCounter; }
  ParseInfoCache& parseInfoCache() noexcept override { return parseInfos; }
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
    return script_.answered(e, std::string("keys ") + keyAdministrationName(request.action));
  }

  // ---- What the test sets and reads ----

  TraceRuntime* tracing = nullptr;  // null: nothing traced
  std::uint32_t cursorCounter = 0;
  ParseInfoCache parseInfos{0, 0};
  zqtc::vector<ClientEncryptionKeyId> keyIds;
  // The key operations asked for: "name [schema] [key] [key pair]
  // [algorithm]", and beside each the rest of its values: "table [T]
  // columns [a/b/c ...] primary [ID ...] ids [key id] [key pair id]
  // [further key pair id] key [public key]", ids in hex.
  std::vector<std::string> keyRequests;
  std::vector<std::string> keyRequestDetails;
  StatementCounters counters{};
  std::vector<ConnectionStatement*> exported;  // not owned

 private:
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

  ConnectionScript& script_;
};

}  // namespace ORVEX::Session::testing
