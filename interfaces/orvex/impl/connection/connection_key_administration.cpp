// The key operations of client-side encryption that a reply asks for and
// the column ciphers of encrypted values, handed to the installed key
// administrator (key_administrator.h) with the connection's key store
// password and database name; the key store file name of the connect
// properties, given to the process's key cache.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/key_administrator.h"
#include "interfaces/orvex/impl/encryption/key_cache.h"
#include "crypto/shared/common/wipe_memory.h"

namespace ORVEX::Session {

namespace {

// A UTF-8 copy of a text field, wiped when it goes.
class TextCopy {
 public:
  TextCopy(const EncodedString& text, zqtc::allocator& allocator) : text_(allocator) {
    text.appendTo(text_, ORVEX_StringEncodingType::UTF8);
  }
  ~TextCopy() {
    // The string owns its characters; they are overwritten before it frees them.
    if (!text_.empty()) Crypto::wipeMemory(const_cast<char*>(text_.data()), text_.size());
  }
  TextCopy(const TextCopy&) = delete;
  TextCopy& operator=(const TextCopy&) = delete;
  const char* c_str() const noexcept { return text_.c_str(); }

 private:
  zqtc::string text_;
};

}  // namespace

ORVEX_Retcode Connection::administerClientEncryptionKeys(const KeyAdministrationRequest& request,
                                                         const ConnectionItem& item,
                                                         Error& error) noexcept {
  KeyAdministrator* administrator = installedKeyAdministrator();
  if (administrator == nullptr) {
    error.setRuntimeError(item, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                          keyAdministrationName(request.action), "connection",
                          static_cast<std::int32_t>(0));
    return ORVEX_NOT_OK;
  }
  try {
    const TextCopy password(fields_.keyStorePassword, *allocator_);
    const TextCopy database(fields_.databaseName, *allocator_);
    const KeyAdministrationCall call{roles(), password.c_str(), database.c_str(), item, error};
    return administrator->administer(call, request);
  } catch (const zqtc::exception&) {
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
}

ClientEncryption::ColumnCipherRef Connection::columnCipher(const std::uint8_t* keyId, std::uint8_t flag,
                                                           ClientEncryption::CipherUse use,
                                                           const ConnectionItem& item,
                                                           Error& error) noexcept {
  KeyAdministrator* administrator = installedKeyAdministrator();
  if (administrator == nullptr) {
    error.setRuntimeError(item, RuntimeError::FEATURE_NOT_IMPLEMENTED, "CLIENT-SIDE ENCRYPTED COLUMN",
                          "connection", static_cast<std::int32_t>(0));
    return nullptr;
  }
  try {
    const TextCopy password(fields_.keyStorePassword, *allocator_);
    const TextCopy database(fields_.databaseName, *allocator_);
    const KeyAdministrationCall call{roles(), password.c_str(), database.c_str(), item, error};
    return administrator->columnCipher(call, keyId, flag, use);
  } catch (const zqtc::exception&) {
    error.addMemoryAllocationFailed(1);
    return nullptr;
  }
}

void Connection::PropertyServices::setKeyStoreFileName(const char* fileName) {
  ClientEncryption::ClientEncryptionKeyCache::getInstance().setKeyStoreFileName(fileName);
}

}  // namespace ORVEX::Session
