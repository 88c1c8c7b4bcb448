// ORVEX::Session::ItemHome: the logical connection as the home of its
// items (statements, result sets, their rows and fetches, the LOBs kept
// alive): the allocator they live on, the connection's own error list and
// item, the trace, and what the connection keeps for them across items:
// the statements the application holds and their counters, the cursor
// counter, the blocks of the last statement and result set that ended,
// the parse informations, the kept column translators and the keys of
// client-side encryption. One of the roles of
// StatementConnection (statement_connection.h), whose rules hold here; the
// address of this role names the connection in an item's trace lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/connection/client_key_administration.h"
#include "interfaces/orvex/impl/connection/exported_statement_list.h"
#include "interfaces/orvex/impl/connection/kept_columns.h"
#include "interfaces/orvex/impl/connection/parse_info_cache.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace ORVEX {
class ConnectionItem;
class EncodedString;
class Error;
class TraceRuntime;
}  // namespace ORVEX

namespace ORVEX::Session {

class ItemHome {
 public:
  virtual ~ItemHome() = default;

  // ---- What an item of the connection is bound to ----

  // Statements, result sets and everything they own live on it; it
  // outlives them.
  virtual zqtc::allocator& getAllocator() noexcept = 0;
  // The connection's own error list and the item its runtime errors name
  // (statement creation reports there).
  virtual Error& error() noexcept = 0;
  virtual const ConnectionItem& errorItem() const noexcept = 0;
  // The runtime requests are traced through (may be null) and the
  // connection's category trace, whose address names the connection in an
  // item's trace lines.
  virtual TraceRuntime* traceRuntime() noexcept = 0;
  virtual ConnectionTrace connectionTrace() const noexcept = 0;

  // ---- What the connection keeps for its statements ----

  // The statements the application holds (not owned; one is unregistered
  // before it is destroyed): rollback, reconnect and the profile
  // collection reach them. Registering raises zqtc::bad_alloc.
  virtual void registerExportedStatement(ConnectionStatement& statement) = 0;
  virtual void unregisterExportedStatement(ConnectionStatement& statement) noexcept = 0;
  // The objects whose block the connection keeps when one ends, for the
  // next one (kept_block.h). Not the exported handles: an application may
  // still hold the address of one it released, which must not lead to the
  // next one.
  enum class ItemBlock { STATEMENT, RESULT_SET, FETCH_CHUNK };
  // A block of `size` bytes of the connection's allocator for an object of
  // `kind`: the one kept from the last such object, else a new one; null
  // without memory. It goes back through giveItemBlock.
  virtual void* takeItemBlock(ItemBlock kind, std::size_t size) noexcept {
    (void)kind;
    return zqtc::allocator::allocate_no_throw(getAllocator(), size);
  }
  // Takes back `block` (of takeItemBlock with `kind` and `size`; null
  // allowed) once its object has ended.
  virtual void giveItemBlock(ItemBlock kind, void* block, std::size_t size) noexcept {
    (void)kind, (void)size;
    zqtc::allocator::deallocate(getAllocator(), block);
  }
  // Adds the profile counters of a statement that ends into the
  // connection's, as its release does (addEndedStatementCounters: counters
  // 28 and 29 stay out, the statement's are left as they are).
  virtual void collectStatementCounters(const StatementCounters& statement) noexcept = 0;
  // The next value of the connection's cursor counter (first 1): the
  // number of a new statement's default cursor name.
  virtual std::uint32_t nextCursorNumber() noexcept = 0;
  // The default cursor name of number `number`: "SQLCURS_" and the number,
  // in ASCII. Raises zqtc::bad_alloc (never into a string with room for
  // 19 bytes of its own).
  static void defaultCursorName(std::uint32_t number, EncodedString& name);
  // "SQLCURS_" and the next value of the connection's cursor counter.
  void initStatementCursorName(EncodedString& cursorName) {
    defaultCursorName(nextCursorNumber(), cursorName);
  }
  // The parse informations of the connection's prepared statements.
  virtual ParseInfoCache& parseInfoCache() noexcept = 0;
  // The column translators kept from a finished result (kept_columns.h),
  // still the connection's; null while none are kept.
  virtual KeptColumns* keptColumns() noexcept { return nullptr; }
  // The kept translators, the caller's from here on (null: none).
  virtual KeptColumns* releaseKeptColumns() noexcept { return nullptr; }
  // Keeps `columns` (the connection's from here on) in place of what was
  // kept before, which is destroyed; a connection that keeps none, or one
  // being destroyed, destroys `columns` at once.
  virtual void keepColumns(KeptColumns& columns) noexcept { columns.destroy(); }

  // ---- Client-side encryption ----

  // The key ids the last key operation of client-side encryption affects,
  // filled by the reply options of the statement that asked for it.
  virtual zqtc::vector<ClientEncryptionKeyId>& affectedKeyIds() noexcept = 0;
  // Carries out the key operation `request` (client_key_administration.h)
  // for the statement `item`, whose errors go to `error`: 0, or the
  // operation's failure with its errors there.
  virtual ORVEX_Retcode administerClientEncryptionKeys(const KeyAdministrationRequest& request,
                                                       const ConnectionItem& item,
                                                       Error& error) noexcept = 0;
  // The column cipher of a parameter or a result column (`use`) encrypted
  // on the client with the column key of `keyId`
  // (16 bytes) under the extension flag `flag` (bit 0x02: random
  // encryption, else deterministic); null with the reason on `error`. A
  // connection without key administration gives null and records nothing.
  virtual ClientEncryption::ColumnCipherRef columnCipher(const std::uint8_t* keyId,
                                                         std::uint8_t flag,
                                                         ClientEncryption::CipherUse use,
                                                         const ConnectionItem& item,
                                                         Error& error) noexcept {
    (void)keyId, (void)flag, (void)use, (void)item, (void)error;
    return nullptr;
  }

 protected:
  ItemHome() = default;
  ItemHome(const ItemHome&) = default;
  ItemHome& operator=(const ItemHome&) = default;
};

}  // namespace ORVEX::Session
