#include "capi/connection_operations.h"

#include <cstring>
#include <string_view>

#include "capi/connect_text.h"
#include "capi/connection.h"
#include "capi/error_record.h"
#include "capi/owned_memory.h"
#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/orvex_client_info.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_statement.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace capi {

namespace {

using Encoding = ORVEX_StringEncodingType::Encoding;

// A new property set with the fixed properties; null without memory.
ORVEX_ConnectProperties* newPropertySet(CApiConnection& connection) noexcept {
  ORVEX_ConnectProperties* properties = makeOn<ORVEX_ConnectProperties>(*connection.allocator);
  if (properties != nullptr && properties->isEmpty()) destroyOn(*connection.allocator, properties);
  if (properties == nullptr) return nullptr;
  properties->setProperty("SPATIALTYPES", "1");
  properties->setProperty("COMPLETEARRAYEXECUTION", "1");
  properties->setProperty("SCROLLABLERESULT", "0");
  return properties;
}

bool ensurePropertySet(CApiConnection& connection) noexcept {
  if (connection.connectProperties == nullptr) {
    connection.connectProperties = newPropertySet(connection);
  }
  if (connection.connectProperties != nullptr) return true;
  setInternalError(connection, InternalError::Memory);
  return false;
}

bool parseEncodingOption(CApiConnection& connection, std::string_view word) noexcept {
  const std::int32_t option = encodingOptionOfWord(word);
  if (option == 0) {
    setInterfaceError(connection, "The encoding \"%.*s\" is not ASCII, UTF8 or UCS2.",
                      static_cast<int>(word.size() > 100 ? 100 : word.size()), word.data());
    return false;
  }
  connection.encodingOption = option;
  return true;
}

void applyTruncationOption(CApiConnection& connection, std::string_view word) noexcept {
  if (isTrueWord(word)) connection.truncationIsError = 1;
}

// Replaces `field` with a copy of `value`; false (out of memory recorded)
// when the copy cannot be had.
bool replaceText(CApiConnection& connection, char*& field, std::string_view value,
                 bool secret) noexcept {
  char* copy = copyTextOn(*connection.allocator, value.data(), value.size());
  if (copy == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  releaseTextOn(*connection.allocator, field, secret);
  field = copy;
  return true;
}

// The logon texts a connect text gives; the password is wiped when they
// are released.
struct LogonTexts {
  char* server = nullptr;
  char* user = nullptr;
  char* password = nullptr;
};

void releaseLogonTexts(zqtc::allocator& allocator, LogonTexts& texts) noexcept {
  releaseTextOn(allocator, texts.server);
  releaseTextOn(allocator, texts.user);
  releaseTextOn(allocator, texts.password, true);
}

// Reads every pair of `text` into `texts` and the property set. False when
// a pair was refused (a later pair is still read) or memory ran out.
bool parseConnectOptions(CApiConnection& connection, std::string_view text, LogonTexts& texts) {
  zqtc::allocator& allocator = *connection.allocator;
  // The working buffer: the upper-cased key and the value of one property,
  // each terminated. A value may be a secret: it is wiped afterwards.
  const std::size_t workSize = text.size() + 2;
  char* work = zeroedArrayOn<char>(allocator, workSize);
  if (work == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  bool parsed = true;
  std::size_t position = 0;
  std::string_view key;
  std::string_view value;
  while (nextConnectOption(text, position, key, value)) {
    bool copied = true;
    switch (classifyOptionKey(key)) {
      case OptionKey::User:
        copied = replaceText(connection, texts.user, value, false);
        break;
      case OptionKey::Password:
        copied = replaceText(connection, texts.password, value, true);
        break;
      case OptionKey::Server:
        copied = replaceText(connection, texts.server, value, false);
        break;
      case OptionKey::Encoding:
        if (!parseEncodingOption(connection, value)) parsed = false;
        break;
      case OptionKey::Truncation:
        applyTruncationOption(connection, value);
        break;
      case OptionKey::Property: {
        for (std::size_t i = 0; i < key.size(); ++i) {
          const char c = key[i];
          work[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
        }
        work[key.size()] = '\0';
        char* valueCopy = work + key.size() + 1;
        std::memcpy(valueCopy, value.data(), value.size());
        valueCopy[value.size()] = '\0';
        connection.connectProperties->setProperty(work, valueCopy);
        Crypto::wipeMemory(work, key.size() + value.size() + 2);
        break;
      }
    }
    if (!copied) {
      parsed = false;
      break;
    }
  }
  releaseOn(allocator, work);
  return parsed;
}

// The connect through the class interface: the statement encoding, the user
// store key of a server "@NAME", the logon, the auto-commit.
int connectClass(CApiConnection& connection, const char* server, const char* user,
                 const char* password) {
  if (connection.classConnection == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return 0;
  }
  const std::int32_t encoding = statementEncodingOf(connection.encodingOption);
  if (encoding == 0) {
    setInterfaceError(connection, "The encoding option %d is not 1, 2 or 3.",
                      static_cast<int>(connection.encodingOption));
    return 0;
  }
  connection.statementEncoding = encoding;
  ORVEX_ConnectProperties& properties = *connection.connectProperties;
  if (server != nullptr && server[0] == '@' && properties.getProperty("KEY", nullptr) == nullptr) {
    properties.setProperty("KEY", server + 1);
  }
  // The logon texts are the application's byte strings, not ASCII: a user
  // name or password beyond ASCII logs on as written.
  const ORVEX_Retcode rc = connection.classConnection->connect(
      server != nullptr ? server : "", nullptr, user != nullptr ? user : "",
      password != nullptr ? password : "", static_cast<Encoding>(byteTextEncoding(connection)),
      properties);
  if (mapResult(connection, nullptr, rc, connection.classConnection->error(), false) == 0) {
    return 0;
  }
  connection.classConnection->setAutoCommit(connection.autoCommit);
  return 1;
}

bool isConnected(CApiConnection& connection) {
  return connection.classConnection != nullptr && connection.classConnection->isConnected();
}

// A connection the server dropped in a write transaction still has that
// transaction to end: its commit fails, its rollback and disconnect end it.
bool hasLostTransaction(CApiConnection& connection) {
  return connection.classConnection != nullptr && connection.classConnection->hasLostTransaction();
}

}  // namespace

std::int32_t statementEncodingOf(std::int32_t encodingOption) noexcept {
  switch (encodingOption) {
    case kEncodingAscii:
      return ORVEX_StringEncodingType::Ascii;
    case kEncodingUtf8:
      return ORVEX_StringEncodingType::UTF8;
    case kEncodingUcs2:
      return ORVEX_StringEncodingType::UCS2_LE;
    default:
      return 0;
  }
}

std::int64_t terminatedLength(const char* text, std::int32_t encoding) noexcept {
  if (ORVEX::characterUnitSize(encoding) != 2) return static_cast<std::int64_t>(std::strlen(text));
  std::int64_t length = 0;
  while (text[length] != '\0' || text[length + 1] != '\0') length += 2;
  return length;
}

int connect(CApiConnection& connection, const char* text) {
  destroyOn(*connection.allocator, connection.connectProperties);
  if (!ensurePropertySet(connection)) return 0;
  LogonTexts texts;
  int result = 0;
  if (parseConnectOptions(connection, text != nullptr ? std::string_view(text) : std::string_view(),
                          texts)) {
    result = connectClass(connection, texts.server, texts.user, texts.password);
  }
  releaseLogonTexts(*connection.allocator, texts);
  if (result == 0) destroyOn(*connection.allocator, connection.connectProperties);
  return result;
}

int connectWithOptions(CApiConnection& connection) {
  if (!ensurePropertySet(connection)) return 0;
  return connectClass(connection, connection.server, connection.user, connection.password);
}

int setConnectOption(CApiConnection& connection, const char* key, const char* value) {
  if (key == nullptr && value == nullptr) {
    destroyOn(*connection.allocator, connection.connectProperties);
    return 1;
  }
  if (!ensurePropertySet(connection)) return 0;
  if (key == nullptr || value == nullptr) return 1;
  switch (classifyOptionKey(key)) {
    case OptionKey::User:
      return replaceText(connection, connection.user, value, false) ? 1 : 0;
    case OptionKey::Password:
      return replaceText(connection, connection.password, value, true) ? 1 : 0;
    case OptionKey::Server:
      return replaceText(connection, connection.server, value, false) ? 1 : 0;
    case OptionKey::Encoding:
      return parseEncodingOption(connection, value) ? 1 : 0;
    case OptionKey::Truncation:
      applyTruncationOption(connection, value);
      return 1;
    case OptionKey::Property:
      connection.connectProperties->setProperty(key, value);
      return 1;
  }
  return 1;
}

int disconnect(CApiConnection& connection) {
  releaseCursors(connection);
  destroyOn(*connection.allocator, connection.connectProperties);
  if (!isConnected(connection)) {
    if (hasLostTransaction(connection)) connection.classConnection->disconnect();
    return 1;
  }
  const ORVEX_Retcode rc = connection.classConnection->disconnect();
  return mapResult(connection, nullptr, rc, connection.classConnection->error(), false);
}

int setAutoCommit(CApiConnection& connection, int on) {
  connection.autoCommit = on != 0;
  if (isConnected(connection)) connection.classConnection->setAutoCommit(connection.autoCommit);
  return 1;
}

int commit(CApiConnection& connection) {
  if (!isConnected(connection) && !hasLostTransaction(connection)) return 1;
  const ORVEX_Retcode rc = connection.classConnection->commit();
  ORVEX_ErrorHndl& error = connection.classConnection->error();
  if (rc == ORVEX_NOT_OK) {
    // A COMMIT whose reply never came says so in the entry after its error.
    setErrorWithFurtherEntries(connection, rc, error);
    return 0;
  }
  return mapResult(connection, nullptr, rc, error, false);
}

int rollback(CApiConnection& connection) {
  if (!isConnected(connection) && !hasLostTransaction(connection)) return 1;
  const ORVEX_Retcode rc = connection.classConnection->rollback();
  return mapResult(connection, nullptr, rc, connection.classConnection->error(), false);
}

void cancel(CApiConnection& connection) {
  // No isConnected first: it waits for the connection's running request,
  // the very one to be cancelled. A connection without one answers no data.
  if (connection.classConnection == nullptr) return;
  const ORVEX_Retcode rc = connection.classConnection->cancel();
  // Nothing running is nothing to report: the record may hold the error of
  // the operation that ended just before.
  if (rc == ORVEX_NO_DATA_FOUND) return;
  mapResult(connection, nullptr, rc, connection.classConnection->error(), false);
}

void abort(CApiConnection& connection) {
  if (connection.classConnection != nullptr) connection.classConnection->abort();
}

int setIsolationLevel(CApiConnection& connection, int level) {
  if (connection.classConnection == nullptr) return 0;
  const ORVEX_Retcode rc = connection.classConnection->setTransactionIsolation(level);
  return mapResult(connection, nullptr, rc, connection.classConnection->error(), false);
}

int setClientInfo(CApiConnection& connection, const char* key, const char* value) {
  if (connection.classConnection == nullptr) return 0;
  if (key == nullptr || value == nullptr) {
    setInterfaceError(connection, "The client information needs a key and a value.");
    return 0;
  }
  ORVEX_ClientInfo* info = connection.classConnection->getClientInfo();
  if (info == nullptr) {
    setErrorFromHandle(connection, ORVEX_NOT_OK, connection.classConnection->error());
    return 0;
  }
  info->setProperty(key, value, static_cast<Encoding>(byteTextEncoding(connection)));
  return 1;
}

std::int64_t getClientInfo(CApiConnection& connection, const char* key, char* buffer,
                           std::size_t size) {
  if (connection.classConnection == nullptr || key == nullptr) return -1;
  ORVEX_ClientInfo* info = connection.classConnection->getClientInfo();
  if (info == nullptr) return -1;
  char none[1];
  const bool given = buffer != nullptr && size > 0;
  std::int64_t length = 0;
  const ORVEX_Retcode rc = info->getProperty(
      key, given ? buffer : none, &length,
      given ? static_cast<std::int64_t>(size > INT64_MAX ? INT64_MAX : size) : 1,
      static_cast<Encoding>(byteTextEncoding(connection)), true);
  if (rc == ORVEX_NO_DATA_FOUND) return -1;
  if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) {
    mapResult(connection, nullptr, rc, connection.classConnection->error(), false);
    return -1;
  }
  if (length < 0) {  // an empty value
    if (given) buffer[0] = '\0';
    return 0;
  }
  return length;
}

int executeDirect(CApiConnection& connection, const char* sql) {
  if (connection.classConnection == nullptr) {
    setInternalError(connection, InternalError::Statement);
    return 0;
  }
  if (sql == nullptr) {
    setInterfaceError(connection, "The SQL text is null.");
    return 0;
  }
  ORVEX_Statement* statement = connection.classConnection->createStatement();
  if (statement == nullptr) {
    if (connection.classConnection->error().getErrorCode() != 0) {
      setErrorFromHandle(connection, ORVEX_NOT_OK, connection.classConnection->error());
    } else {
      setInternalError(connection, InternalError::Statement);
    }
    return 0;
  }
  const ORVEX_Retcode rc =
      statement->execute(sql, terminatedLength(sql, connection.statementEncoding),
                         static_cast<Encoding>(connection.statementEncoding));
  const int result = mapResult(connection, nullptr, rc, statement->error(), false);
  connection.classConnection->releaseStatement(statement);
  return result;
}

}  // namespace capi
