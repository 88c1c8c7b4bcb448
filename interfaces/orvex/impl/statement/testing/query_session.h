// Test support for result sets against the test server: the test server
// system (one member "a") that the tests of a program share, with a table
// of 100,000 rows; a logical connection to it whose statements come from
// the connection's statement factory; the rows of a result set read as
// texts, the rows SQLite holds for the same query (the server's ROWS
// command, an independent reader of its JSON), and the events the server
// logged for one cursor or connection.
//
// The shared system lives as long as the program (at most the two minutes
// of serverArguments); every session is a connection of its own, so that
// one test's cursors and armed faults never reach another's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX::testing {

// One row as texts; a NULL is no value.
using TextRow = std::vector<std::optional<std::string>>;

// The rows of the ROWS command's JSON array of arrays: each value a
// string, a number (as its text), true, false or null. Empty with
// `ok` false when the text is not such an array.
class JsonRows {
 public:
  static std::vector<TextRow> parse(const std::string& text, bool& ok) {
    JsonRows reader(text);
    std::vector<TextRow> rows;
    ok = reader.rows(rows) && reader.atEnd();
    if (!ok) rows.clear();
    return rows;
  }

 private:
  explicit JsonRows(const std::string& text) : text_(text) {}

  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool atEnd() {
    blanks();
    return at_ == text_.size();
  }
  bool take(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // A comma-separated list between `open` and `close`, each item by `item`.
  template <class Item>
  bool list(char open, char close, Item item) {
    if (!take(open)) return false;
    if (take(close)) return true;
    do {
      if (!item()) return false;
    } while (take(','));
    return take(close);
  }
  bool rows(std::vector<TextRow>& out) {
    return list('[', ']', [&] {
      TextRow row;
      if (!list('[', ']', [&] { return value(row); })) return false;
      out.push_back(std::move(row));
      return true;
    });
  }
  bool value(TextRow& row) {
    blanks();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') {
      std::string s;
      if (!string(s)) return false;
      row.emplace_back(std::move(s));
      return true;
    }
    for (const char* word : {"null", "true", "false"}) {
      const std::string w(word);
      if (text_.compare(at_, w.size(), w) == 0) {
        at_ += w.size();
        if (w == "null") {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(w);
        }
        return true;
      }
    }
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           std::string("+-0123456789.eE").find(text_[at_]) != std::string::npos) {
      ++at_;
    }
    if (at_ == start) return false;
    row.emplace_back(text_.substr(start, at_ - start));
    return true;
  }
  // A string of ASCII and escapes; a \u escape beyond ASCII fails.
  bool string(std::string& out) {
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        const char e = text_[at_++];
        switch (e) {
          case '"':
          case '\\':
          case '/':
            c = e;
            break;
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case 'b':
            c = '\b';
            break;
          case 'f':
            c = '\f';
            break;
          case 'u': {
            if (at_ + 4 > text_.size()) return false;
            const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
            if (code > 0x7F) return false;
            c = static_cast<char>(code);
            at_ += 4;
            break;
          }
          default:
            return false;
        }
      }
      out.push_back(c);
    }
    return take('"');
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

// The table every test of the program reads: T (K VARCHAR(12) NOT NULL, V
// VARCHAR(60)), rows 1 to 100,000 by K ("0000001" ...), V of a varying
// length and NULL every 17th row.
inline constexpr std::int32_t kTableRows = 100000;

inline const char* tableSetupSql() {
  return "INSERT INTO T (K, V) WITH RECURSIVE c(x) AS (VALUES(1) UNION ALL SELECT x + 1 FROM c "
         "WHERE x < 100000) SELECT printf('%07d', x), CASE WHEN x % 17 = 0 THEN NULL ELSE "
         "substr('abcdefghijklmnopqrstuvwxyz0123456789', 1, x % 37) || printf('-%d', x) END "
         "FROM c";
}

// A logical connection to member "a" of `system` with the connect
// properties `settings`; `failure` is empty when it connected.
class QuerySession {
  SessionRuntime runtime_;  // first: the connection is its

 public:
  using Settings = std::vector<std::pair<const char*, const char*>>;

  explicit QuerySession(const TestServerSystem& system, Settings settings = {})
      : c(runtime_.connection()), properties_(c.getAllocator()), error(c.getAllocator()) {
    for (const auto& [name, value] : settings) properties_.setProperty(name, value);
    if (connectAsSystemUser(c, system.hostList({"a"}), properties_) != ORVEX_OK) {
      failure = std::string("connect: ") + c.error().getErrorText();
    }
  }
  ~QuerySession() {
    reply.release();
    for (Statement* s : statements_) c.releaseStatement(s);
    runtime_.release(c);
  }
  QuerySession(const QuerySession&) = delete;
  QuerySession& operator=(const QuerySession&) = delete;

