// calder-connect: connects to a database, runs the given SQL texts, commits
// and disconnects, printing one line per step and the rows of each query.
// It uses only the library's exported interface, and shows it to a
// newcomer:
//
//   calder-connect (-k KEY | -n HOST:PORT[,HOST:PORT...] -u USER)
//                  [-p NAME=VALUE]... [-c SQL]...
//
// The password comes from CALDER_PASSWORD or is asked for on the terminal
// with the echo off, never from the command line; with -k the user store
// profile KEY gives the servers, the user and the password. The user name
// and the password, like the SQL texts, are text of the locale's character
// set (UTF-8 unless the locale names another) and reach the library as
// UTF-8.
//
// A query prints its column labels on one line, then one line per row, the
// values separated by a tab and converted to UTF-8 text by the library
// (NULL for a null value), then "rows: N"; a DML statement prints
// "ok: <SQL> (N rows)", any other "ok: <SQL>".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/orvex.h"
#include "platform/locale_text.h"
#include "tools/console_password/console_password.h"
#include "zqt/base/string.h"

namespace {

const char kUsage[] =
    "usage: calder-connect (-k KEY | -n HOST:PORT[,HOST:PORT...] -u USER) [-p NAME=VALUE]... "
    "[-c SQL]...\n"
    "The password comes from CALDER_PASSWORD or is asked for; with -k from the user store.\n";

struct Options {
  std::string key;
  std::string hosts;
  std::string user;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> statements;
};

// Reads the command line into `options`; false when it is not one of the
// forms above.
bool parseCommandLine(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag.size() != 2 || flag[0] != '-' || i + 1 == argc) return false;
    const std::string value = argv[++i];
    switch (flag[1]) {
      case 'k':
        options.key = value;
        break;
      case 'n':
        options.hosts = value;
        break;
      case 'u':
        options.user = value;
        break;
      case 'c':
        options.statements.push_back(value);
        break;
      case 'p': {
        const std::size_t equals = value.find('=');
        if (equals == 0 || equals == std::string::npos) return false;
        options.properties.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        break;
      }
      default:
        return false;
    }
  }
  if (!options.key.empty()) return options.hosts.empty() && options.user.empty();
  return !options.hosts.empty() && !options.user.empty();
}

// The password from CALDER_PASSWORD, else typed on the terminal.
bool readPassword(zqtc::string& password) {
  if (const char* fromEnvironment = std::getenv("CALDER_PASSWORD")) {
    password = fromEnvironment;
    return true;
  }
  try {
    readPasswordFromConsole(password, "Password: ", platform::standard_handle::error);
    return true;
  } catch (...) {
    std::fputs("error: the password could not be read\n", stderr);
    return false;
  }
}

// `text` of the locale's character set as UTF-8 into `utf8`; false, with
// an error line naming `what`, when it is not text of that set.
bool toUtf8(const char* text, std::size_t length, const char* what, zqtc::string& utf8) {
  utf8.resize(4 * length + 1);
  const std::int64_t converted =
      platform::locale_text_to_utf8(text, length, utf8.begin(), utf8.size());
  if (converted < 0) {
    char set[64];
    platform::user_character_set(set, sizeof set);
    std::fprintf(stderr, "error: the %s is not text of the character set %s\n", what, set);
    utf8.clear();
    return false;
  }
  utf8.resize(static_cast<std::size_t>(converted));
  return true;
}

// Prints the first error of `item` as "error <code> [<state>]: <text>",
// then closes the connection (its open work rolled back).
int reportError(ORVEX_ConnectionItem& item, ORVEX_Connection& connection) {
  ORVEX_ErrorHndl& error = item.error();
  std::fprintf(stderr, "error %d [%s]: %s\n", error.getErrorCode(), error.getSQLState(),
               error.getErrorText());
  connection.close();
  return 1;
}

int reportError(ORVEX_Connection& connection) { return reportError(connection, connection); }

// A user store key that gave no profile: the error line, then a line for
// each further entry, which says why the store was refused (a folder or a
// file that others may read, a damaged file).
int reportKeyError(ORVEX_Connection& connection) {
  ORVEX_ErrorHndl& error = connection.error();
  std::fprintf(stderr, "error %d [%s]: %s\n", error.getErrorCode(), error.getSQLState(),
               error.getErrorText());
  while (error.nextError() == ORVEX_OK) std::fprintf(stderr, "%s\n", error.getErrorText());
  connection.close();
  return 1;
}

