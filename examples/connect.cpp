// calder-connect: connects to a database, runs the given SQL texts, commits
// and disconnects, printing one line per step and the rows of each query.
// It uses only the library's exported interface, and shows it to a
// newcomer:
//
//   calder-connect (-k KEY | -n HOST:PORT[,HOST:PORT...] -u USER)
//                  [-p NAME=VALUE]... [-c SQL]...
//
// Without -c, the SQL texts are read from standard input to its end when it
// is not a terminal (a pipe, a file), split as examples/sql_script.h says
// (a statement a line, or each ended by ';'), and run as the -c texts; the
// first that fails is named by its number and line. With neither, the
// program says that there is nothing to run, and only connects, commits and
// disconnects.
//
// The password comes from CALDER_PASSWORD or is asked for on the terminal
// with the echo off, never from the command line (nor from standard input
// that holds the SQL texts); with -k the user store
// profile KEY gives the servers, the user and the password. The user name
// and the password, like the SQL texts, are text of the locale's character
// set (UTF-8 unless the locale names another) and reach the library as
// UTF-8.
//
// A query prints its column labels on one line, then one line per row, the
// values separated by a tab and converted to UTF-8 text by the library
// (binary values as hexadecimal, NULL for a null value), then "rows: N"; a
// DML statement prints "ok: <SQL> (N rows)", any other "ok: <SQL>".
//
// Each -p is checked against the library's connect properties and each -n
// server for its port before anything is sent; --help prints the options
// on standard output.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crypto/shared/common/wipe_memory.h"
#include "examples/sql_script.h"
#include "interfaces/orvex/orvex.h"
#include "platform/locale_text.h"
#include "platform/terminal.h"
#include "tools/console_password/console_password.h"
#include "zqt/base/string.h"

namespace {

const char kUsage[] =
    "usage: calder-connect (-k KEY | -n HOST:PORT[,HOST:PORT...] -u USER) [-p NAME=VALUE]... "
    "[-c SQL]...\n"
    "The password comes from CALDER_PASSWORD or is asked for; with -k from the user store.\n";
const char kHelp[] =
    "  -k KEY             the servers, user and password of the user store profile KEY\n"
    "  -n HOST:PORT,...   the servers to connect to (each with its port)\n"
    "  -u USER            the user name\n"
    "  -p NAME=VALUE      a connect property; the names and the values each takes are the\n"
    "                     rows of interfaces/orvex/impl/properties/connect_property_table.h\n"
    "  -c SQL             an SQL text to run; each runs on a statement of its own;\n"
    "                     without -c, the SQL texts come from standard input when it is not\n"
    "                     a terminal: a statement a line, or each ended by ;\n"
    "  -h, --help         this text\n";

struct Options {
  std::string key;
  std::string hosts;
  std::string user;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> statements;  // the -c texts
};

// The SQL texts to run: the -c texts, else those of standard input (each
// with the line it starts on there).
struct SqlTexts {
  std::vector<ScriptStatement> texts;
  bool fromInput = false;
  const char* nothingToRun = nullptr;  // why there are none, said once connected
};

// Reads the command line into `options`; false, with what is wrong in
// `problem`, when it is not one of the forms above.
bool parseCommandLine(int argc, char** argv, Options& options, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "-h" || flag == "--help") {
      problem = flag + " takes no other arguments";
      return false;
    }
    if (flag.size() != 2 || flag[0] != '-' || std::strchr("kcnpu", flag[1]) == nullptr) {
      problem = flag[0] == '-' ? "unknown option " + flag
                               : "'" + flag + "' is no option (an SQL text goes after -c)";
      return false;
    }
    if (i + 1 == argc) {
      problem = flag + " needs a value after it";
      return false;
    }
    const std::string value = argv[++i];
    if (value.empty() && flag[1] != 'c') {
      problem = flag + " needs a value that is not empty";
      return false;
    }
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
        if (equals == 0 || equals == std::string::npos) {
          problem = "-p " + value + ": write the property as NAME=VALUE";
          return false;
        }
        options.properties.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        break;
      }
    }
  }
  if (!options.key.empty()) {
    if (options.hosts.empty() && options.user.empty()) return true;
    problem = "-k takes the servers and the user from the profile: give it without " +
              std::string(options.hosts.empty()  ? "-u"
                          : options.user.empty() ? "-n"
                                                 : "-n and -u");
    return false;
  }
  if (options.hosts.empty() && options.user.empty()) {
    problem = "no server given: give -k KEY, or -n HOST:PORT with -u USER";
  } else if (options.hosts.empty()) {
    problem = "-u needs -n HOST:PORT, the server to connect to";
  } else if (options.user.empty()) {
    problem = "-n needs -u USER, the user name";
  }
  return problem.empty();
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

