// The Vaultcore provider object, its hashes, key derivation and random
// bytes, its certificate store and the library error trace.
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"

#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/vaultcore/impl/library_names.h"
#include "crypto/shared/provider/vaultcore/impl/library_result.h"
#include "crypto/shared/provider/vaultcore/impl/vaultcore_contexts.h"
#include "crypto/shared/x509/certificate.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using impl::checkCreated;
using impl::checkResult;
using impl::raiseLibraryFailure;
using impl::raiseRuntime;
using vaultcoreimpl::HashRecord;
using vaultcoreimpl::recordOf;

[[noreturn]] void raiseWithType(const char* message, HashType type) {
  zqtc::runtime_error e(__FILE__, __LINE__, message);
  e << zqtc::msgarg_int("type", static_cast<std::int32_t>(type));
  zqtc::raise_exception(e);
}

// Holds the parameter and context of one key derivation and releases both
// (the parameter first) however the derivation ends; a failed release is
// traced, not raised.
class KDFContext {
 public:
  explicit KDFContext(const vaultcore::VcxCryptoInterface& crypto) noexcept : crypto_(crypto) {}
  ~KDFContext() {
    if (const std::int32_t r = crypto_.releaseAlgParam(param); r < 0) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "Error during the releasing of the KDFAlgParam.(error=" << r << ")";
    }
    if (const std::int32_t r = crypto_.releaseKDFCtx(context); r < 0) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "Error during releasing of the KDFContext(error=" << r << ")";
    }
  }
  KDFContext(const KDFContext&) = delete;
  KDFContext& operator=(const KDFContext&) = delete;

  // Creates the context from the parameter, derives from `secret`, and
  // reads `length` bytes into `output` (resized, its used size set).
  void derive(vaultcore::VcxFactory* factory, const void* secret, std::uint64_t secretLength,
              std::uint64_t length, Buffer& output) {
    checkCreated(crypto_.createKDFCtx(factory, param, &context), context,
                 "VCXCryptFactory_createKDFCtx failed (error=$error$)");
    checkResult(crypto_.kdfDeriveKey(context, secret, secretLength),
                "VCXKDFCtx_deriveKey failed (error=$error$)");
    output.resize(static_cast<std::size_t>(length), false, false);
    std::uint64_t space = length;
    checkResult(crypto_.kdfGetDerivedBytes(context, output.data(), &space),
                "VCXKDFCtx_getDerivedBytes failed (error=$error$)");
    output.setSizeUsed(static_cast<std::size_t>(length));
  }

  vaultcore::VcxAlgParam* param = nullptr;
  vaultcore::VcxKdfCtx* context = nullptr;

 private:
  const vaultcore::VcxCryptoInterface& crypto_;
};

}  // namespace

namespace vaultcoreimpl {

void freeRecord(zqtc::allocator& a, void* record, std::size_t size) noexcept {
  if (record == nullptr) return;
  wipeMemory(record, size);
  zqtc::allocator::deallocate(a, record);
}

}  // namespace vaultcoreimpl

Provider* makeVaultcoreProvider(zqtc::allocator& a) {
  return zqtc::new_object<VaultcoreProvider>(a, a);
}

// ---- The provider itself ----

VaultcoreProvider::VaultcoreProvider(zqtc::allocator& a)
    : Provider(a), library_(&VaultcoreLib::getInstance()) {
  if (!library_->isLoaded()) library_ = &VaultcoreLib::getInstance();
  createFactory();
}

VaultcoreProvider::VaultcoreProvider(zqtc::allocator& a, VaultcoreLib& library)
    : Provider(a), library_(&library) {
  if (!library_->isLoaded()) library_->load();
  createFactory();
}

VaultcoreProvider::~VaultcoreProvider() {
  store_.reset();
  if (factory_ != nullptr && crypto_ != nullptr) crypto_->releaseFactory(factory_);
}

