// ORVEX::ClientEncryption::EncryptionItem: what client-side encryption uses
// of the connection item it works for: the error object that receives its
// runtime errors (SQL code -10429), the item those errors are traced
// through, the connection's allocator (plaintexts, key texts and decoded
// key bytes come from it) and the connection's DATABASENAME. The connection
// implements it; tests use a double. One thread at a time.
#pragma once

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "zqt/base/allocator.h"

namespace ORVEX::ClientEncryption {

class EncryptionItem {
 public:
  virtual ~EncryptionItem() = default;
  virtual Error& error() const noexcept = 0;
  virtual const ConnectionItem& connectionItem() const noexcept = 0;
  virtual zqtc::allocator& allocator() const noexcept = 0;
  // The DATABASENAME connect property's text; empty when unset.
  virtual const char* databaseName() const noexcept = 0;

  // Records row `index` of the runtime error table.
  template <class... Args>
  void setRuntimeError(CheckedRuntimeErrorIndex<Args...> index, Args... args) const noexcept {
    error().setRuntimeError(connectionItem(), index, args...);
  }
};

}  // namespace ORVEX::ClientEncryption