// Prints the current error of `error` as "error <code> [<state>]: <text>";
// an error without SQL state shows none: "error <code>: <text>".
void printErrorLine(ORVEX_ErrorHndl& error) {
  const char* state = error.getSQLState();
  if (state != nullptr && *state != 0) {
    std::fprintf(stderr, "error %d [%s]: %s\n", error.getErrorCode(), state, error.getErrorText());
  } else {
    std::fprintf(stderr, "error %d: %s\n", error.getErrorCode(), error.getErrorText());
  }
}

// Prints the first error of `item`, then closes the connection (its open
// work rolled back).
int reportError(ORVEX_ConnectionItem& item, ORVEX_Connection& connection) {
  printErrorLine(item.error());
  connection.close();
  return 1;
}

int reportError(ORVEX_Connection& connection) { return reportError(connection, connection); }

// The error line, then a line for each further entry: why a user store key
// gave no profile (a folder or a file that others may read, a damaged
// file), or that the outcome of a COMMIT whose reply never came is unknown.
// A key the store was read for and holds no profile of (no further entry)
// gets a line that says so, with the store's directory.
int reportErrorAndItsEntries(ORVEX_Connection& connection, const std::string& key = {}) {
  ORVEX_ErrorHndl& error = connection.error();
  printErrorLine(error);
  static const char kSearchPath[] = "Invalid value for KEY, directory search path: ";
  const std::string first = error.getErrorText();
  bool further = false;
  while (error.nextError() == ORVEX_OK) {
    std::fprintf(stderr, "%s\n", error.getErrorText());
    further = true;
  }
  if (!key.empty() && !further && first.starts_with(kSearchPath)) {
    std::fprintf(stderr,
                 "No profile %s is stored in the user store in %s (wyduserstore list shows "
                 "the profiles stored there).\n",
                 key.c_str(), first.c_str() + sizeof kSearchPath - 1);
  }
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

// Whether values of `type` are bytes rather than text.
bool isBinary(ORVEX_SQLType type) {
  return type == ORVEX_SQLTYPE_BINARY || type == ORVEX_SQLTYPE_VARBINARY ||
         type == ORVEX_SQLTYPE_BLOB || type == ORVEX_SQLTYPE_LOCATOR ||
         type == ORVEX_SQLTYPE_BSTRING;
}

// How a value could not be read.
enum class ReadFailure { None, Library, LengthUnknown };

// The value of `column` in the current row into `value`: text as UTF-8,
// bytes (`binary`) as upper-case hexadecimal, "NULL" for a null value. The
// value is read from its start into a buffer of the length its indicator
// gives when the first buffer was too short; a reply that is cut again
// without a larger length is not read a third time.
ReadFailure readValue(ORVEX_ResultSet& rows, int column, bool binary, std::string& value) {
  value.clear();
  const ORVEX_HostType host = binary ? ORVEX_HOSTTYPE_BINARY : ORVEX_HOSTTYPE_UTF8;
  const std::int64_t terminator = binary ? 0 : 1;
  std::vector<char> buffer(4096);
  std::int64_t cutAt = -1;  // the length of the last cut reply
  for (;;) {
    std::int64_t indicator = 0;
    const ORVEX_Retcode rc = rows.getObject(column, host, buffer.data(), &indicator,
                                            static_cast<std::int64_t>(buffer.size()), 1, !binary);
    if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) return ReadFailure::Library;
    if (indicator == -1) {
      value = "NULL";
      return ReadFailure::None;
    }
    if (rc == ORVEX_DATA_TRUNC) {
      if (indicator <= cutAt ||
          indicator + terminator <= static_cast<std::int64_t>(buffer.size())) {
        return ReadFailure::LengthUnknown;
      }
      cutAt = indicator;
      buffer.resize(static_cast<std::size_t>(indicator + terminator));
      continue;
    }
    const std::size_t room = buffer.size() - static_cast<std::size_t>(terminator);
    const std::size_t length = indicator >= 0 && static_cast<std::size_t>(indicator) < room
                                   ? static_cast<std::size_t>(indicator)
                                   : room;
    if (!binary) {
      value.assign(buffer.data(), length);
      return ReadFailure::None;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(buffer[i]);
      value += kDigits[byte >> 4];
      value += kDigits[byte & 0x0F];
    }
    return ReadFailure::None;
  }
}