  // A new statement of the connection with result set type `type`
  // (released with the session); null when none was made.
  Statement* statement(std::int32_t type = RESULT_SET_FORWARD_ONLY) {
    Statement* s = c.createStatement();
    if (s == nullptr) return nullptr;
    statements_.push_back(s);
    s->setResultSetType(type);
    return s;
  }
  static ORVEX_Retcode execute(Statement& s, const std::string& sql) {
    return s.execute(sql.c_str(), EncodedString::NTS, ORVEX_StringEncodingType::Ascii, false,
                     false);
  }
  // An EXECUTEDIRECT of the test server's command `command` through the
  // connection's request path; the reply in `reply`, errors in `error`.
  ORVEX_Retcode command(const std::string& text) {
    RequestPacket request(nullptr, c.getAllocator());
    if (!buildCommandRequest(c, request, error, text)) return ORVEX_NOT_OK;
    reply.release();
    return c.sqlaexecute(0, request, reply, 0, error, false, true);
  }
  // The rows of `query` as SQLite holds them for this session; `ok` false
  // when the command failed or its text did not read.
  std::vector<TextRow> sqliteRows(const std::string& query, bool& ok) {
    ok = false;
    if (command("ROWS " + query) != ORVEX_OK) return {};
    const ReplySegment segment = reply.getFirstSegment(&c);
    const Communication::Protocol::Part part = segment.findPart(
        Communication::Protocol::partKindCode(Communication::Protocol::PartKind::COMMAND));
    if (!part.isValid()) return {};
    const std::string json(reinterpret_cast<const char*>(part.getData()),
                           static_cast<std::size_t>(part.getBufferLength()));
    return JsonRows::parse(json, ok);
  }

  Session::Connection& c;

 private:
  ConnectProperties properties_;
  std::vector<Statement*> statements_;  // made by c, released by c

 public:
  Error error;
  ReplyPacket reply;
  std::string failure;
};

// The system the tests of the program share, started at the first call
// with table T filled and scrollable cursors served; null with the reason in `why` when that failed
// (the test server missing included).
inline const TestServerSystem* sharedQueryServer(std::string& why) {
  struct Shared {
    std::unique_ptr<TestServerSystem> system;
    std::string failure;
  };
  static const Shared shared = [] {
    Shared s;
    s.failure = testServerMissing("system.py");
    if (!s.failure.empty()) return s;
    // Scrollable cursors for the sessions that ask for them.
    s.system = std::make_unique<TestServerSystem>(
        std::vector<std::string>{"a,master"},
        std::vector<std::string>{"--capability", "ScrollableResultSet"});
    if (!s.system->started()) {
      s.failure = "the system did not start: " + s.system->output();
      return s;
    }
    QuerySession setup(*s.system);
    Statement* statement = setup.statement();
    if (!setup.failure.empty() || statement == nullptr) {
      s.failure = setup.failure.empty() ? "no statement" : setup.failure;
    } else if (QuerySession::execute(*statement,
                                     "CREATE TABLE T (K VARCHAR(12) NOT NULL, V VARCHAR(60))") !=
                   ORVEX_OK ||
               QuerySession::execute(*statement, tableSetupSql()) != ORVEX_OK ||
               setup.c.commit() != ORVEX_OK) {
      s.failure = std::string("table T: ") + statement->error().getErrorText() +
                  setup.c.error().getErrorText();
    }
    return s;
  }();
  why = shared.failure;
  return shared.failure.empty() ? shared.system.get() : nullptr;
}

// Column `column` of the result set's current row as text (no value for
// NULL); "<rc>" when it cannot be read.
inline std::optional<std::string> columnText(ResultSet& r, std::int32_t column) {
  char buffer[256] = {};
  std::int64_t indicator = 0;
  RowSet* rowSet = r.getRowSet();
  if (rowSet == nullptr) return "<no row set>";
  const ORVEX_Retcode rc = rowSet->getObject(column, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII,
                                             &indicator, true, nullptr, -1, false);
  if (rc != ORVEX_OK) return "<" + std::to_string(rc) + ">";
  if (indicator < 0) return std::nullopt;
  return std::string(buffer);
}
inline TextRow currentRow(ResultSet& r, std::int32_t columns) {
  TextRow row;
  for (std::int32_t i = 1; i <= columns; ++i) row.push_back(columnText(r, i));
  return row;
}

// The server cursor of `r` as the server's log writes it: 16 hex digits.
inline std::string cursorIdText(const ResultSet& r) {
  std::uint64_t id = 0;
  const Session::ResultSetId& key = r.getResultSetID();
  for (int i = 7; i >= 0; --i) id = (id << 8) | key.bytes[i];
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
  return text;
}
// The server's connection number: the high half of its cursor ids.
inline std::string connectionNumberOf(const ResultSet& r) {
  return std::to_string(std::stoull(cursorIdText(r), nullptr, 16) >> 32);
}

// The lines of the system's event log for which `matches` holds.
template <class Match>
std::vector<std::string> eventLines(const TestServerSystem& system, Match matches) {
  std::vector<std::string> lines;
  const std::string log = system.events();
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(at, end - at);
    if (matches(line)) lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}
// The FETCH events of the cursor `id` (cursorIdText), in order.
inline std::vector<std::string> fetchEvents(const TestServerSystem& system, const std::string& id) {
  return eventLines(system, [&](const std::string& line) {
    return line.find("\"event\": \"fetch\"") != std::string::npos &&
           line.find("\"id\": \"" + id + "\"") != std::string::npos;
  });
}
// The integer field `name` of an event line; -1 without it.
inline std::int64_t eventNumber(const std::string& line, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(line, match, std::regex("\"" + name + "\": (-?[0-9]+)"))) return -1;
  return std::stoll(match[1].str());
}

}  // namespace ORVEX::testing