// The column label `column` of `metadata` as UTF-8 into `label`.
bool readLabel(ORVEX_ResultSetMetaData& metadata, int column, std::string& label) {
  std::vector<char> buffer(256);
  for (;;) {
    std::int64_t length = 0;
    const ORVEX_Retcode rc =
        metadata.getColumnLabel(column, buffer.data(), ORVEX_StringEncodingType::UTF8,
                                static_cast<std::int64_t>(buffer.size()), &length);
    if (rc == ORVEX_OK) {
      label.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    if (rc != ORVEX_DATA_TRUNC) return false;
    buffer.resize(static_cast<std::size_t>(length) + 1);
  }
}

// The value of `column` in the current row as UTF-8 text into `value`
// ("NULL" for a null value), read piece by piece; false with the error on
// the result set.
bool readValue(ORVEX_ResultSet& rows, int column, std::string& value) {
  value.clear();
  char buffer[4096];
  for (;;) {
    std::int64_t indicator = 0;
    const ORVEX_Retcode rc =
        rows.getObject(column, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, true);
    if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) return false;
    if (indicator == -1) {
      value = "NULL";
      return true;
    }
    value.append(buffer, std::strlen(buffer));
    if (rc == ORVEX_OK) return true;
  }
}

// Prints the labels, the rows and their count of the statement's result.
bool printRows(ORVEX_ResultSet& rows) {
  ORVEX_ResultSetMetaData* metadata = rows.getResultSetMetaData();
  if (metadata == nullptr) return false;
  const int columns = metadata->getColumnCount();
  std::string line;
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    if (!readLabel(*metadata, column, text)) return false;
    line += (column > 1 ? "\t" : "") + text;
  }
  std::printf("%s\n", line.c_str());
  std::int64_t count = 0;
  ORVEX_Retcode rc = ORVEX_OK;
  while ((rc = rows.next()) == ORVEX_OK) {
    line.clear();
    for (int column = 1; column <= columns; ++column) {
      if (!readValue(rows, column, text)) return false;
      line += (column > 1 ? "\t" : "") + text;
    }
    std::printf("%s\n", line.c_str());
    ++count;
  }
  if (rc != ORVEX_NO_DATA_FOUND) return false;
  std::printf("rows: %lld\n", static_cast<long long>(count));
  return true;
}

// Runs `sql` on a statement of its own and prints what it did; the
// statement is released again.
int runStatement(ORVEX_Connection& connection, const std::string& sql) {
  zqtc::string text;
  if (!toUtf8(sql.data(), sql.size(), "SQL text", text)) {
    connection.close();
    return 1;
  }
  ORVEX_Statement* statement = connection.createStatement();
  if (statement == nullptr) return reportError(connection);
  const ORVEX_Retcode rc = statement->execute(text.c_str(), static_cast<std::int64_t>(text.size()),
                                              ORVEX_StringEncodingType::UTF8);
  int status = 0;
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO && rc != ORVEX_NO_DATA_FOUND) {
    status = reportError(*statement, connection);
  } else if (ORVEX_ResultSet* rows = statement->isQuery() ? statement->getResultSet() : nullptr) {
    if (!printRows(*rows)) status = reportError(*rows, connection);
  } else if (statement->isDML()) {
    std::printf("ok: %s (%lld rows)\n", sql.c_str(),
                static_cast<long long>(statement->getRowsAffected()));
  } else {
    std::printf("ok: %s\n", sql.c_str());
  }
  connection.releaseStatement(statement);
  return status;
}

// Connects, runs each -c text as the connection's own SQL, commits and
// disconnects, printing a line per step.
int run(ORVEX_Connection& connection, const Options& options) {
  ORVEX_ConnectProperties properties;
  for (const auto& [name, value] : options.properties)
    properties.setProperty(name.c_str(), value.c_str());

  ORVEX_Retcode rc = ORVEX_NOT_OK;
  if (!options.key.empty()) {
    properties.setProperty("KEY", options.key.c_str());
    rc = connection.connect(properties);
    if (rc != ORVEX_OK) return reportKeyError(connection);
  } else {
    zqtc::string user;
    if (!toUtf8(options.user.data(), options.user.size(), "user name", user)) return 1;
    zqtc::string typed;
    if (!readPassword(typed)) return 1;
    zqtc::string password;
    const bool readable = toUtf8(typed.data(), typed.size(), "password", password);
    if (!typed.empty()) Crypto::wipeMemory(typed.begin(), typed.size());
    if (!readable) return 1;
    rc = connection.connect(options.hosts.c_str(), "", user.c_str(), password.c_str(),
                            ORVEX_StringEncodingType::UTF8, properties);
    if (!password.empty()) Crypto::wipeMemory(password.begin(), password.size());
  }
  if (rc != ORVEX_OK) return reportError(connection);
  std::printf("connected: database %s, server %s\n", connection.getDatabaseName(),
              connection.getServerVersion());

  for (const std::string& sql : options.statements) {
    if (runStatement(connection, sql) != 0) return 1;
  }
  if (connection.commit() != ORVEX_OK) return reportError(connection);
  std::puts("committed");
  if (connection.disconnect() != ORVEX_OK) return reportError(connection);
  std::puts("disconnected");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseCommandLine(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  ORVEX_Environment environment(ORVEX::GetClientRuntime());
  ORVEX_Connection* connection = environment.createConnection();
  if (connection == nullptr) {
    std::fputs("error: no connection could be made\n", stderr);
    return 1;
  }
  const int status = run(*connection, options);
  // Releasing a connection still open closes it.
  environment.releaseConnection(connection);
  std::fflush(stdout);
  return status;
}