// Prints the labels, the rows and their count of the statement's result;
// a value whose length cannot be learnt is reported here (`reported`).
bool printRows(ORVEX_ResultSet& rows, bool& reported) {
  ORVEX_ResultSetMetaData* metadata = rows.getResultSetMetaData();
  if (metadata == nullptr) return false;
  const int columns = metadata->getColumnCount();
  std::string line;
  std::string text;
  std::vector<bool> binary;
  for (int column = 1; column <= columns; ++column) {
    if (!readLabel(*metadata, column, text)) return false;
    line += (column > 1 ? "\t" : "") + text;
    binary.push_back(isBinary(metadata->getColumnType(column)));
  }
  std::printf("%s\n", line.c_str());
  std::int64_t count = 0;
  ORVEX_Retcode rc = ORVEX_OK;
  while ((rc = rows.next()) == ORVEX_OK) {
    line.clear();
    for (int column = 1; column <= columns; ++column) {
      const ReadFailure failure =
          readValue(rows, column, binary[static_cast<std::size_t>(column - 1)], text);
      if (failure == ReadFailure::LengthUnknown) {
        std::fprintf(stderr, "error: the value of column %d could not be read whole\n", column);
        reported = true;
        return false;
      }
      if (failure != ReadFailure::None) return false;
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
    bool reported = false;
    if (!printRows(*rows, reported)) {
      if (reported) {
        connection.close();
        status = 1;
      } else {
        status = reportError(*rows, connection);
      }
    }
  } else if (statement->isDML()) {
    std::printf("ok: %s (%lld rows)\n", sql.c_str(),
                static_cast<long long>(statement->getRowsAffected()));
  } else {
    std::printf("ok: %s\n", sql.c_str());
  }
  connection.releaseStatement(statement);
  return status;
}

// Names a statement of standard input that failed, by its number, its line
// and its first line of text.
void printWhichFailed(const ScriptStatement& statement, std::size_t number) {
  const std::size_t lineEnd = statement.text.find('\n');
  std::fprintf(stderr, "in statement %zu (line %zu of standard input): %.*s%s\n", number,
               statement.line,
               static_cast<int>(lineEnd == std::string::npos ? statement.text.size() : lineEnd),
               statement.text.data(), lineEnd == std::string::npos ? "" : " ...");
}

// Connects, runs each SQL text as the connection's own SQL, commits and
// disconnects, printing a line per step.
int run(ORVEX_Connection& connection, const Options& options, const SqlTexts& sql) {
  ORVEX_ConnectProperties properties;
  for (const auto& [name, value] : options.properties)
    properties.setProperty(name.c_str(), value.c_str());

  ORVEX_Retcode rc = ORVEX_NOT_OK;
  if (!options.key.empty()) {
    properties.setProperty("KEY", options.key.c_str());
    rc = connection.connect(properties);
    if (rc != ORVEX_OK) return reportErrorAndItsEntries(connection, options.key);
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
  if (sql.nothingToRun != nullptr) std::fprintf(stderr, "%s\n", sql.nothingToRun);

  for (std::size_t i = 0; i < sql.texts.size(); ++i) {
    if (runStatement(connection, sql.texts[i].text) != 0) {
      if (sql.fromInput) printWhichFailed(sql.texts[i], i + 1);
      return 1;
    }
  }
  if (connection.commit() != ORVEX_OK) return reportErrorAndItsEntries(connection);
  std::puts("committed");
  if (connection.disconnect() != ORVEX_OK) return reportError(connection);
  std::puts("disconnected");
  return 0;
}

}  // namespace

// Whether every -n server names its port ("HOST:PORT", "[IPv6]:PORT");
// the first that does not is `missing`.
bool everyServerHasAPort(const std::string& hosts, std::string& missing) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = hosts.find(',', start);
    const std::string server = hosts.substr(start, end == std::string::npos ? end : end - start);
    const std::size_t colon = server.rfind(':');
    const std::size_t bracket = server.rfind(']');
    const bool hasPort = colon != std::string::npos && colon + 1 < server.size() &&
                         (bracket == std::string::npos || bracket < colon) &&
                         server.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    if (!hasPort) {
      missing = server;
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Whether every -p names a connect property of the library with a value of
// its kind; an error line for the first that does not.
bool propertiesAreKnown(const Options& options) {
  for (const auto& [name, value] : options.properties) {
    const char* expected = nullptr;
    switch (ORVEX_ConnectProperties::check(name.c_str(), value.c_str(), &expected)) {
      case ORVEX_ConnectProperties::Check::Accepted:
        continue;
      case ORVEX_ConnectProperties::Check::UnknownName:
        std::fprintf(stderr, "error: -p %s: no connect property of that name\n", name.c_str());
        break;
      case ORVEX_ConnectProperties::Check::UnreadableValue:
        std::fprintf(stderr, "error: -p %s=%s: %s takes %s\n", name.c_str(), value.c_str(),
                     name.c_str(), expected != nullptr ? expected : "another value");
        break;
    }
    std::fputs(
        "The connect properties are the rows of "
        "interfaces/orvex/impl/properties/connect_property_table.h.\n",
        stderr);
    return false;
  }
  return true;
}

// The SQL texts to run into `sql`: the -c texts; without them, when
// standard input is not a terminal, the statements it holds to its end
// (then the password cannot be typed there); when there are none, why.
// 0, or the exit code of the failure it reported.
int gatherSqlTexts(const Options& options, SqlTexts& sql) {
  for (const std::string& text : options.statements) sql.texts.push_back({text, 0});
  if (!sql.texts.empty()) return 0;
  if (platform::is_terminal(platform::standard_handle::input)) {
    sql.nothingToRun =
        "nothing to run: no -c SQL, and standard input is a terminal; give -c SQL, or pipe "
        "SQL texts to standard input";
    return 0;
  }
  if (options.key.empty() && std::getenv("CALDER_PASSWORD") == nullptr) {
    std::fputs(
        "error: standard input holds the SQL texts, so the password cannot be read from it\n"
        "Set CALDER_PASSWORD, or connect with -k KEY.\n",
        stderr);
    return 2;
  }
  std::string script;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) script.append(buffer, got);
  if (std::ferror(stdin)) {
    std::fprintf(stderr, "error: standard input could not be read: %s\n", std::strerror(errno));
    return 1;
  }
  sql.texts = splitScript(script);
  sql.fromInput = true;
  if (sql.texts.empty()) sql.nothingToRun = "nothing to run: standard input held no SQL text";
  return 0;
}

int main(int argc, char** argv) {
  // Asked for: the usage and the options on standard output.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  Options options;
  std::string problem;
  if (!parseCommandLine(argc, argv, options, problem)) {
    std::fprintf(stderr, "error: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string missing;
  if (!options.hosts.empty() && !everyServerHasAPort(options.hosts, missing)) {
    std::fprintf(stderr,
                 "error: -n %s: the server '%s' has no port; write HOST:PORT, "
                 "for example 127.0.0.1:30015\n",
                 options.hosts.c_str(), missing.c_str());
    return 2;
  }
  if (!propertiesAreKnown(options)) return 2;
  SqlTexts sql;
  if (const int status = gatherSqlTexts(options, sql); status != 0) return status;
  ORVEX_Environment environment(ORVEX::GetClientRuntime());
  ORVEX_Connection* connection = environment.createConnection();
  if (connection == nullptr) {
    std::fputs("error: no connection could be made\n", stderr);
    return 1;
  }
  const int status = run(*connection, options, sql);
  // Releasing a connection still open closes it.
  environment.releaseConnection(connection);
  std::fflush(stdout);
  return status;
}
