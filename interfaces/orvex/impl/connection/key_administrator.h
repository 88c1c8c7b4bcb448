// ORVEX::Session::KeyAdministrator: who carries out the key operations of
// client-side encryption that a reply's SQL REPLY OPTIONS ask for. The
// operations run SQL of their own on statements of the connection, so they
// live in a library above the statements; that library installs its
// administrator when a program that links it starts (it names its
// installation as undefined on the link line, as the statement factory
// does). Connection::administerClientEncryptionKeys goes through the
// installed one; without one it reports runtime error 4.
//
// Rules this file keeps:
// * An administrator is installed once, before the first connection is
//   made, and lives until the program ends; tests may install a double for
//   their time and put the previous one back.
// * A call runs on the thread of the application's call, under the
//   connection's API mutex, and raises nothing.
// * The key store password of a call is the connection's own copy, valid
//   for the call only; nobody keeps or traces it.
#pragma once

#include "interfaces/orvex/impl/connection/client_key_administration.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class ConnectionItem;
class Error;
}  // namespace ORVEX

namespace ORVEX::Session {

// What one key operation is carried out for.
struct KeyAdministrationCall {
  // The roles of the connection its statements hold (statement_roles.h).
  StatementRoles connection;
  // CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD as UTF-8, "" when not set.
  const char* keyStorePassword;
  // DATABASENAME as UTF-8, "" when not set.
  const char* databaseName;
  // The statement whose reply asked for the operation; its errors go to
  // `error`.
  const ConnectionItem& item;
  Error& error;
};

class KeyAdministrator {
 public:
  virtual ~KeyAdministrator() = default;
  // 0, or the operation's failure with its errors on call.error.
  virtual ORVEX_Retcode administer(const KeyAdministrationCall& call,
                                   const KeyAdministrationRequest& request) noexcept = 0;
  // The column cipher of a value encrypted with the column key of `keyId`
  // (16 bytes): random encryption with bit 0x02 of `flag`, else
  // deterministic; for `use`. Null with the reason on call.error.
  virtual ClientEncryption::ColumnCipherRef columnCipher(const KeyAdministrationCall& call,
                                                         const std::uint8_t* keyId, std::uint8_t flag,
                                                         ClientEncryption::CipherUse use) noexcept = 0;

 protected:
  KeyAdministrator() = default;
  KeyAdministrator(const KeyAdministrator&) = default;
  KeyAdministrator& operator=(const KeyAdministrator&) = default;
};

// Makes `administrator` (not owned; null: none) the installed one and
// returns the one installed before.
KeyAdministrator* installKeyAdministrator(KeyAdministrator* administrator) noexcept;
// The installed administrator; null while none is.
KeyAdministrator* installedKeyAdministrator() noexcept;

}  // namespace ORVEX::Session
