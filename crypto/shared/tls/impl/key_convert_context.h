// The outside library's key conversion ("SEC_KEYCONVERT_1") while one PEM
// text is loaded into a memory PSE: the interface taken from the library's
// function list and one conversion object made through it. The object is
// released first, then the interface is given back; both on every path.
//
// Each call returns the library's result; the caller judges it.
// loadError raises the family's exception of class E with the load-error
// text of a result ("Error during loading memory PSE from PEM: " and the
// library's text of the code).
#pragma once

#include <cstdint>

#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace Crypto::X509::Vaultcore {

class KeyConvertContext {
 public:
  // Takes the interface and makes the object: zqtc::runtime_error "Failed
  // to initialize VCX keyconvert API: Got rc=<rc>" without the interface,
  // zqtc::bad_alloc when the library has no memory,
  // SetOwnCertificateException for any other failure.
  KeyConvertContext(const Provider::VaultcoreLib& library, zqtc::allocator& a);
  ~KeyConvertContext();
  KeyConvertContext(const KeyConvertContext&) = delete;
  KeyConvertContext& operator=(const KeyConvertContext&) = delete;

  const vaultcore::VcxKeyConvertInterface& calls() const noexcept { return *interface_; }
  vaultcore::VcxKeyConvert* object() const noexcept { return object_; }

  // The load-error text of `result`, traced at warning level.
  void loadErrorText(std::int32_t result, zqtc::string& text) const;
  // Raises E with the load-error text of `result`; zqtc::bad_alloc for the
  // library's lack of memory.
  template <class E>
  [[noreturn]] void loadError(std::int32_t result, const char* file, std::int32_t line) const;
  // zqtc::bad_alloc when `result` is the library's lack of memory.
  static void raiseOnNoMemory(std::int32_t result, const char* file, std::int32_t line);

 private:
  const Provider::VaultcoreLib& library_;
  zqtc::allocator& allocator_;
  const vaultcore::VcxKeyConvertInterface* interface_ = nullptr;  // the library's
  vaultcore::VcxKeyConvert* object_ = nullptr;                    // owned
};

template <class E>
void KeyConvertContext::loadError(std::int32_t result, const char* file, std::int32_t line) const {
  raiseOnNoMemory(result, file, line);
  zqtc::string text(allocator_);
  loadErrorText(result, text);
  E e(text.c_str(), file, line);
  e.raise();
}

}  // namespace Crypto::X509::Vaultcore