bool VaultcoreProvider::createFactory() {
  if (!library_->isLoaded()) return false;
  const vaultcore::VcxFunctionList* list = library_->getFunctionList();
  if (list == nullptr) return false;  // the library gave no object interface
  const void* iface = nullptr;
  const std::int32_t found = list->getInterface(list, vaultcore::VC_CRYPTO_INTERFACE_NAME, &iface);
  if (found < 0 || iface == nullptr) {
    raiseLibraryFailure(found < 0 ? found : -1, "Getting the CryptoLib API failed. ($VAL$)", "VAL");
  }
  const auto* crypto = static_cast<const vaultcore::VcxCryptoInterface*>(iface);
  vaultcore::VcxFactory* made = nullptr;
  checkCreated(crypto->createCryptFactory(&made), made,
               "tessanvcx_create_crypt_factory failed (error=$error$)");
  crypto_ = crypto;
  factory_ = made;
  return true;
}

bool VaultcoreProvider::isAvailable() {
  if (!library_->isLoaded()) library_->load();
  return factory_ != nullptr || createFactory();
}

vaultcore::VcxFactory* VaultcoreProvider::requireFactory() {
  if (factory_ == nullptr && !createFactory()) {
    zqtc::exception e(__FILE__, __LINE__, ErrorRerureDavizaLibNotAvailable());
    e << zqtc::msgarg_text("ErrorText", library_->getErrorText() != nullptr
                                            ? library_->getErrorText()
                                            : "unknown error");
    zqtc::raise_exception(e);
  }
  return factory_;
}

void VaultcoreProvider::traceLibraryError(const char* function) const {
  if (!TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Warning)) return;
  auto lastError = library_->function<vaultcore::tessancr_get_last_error_fn>(
      VaultcoreLib::Entry::tessancr_get_last_error);
  const std::int32_t code = lastError != nullptr ? lastError() : 0;
  zqtc::string text(getAllocator());
  library_->getLastErrorText(text);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
      << function << ": (" << code << ") " << text;
}

// ---- Hashes ----

void VaultcoreProvider::initHash(HashContext& context, HashType type) {
  vaultcore::VcxFactory* factory = requireFactory();
  HashRecord* record = vaultcoreimpl::newRecord<HashRecord>(getAllocator());
  record->factory = factory;
  record->type = type;
  context = reinterpret_cast<HashContext>(record);
  try {
    const char* name = impl::libraryHashName(type);
    if (name == nullptr) raiseWithType("initHash: Unsupported hash type ($type$)", type);
    checkCreated(crypto_->createAlgParamHashByIdentifier(factory, name, &record->param),
                 record->param,
                 "VCXCryptFactory_createAlgParamHashByIdentifier failed (error=$error$)");
    checkCreated(crypto_->createHashCtx(factory, record->param, &record->hash), record->hash,
                 "VCXCryptFactory_createHashCtx failed (error=$error$)");
    checkResult(crypto_->releaseAlgParam(record->param),
                "VCXAlgParamHash_release failed (error=$error$)");
    record->param = nullptr;
  } catch (...) {
    try {
      releaseHash(context);
    } catch (const zqtc::exception& e) {
      e.caught();  // the first failure is the one reported
    }
    context = nullptr;
    throw;
  }
}

void VaultcoreProvider::updateHash(HashContext context, const void* data, std::size_t length) {
  if (context == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Wrong Parameters: context is NULL";
    return;
  }
  checkResult(crypto_->hashMore(recordOf(context)->hash, data, length),
              "VCXHashCtx_more failed (error=$error$)");
}

void VaultcoreProvider::finalHash(HashContext context, void* output, std::size_t outputLength) {
  if (context == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Wrong Parameters: context is NULL";
    return;
  }
  HashRecord* record = recordOf(context);
  auto space = static_cast<std::uint32_t>(outputLength > UINT32_MAX ? UINT32_MAX : outputLength);
  checkResult(crypto_->hashGetValue(record->hash, output, &space),
              "VCXHashCtx_getValue failed (error=$error$)");
  checkResult(crypto_->hashReset(record->hash), "VCXHashCtx_reset failed (error=$error$)");
}

void VaultcoreProvider::releaseHash(HashContext& context) {
  if (context == nullptr) return;
  HashRecord* record = recordOf(context);
  const std::int32_t paramResult = crypto_ != nullptr ? crypto_->releaseAlgParam(record->param) : 0;
  const std::int32_t hashResult = crypto_ != nullptr ? crypto_->releaseHashCtx(record->hash) : 0;
  vaultcoreimpl::freeRecord(getAllocator(), record, sizeof *record);
  context = nullptr;
  checkResult(paramResult, "VCXAlgParamHash_release failed (error=$error$)");
  checkResult(hashResult, "VCXHashCtx_release failed (error=$error$)");
}

