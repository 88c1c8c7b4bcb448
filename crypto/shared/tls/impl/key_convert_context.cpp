#include "crypto/shared/tls/impl/key_convert_context.h"

#include <cstdio>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::Vaultcore {

KeyConvertContext::KeyConvertContext(const Provider::VaultcoreLib& library, zqtc::allocator& a)
    : library_(library), allocator_(a) {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  const vaultcore::VcxFunctionList* list = library_.getFunctionList();
  const void* found = nullptr;
  const std::int32_t rc =
      list != nullptr ? list->getInterface(list, vaultcore::VC_KEYCONVERT_INTERFACE_NAME, &found)
                      : vaultcore::VC_E_NOT_INITIALIZED;
  if (rc < 0 || found == nullptr) {
    char text[80];
    std::snprintf(text, sizeof text, "Failed to initialize VCX keyconvert API: Got rc=%d",
                  static_cast<int>(rc));
    zqtc::runtime_error e(__FILE__, __LINE__, text);
    zqtc::raise_exception(e);
  }
  interface_ = static_cast<const vaultcore::VcxKeyConvertInterface*>(found);
  const std::int32_t made = interface_->createKeyConvert(&object_);
  if (made != vaultcore::VC_OK) {
    object_ = nullptr;
    loadError<SetOwnCertificateException>(made, __FILE__, __LINE__);
  }
}

KeyConvertContext::~KeyConvertContext() {
  if (object_ != nullptr) interface_->releaseKeyConvert(object_);
  // The interface is a record of the library's function list, which stays
  // with the library: giving it back is letting go of the pointer.
  interface_ = nullptr;
}

void KeyConvertContext::raiseOnNoMemory(std::int32_t result, const char* file, std::int32_t line) {
  if (result != vaultcore::VC_KC_NOMEM) return;
  zqtc::bad_alloc e(file, line, "key conversion");
  zqtc::raise_exception(e);
}

void KeyConvertContext::loadErrorText(std::int32_t result, zqtc::string& text) const {
  const vaultcore::VcxFunctionList* list = library_.getFunctionList();
  const char* reason = list != nullptr && list->size >= sizeof(vaultcore::VcxFunctionList) &&
                               list->getErrorText != nullptr
                           ? list->getErrorText(list, result)
                           : "unknown result";
  text.append("Error during loading memory PSE from PEM: ");
  text.append(reason);
  const char* module = library_.getLibraryFile();
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
      << "Error converting certificate PEM: module=" << (module != nullptr ? module : "")
      << ", rc=" << result << ", text=" << reason;
}

}  // namespace Crypto::X509::Vaultcore
