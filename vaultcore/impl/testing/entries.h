// Test support of the library's own tests, which link its objects: the
// entries they call, declared as functions of their types in
// vaultcore_api.h, and the library initialised for a test's scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/vaultcore_api.h"

#define VAULTCORE_TEST_ENTRY(name, type) extern "C" std::remove_pointer_t<vaultcore::type> name;
VAULTCORE_TEST_ENTRY(tessancr_init, tessancr_init_fn)
VAULTCORE_TEST_ENTRY(tessancr_shutdown, tessancr_shutdown_fn)
VAULTCORE_TEST_ENTRY(tessancr_get_last_error, tessancr_get_last_error_fn)
VAULTCORE_TEST_ENTRY(tessancr_get_error_text, tessancr_get_error_text_fn)
VAULTCORE_TEST_ENTRY(tessancr_free_error_text, tessancr_free_error_text_fn)
VAULTCORE_TEST_ENTRY(tessancr_clear_error, tessancr_clear_error_fn)
VAULTCORE_TEST_ENTRY(tessancr_register_trace_callbacks, tessancr_register_trace_callbacks_fn)
VAULTCORE_TEST_ENTRY(tessancr_remove_trace_callbacks, tessancr_remove_trace_callbacks_fn)
VAULTCORE_TEST_ENTRY(tessancr_set_property_int, tessancr_set_property_int_fn)
VAULTCORE_TEST_ENTRY(tessancr_get_property_int, tessancr_get_property_int_fn)
VAULTCORE_TEST_ENTRY(tessancr_aes_init, tessancr_aes_init_fn)
VAULTCORE_TEST_ENTRY(tessancr_aes_encrypt, tessancr_aes_crypt_fn)
VAULTCORE_TEST_ENTRY(tessancr_aes_decrypt, tessancr_aes_crypt_fn)
VAULTCORE_TEST_ENTRY(tessansecu_decode_cert, tessansecu_decode_cert_fn)
VAULTCORE_TEST_ENTRY(tessansecu_encode_cert, tessansecu_encode_cert_fn)
VAULTCORE_TEST_ENTRY(tessansecu_free_cert, tessansecu_free_cert_fn)
VAULTCORE_TEST_ENTRY(tessansecu_ref_cert, tessansecu_ref_cert_fn)
VAULTCORE_TEST_ENTRY(tessansecu_dn_get_subject, tessansecu_dn_get_fn)
VAULTCORE_TEST_ENTRY(tessansecu_dn_get_issuer, tessansecu_dn_get_fn)
VAULTCORE_TEST_ENTRY(tessansecu_cert_from_list, tessansecu_cert_from_list_fn)
VAULTCORE_TEST_ENTRY(tessansecu_cert_get_attribute, tessansecu_cert_get_attribute_fn)
#undef VAULTCORE_TEST_ENTRY

namespace vaultcore::testing {

// The library initialised while it lives (and the thread's last error
// cleared), shut down afterwards.
class InitializedLibrary {
 public:
  InitializedLibrary() {
    EXPECT_EQ(tessancr_init(), VC_OK);
    tessancr_clear_error();
  }
  ~InitializedLibrary() { EXPECT_EQ(tessancr_shutdown(), VC_OK); }
  InitializedLibrary(const InitializedLibrary&) = delete;
  InitializedLibrary& operator=(const InitializedLibrary&) = delete;
};

// The calling thread's last error as "<code in hex>: <text>" ("0: " when
// there is none), read through the error entries.
inline std::string lastError() {
  const std::int32_t code = tessancr_get_last_error();
  char* text = nullptr;
  std::string out;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  out = hex;
  out += ": ";
  if (code != 0 && tessancr_get_error_text(code, &text) == VC_OK && text != nullptr) {
    out += text;
    tessancr_free_error_text(text);
  }
  return out;
}

}  // namespace vaultcore::testing