std::size_t VaultcoreProvider::getHashLength(HashContext context) const {
  if (context == nullptr) return 0;
  const HashType type = recordOf(context)->type;
  switch (type) {
    case HashType::MD5:
      return 16;
    case HashType::SHA1:
      return 20;
    case HashType::SHA256:
      return 32;
    case HashType::SHA384:
    case HashType::SHA512:
      break;
  }
  raiseWithType("getHashLength: Unsupported hash type ($type$)", type);
}

// ---- Certificate store ----

void VaultcoreProvider::getCertificateStore(CertificateStoreHandle& store) {
  {
    Synchronization::SharedLockHandle reading(storeLock_);
    if (store_) {
      store = store_;
      return;
    }
  }
  Synchronization::ExclusiveLockHandle creating(storeLock_);
  if (!store_) {
    zqtc::string name(getAllocator());
    {
      const Configuration::Handle configuration = Configuration::getConfiguration();
      name = configuration->getExternalKeyStoreName();
    }
    X509::CertificateStore::Handle made =
        X509::CertificateStore::createInstance(Type::Vaultcore, name.c_str(), getAllocator());
    if (!made) {
      // The stores come with the TLS code; a program without it has none.
      zqtc::runtime_error e(__FILE__, __LINE__, "not implemented");
      zqtc::raise_exception(e);
    }
    made->open();
    store_ = made;
  }
  store = store_;
}

void VaultcoreProvider::releaseCertificateStore() {
  Synchronization::ExclusiveLockHandle dropping(storeLock_);
  store_.reset();
}

// ---- Key derivation and random bytes ----

void VaultcoreProvider::deriveKey(const char* passPhrase, KDFType kdf, std::uint32_t keyLength,
                                  const void* input, std::uint32_t inputLength, Buffer& output) {
  if (passPhrase == nullptr) raiseRuntime("The pass phrase not set");
  if (kdf != KDFType::KDF1SHA1 && kdf != KDFType::KDF2SHA256) raiseRuntime("The KDF type not set");
  if (keyLength == 0) raiseRuntime("The KDF Key length not set");
  if (kdf == KDFType::KDF1SHA1 && keyLength != 20)
    raiseRuntime("Invalid key length for a KDF1 key");
  vaultcore::VcxFactory* factory = requireFactory();
  KDFContext holder(*crypto_);
  if (kdf == KDFType::KDF1SHA1) {
    checkCreated(crypto_->createAlgParamKDF1(factory, "SHA1", input, inputLength, &holder.param),
                 holder.param, "VCXCryptFactory_createAlgParamKDF1 failed (error=$error$)");
  } else {
    checkCreated(crypto_->createAlgParamKDF2(factory, keyLength, "SHA256", input, inputLength,
                                             &holder.param),
                 holder.param, "VCXCryptFactory_createAlgParamKDF2 failed (error=$error$)");
  }
  holder.derive(factory, passPhrase, std::strlen(passPhrase), keyLength, output);
}

void VaultcoreProvider::deriveKeyPBKDF2(const string& password, const Buffer& salt,
                                        std::uint64_t outputLength, std::uint64_t iterationCount,
                                        Buffer& output) {
  if (password.empty()) raiseRuntime("The password not set");
  if (salt.data() == nullptr || salt.size() == 0) raiseRuntime("The salt not set");
  if (iterationCount == 0) raiseRuntime("The rounds not set");
  if (outputLength == 0) raiseRuntime("The outputSize not set");
  vaultcore::VcxFactory* factory = requireFactory();
  KDFContext holder(*crypto_);
  checkCreated(crypto_->createAlgParamPBKDF2(factory, outputLength, "HMAC-SHA256", iterationCount,
                                             salt.data(), salt.size(), &holder.param),
               holder.param, "VCXCryptFactory_createAlgParamPBKDF2 failed (error=$error$)");
  holder.derive(factory, password.data(), password.size(), outputLength, output);
}

void VaultcoreProvider::getRandomBytes(void* destination, std::uint64_t length) {
  vaultcore::VcxFactory* factory = requireFactory();
  checkResult(crypto_->randomBytes(factory, destination, length),
              "Get random bytes failed with error=$err$", "err");
}

}  // namespace Crypto::Provider
