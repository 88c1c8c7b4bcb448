// Test support: a logical connection to the test server system (one
// member "a", the master) through the session environment, statements made
// by its createStatement as an application's are, and the rows the
// server's SQLite holds as its Python sqlite3 module reads them (the
// server's ROWS command), for comparing what the client read with them.
// Bounded: the server starts within the system's bound, every request
// within the connection's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/environment.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace ORVEX::testing {

// One value of a ROWS reply: a number's text, a string's characters, or
// none for null. The queries ask for texts and bytes as hex(), whose JSON
// strings hold no escapes.
using RowValue = std::optional<std::string>;
using Rows = std::vector<std::vector<RowValue>>;

// The JSON array of arrays of a ROWS reply (numbers, strings without
// escapes, null); false for any other text.
inline bool parseRows(const std::string& json, Rows& rows) {
  std::size_t p = 0;
  const auto skip = [&] {
    while (p < json.size() && (json[p] == ' ' || json[p] == '\n')) ++p;
  };
  const auto expect = [&](char c) {
    skip();
    if (p >= json.size() || json[p] != c) return false;
    ++p;
    return true;
  };
  rows.clear();
  if (!expect('[')) return false;
  skip();
  if (p < json.size() && json[p] == ']') return true;
  for (;;) {
    if (!expect('[')) return false;
    std::vector<RowValue> row;
    skip();
    while (p < json.size() && json[p] != ']') {
      if (json.compare(p, 4, "null") == 0) {
        row.emplace_back();
        p += 4;
      } else if (json[p] == '"') {
        const std::size_t end = json.find('"', p + 1);
        if (end == std::string::npos || json.find('\\', p) < end) return false;
        row.emplace_back(json.substr(p + 1, end - p - 1));
        p = end + 1;
      } else {
        const std::size_t end = json.find_first_of(",]", p);
        if (end == std::string::npos) return false;
        row.emplace_back(json.substr(p, end - p));
        p = end;
      }
      skip();
      if (p < json.size() && json[p] == ',') ++p;
      skip();
    }
    if (!expect(']')) return false;
    rows.push_back(std::move(row));
    skip();
    if (p < json.size() && json[p] == ',') {
      ++p;
      continue;
    }
    return expect(']');
  }
}

class StatementServer {
 public:
  // `options`: further switches of the system (testserver/README.md).
  explicit StatementServer(const std::vector<std::string>& options = {})
      : system_({"a,master"}, options), runtime_(physicalConnectionTestSetup()) {
    environment_ = Session::Environment::make(runtime_);
    if (environment_ == nullptr || !system_.started()) return;
    connection_ = environment_->getConnection(environment_->getAllocator());
    if (connection_ == nullptr) return;
    ConnectProperties properties(connection_->getAllocator());
    const std::string hosts = system_.hostList({"a"});
    connected_ = connection_->connect(hosts.c_str(), EncodedString::NTS, kSystemUser,
                                      EncodedString::NTS, kSystemPassword, EncodedString::NTS,
                                      ORVEX_StringEncodingType::Ascii, properties) == ORVEX_OK;
  }
  ~StatementServer() {
    if (connection_ != nullptr) environment_->releaseConnection(connection_);
    if (environment_ != nullptr) Session::Environment::destroy(environment_);
  }
  StatementServer(const StatementServer&) = delete;
  StatementServer& operator=(const StatementServer&) = delete;

  bool connected() const { return connected_; }
  // Why the connection is not there.
  std::string failure() const {
    if (!system_.started()) return "no test server: " + system_.output();
    if (connection_ == nullptr) return "no connection";
    return connection_->error().getErrorText();
  }
  Connection& connection() { return *connection_; }

  // A new statement of the connection, given back by release.
  Statement* statement() { return connection_->createStatement(); }
  void release(Statement* statement) { connection_->releaseStatement(statement); }
  // A new statement that ran `sql` (UTF-8): 0 in `rc` or the statement's
  // result with its errors.
  Statement* execute(const std::string& sql, ORVEX_Retcode& rc) {
    Statement* s = statement();
    rc = s == nullptr ? ORVEX_NOT_OK
                      : s->execute(sql.data(), static_cast<std::int64_t>(sql.size()),
                                   ORVEX_StringEncodingType::UTF8, false, false);
    return s;
  }
  // Runs `sql` and gives its statement back: true when it succeeded.
  bool run(const std::string& sql) {
    ORVEX_Retcode rc = ORVEX_NOT_OK;
    Statement* s = execute(sql, rc);
    if (s != nullptr && rc != ORVEX_OK) ADD_FAILURE() << sql << ": " << s->error().getErrorText();
    release(s);
    return rc == ORVEX_OK;
  }

  // The rows of the query `select` (a SELECT or WITH) as the server's
  // SQLite holds them; false (with a failure) when they cannot be read.
  bool rows(const std::string& select, Rows& out) {
    namespace P = Communication::Protocol;
    const Session::ItemRoles* c = statementConnection();
    if (c == nullptr) return false;
    Error error(c->home.getAllocator());
    RequestPacket request(nullptr, c->home.getAllocator());
    ReplyPacket reply;
    const std::uint32_t flags = 0;
    if (!buildCommandRequest(c->requests, request, error, "ROWS " + select) ||
        c->requests.sqlaexecute(0, request, reply, flags, error, false, true) != ORVEX_OK) {
      ADD_FAILURE() << "ROWS " << select << ": " << error.getErrorText();
      return false;
    }
    const ReplySegment segment = reply.getFirstSegment(&c->requests.packetConnection());
    const P::Part part = segment.findPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
    bool read = part.isValid();
    if (read) {
      const std::string json(reinterpret_cast<const char*>(part.getData()),
                             part.getReadableLength());
      read = parseRows(json, out);
      if (!read) ADD_FAILURE() << "not rows: " << json;
    } else {
      ADD_FAILURE() << "ROWS " << select << ": no COMMAND part";
    }
    reply.release();
    return read;
  }

 private:
  // The connection as its items see it, through a statement it made.
  const Session::ItemRoles* statementConnection() {
    if (!statementConnection_) {
      Statement* s = statement();
      if (s == nullptr) return nullptr;
      statementConnection_.emplace(s->connection());
      release(s);
    }
    return &*statementConnection_;
  }

  TestServerSystem system_;
  ClientRuntime runtime_;
  Session::Environment* environment_ = nullptr;
  Connection* connection_ = nullptr;
  std::optional<Session::ItemRoles> statementConnection_;
  bool connected_ = false;
};

}  // namespace ORVEX::testing
