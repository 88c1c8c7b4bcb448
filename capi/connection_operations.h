// Connecting a connection of the flat interface, with a connect text
// (connect_text.h) or with options set one by one, and the operations on
// its class connection. Each returns the flat result (1 or 0) with the
// details in the connection's error record; the caller has cleared the
// record and checked the handle.
//
// Five keys are the interface's own (user, password, server, encoding,
// truncation); every other key becomes a connect property. A new property
// set starts with three fixed properties, which any option may override:
// SPATIALTYPES=1, COMPLETEARRAYEXECUTION=1 and SCROLLABLERESULT=0.
#pragma once

#include <cstddef>
#include <cstdint>

struct CApiConnection;

namespace capi {

int connect(CApiConnection& connection, const char* text);
int connectWithOptions(CApiConnection& connection);
int setConnectOption(CApiConnection& connection, const char* key, const char* value);
// Releases the connection's cursors and the property set and, when the
// class connection is connected, disconnects it (one the server dropped
// with a lost write transaction is told, so that the transaction ends).
int disconnect(CApiConnection& connection);

int setAutoCommit(CApiConnection& connection, int on);
// 1 without a request when the class connection is not connected and has
// no lost write transaction (ORVEX_Connection::hasLostTransaction); else
// the class connection's commit or rollback. A failed commit records its
// error with the entries after it, each on a line of its own.
int commit(CApiConnection& connection);
int rollback(CApiConnection& connection);
void cancel(CApiConnection& connection);
void abort(CApiConnection& connection);
int setIsolationLevel(CApiConnection& connection, int level);
int setClientInfo(CApiConnection& connection, const char* key, const char* value);
// The value's length (the text cut into `buffer` and terminated), or -1
// when the key is not set or there is no class connection.
std::int64_t getClientInfo(CApiConnection& connection, const char* key, char* buffer,
                           std::size_t size);
int executeDirect(CApiConnection& connection, const char* sql);

// The statement encoding of an encoding option (1 gives ASCII, 2 UTF-8, 3
// UCS-2 little-endian); 0 for any other option.
std::int32_t statementEncodingOf(std::int32_t encodingOption) noexcept;
// The length in bytes of a text terminated by a zero unit of `encoding`.
std::int64_t terminatedLength(const char* text, std::int32_t encoding) noexcept;

}  // namespace capi
