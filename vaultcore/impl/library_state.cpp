// The library's state, last error and trace (library_state.h), and the
// lifecycle, property, key-file, trace, error and random entries.
#include "vaultcore/impl/library_state.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/opensslv.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "vaultcore/impl/variant.h"

namespace vaultcore::impl {
namespace {

// Guards initialisation, shutdown and the settings made before init.
std::mutex& lifecycleMutex() {
  static std::mutex m;
  return m;
}

LibraryState current;
std::atomic<const LibraryState*> published{nullptr};
int initCount = 0;             // under lifecycleMutex
bool fipsRequest = false;      // under lifecycleMutex; read by init
std::string keyFileDirectory;  // under lifecycleMutex

std::atomic<VcTraceLevelCallback> levelCallback{nullptr};
std::atomic<VcTraceCallback> messageCallback{nullptr};
std::atomic<std::int32_t> fixedLevel{1};

struct LastError {
  std::int32_t code = 0;
  char text[512] = {};
};
thread_local LastError lastError;

void freeState(LibraryState& s) noexcept {
  EVP_CIPHER_free(s.aes256cbc);
  EVP_CIPHER_free(s.aes256ecb);
  EVP_CIPHER_free(s.aria256cbc);
  if (s.baseProvider != nullptr) OSSL_PROVIDER_unload(s.baseProvider);
  if (s.mainProvider != nullptr) OSSL_PROVIDER_unload(s.mainProvider);
  OSSL_LIB_CTX_free(s.context);
  s = LibraryState{};
}

// Builds the state; 0 or a failure code (the state then stays empty).
std::int32_t buildState(LibraryState& s) noexcept {
  s.context = OSSL_LIB_CTX_new();
  if (s.context == nullptr) return failWithLibrary("tessancr_init", VC_E_NOMEM, "OSSL_LIB_CTX_new");
  if (fipsRequest) {
    s.mainProvider = variant::refuseFips ? nullptr : OSSL_PROVIDER_load(s.context, "fips");
    if (s.mainProvider == nullptr) {
      ERR_clear_error();
      freeState(s);
      return fail("tessancr_init", VC_E_FIPS_REFUSED,
                  "the FIPS 140-2 crypto kernel cannot be started (no FIPS provider module)");
    }
    s.baseProvider = OSSL_PROVIDER_load(s.context, "base");
    if (s.baseProvider == nullptr || EVP_set_default_properties(s.context, "fips=yes") != 1) {
      freeState(s);
      return failWithLibrary("tessancr_init", VC_E_FIPS_REFUSED, "FIPS provider set-up");
    }
    s.fipsActive = true;
  } else {
    s.mainProvider = OSSL_PROVIDER_load(s.context, "default");
    if (s.mainProvider == nullptr) {
      freeState(s);
      return failWithLibrary("tessancr_init", VC_E_FAILURE, "loading the default provider");
    }
  }
  s.aes256cbc = EVP_CIPHER_fetch(s.context, "AES-256-CBC", nullptr);
  s.aes256ecb = EVP_CIPHER_fetch(s.context, "AES-256-ECB", nullptr);
  s.aria256cbc = EVP_CIPHER_fetch(s.context, "ARIA-256-CBC", nullptr);
  ERR_clear_error();  // a cipher the provider lacks fails its own calls later
  if (s.aes256cbc == nullptr || s.aes256ecb == nullptr) {
    freeState(s);
    return fail("tessancr_init", VC_E_FAILURE, "AES-256-CBC is not available");
  }
  return VC_OK;
}

}  // namespace

const LibraryState* state() noexcept { return published.load(std::memory_order_acquire); }

std::int32_t fail(const char* function, std::int32_t code, const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(lastError.text, sizeof lastError.text, format, arguments);
  va_end(arguments);
  lastError.code = code;
  trace(1, function, "%s (0x%08x)", lastError.text, static_cast<unsigned>(code));
  return code;
}

std::int32_t failWithLibrary(const char* function, std::int32_t code, const char* what) noexcept {
  unsigned long first = ERR_peek_error();
  char detail[256] = "no detail";
  if (first != 0) ERR_error_string_n(first, detail, sizeof detail);
  const bool outOfMemory = ERR_GET_REASON(first) == ERR_R_MALLOC_FAILURE;
  ERR_clear_error();
  return fail(function, outOfMemory ? VC_E_NOMEM : code, "%s failed: %s", what, detail);
}

std::int32_t lastErrorCode() noexcept { return lastError.code; }
const char* lastErrorText() noexcept { return lastError.text; }
void clearLastError() noexcept {
  lastError.code = 0;
  lastError.text[0] = '\0';
}

const char* describe(std::int32_t code) noexcept {
  switch (code) {
    case VC_OK:
      return "no error";
    case VC_E_FAILURE:
      return "cryptographic operation failed";
    case VC_E_NOMEM:
      return "out of memory";
    case VC_E_INVALID_ARGUMENT:
      return "invalid argument";
    case VC_E_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case VC_E_NOT_SUPPORTED:
      return "not supported by this library";
    case VC_E_VERIFY_MISMATCH:
      return "signature does not verify";
    case VC_E_BAD_DATA:
      return "bad data";
    case VC_E_STATE:
      return "call out of order";
    case VC_E_NOT_INITIALIZED:
      return "library not initialized";
    case VC_E_FIPS_REFUSED:
      return "FIPS 140-2 crypto kernel refused";
    case VC_E_NO_KEY:
      return "no key";
    case VC_E_UNKNOWN_NAME:
      return "unknown name";
    case VC_TLS_CERT_UNTRUSTED:
      return "certificate verification failed: no trusted issuer";
    case VC_TLS_CERT_EXPIRED:
      return "certificate verification failed: outside its validity period";
    case VC_TLS_CERT_REJECTED:
      return "certificate verification failed";
    case VC_TLS_CERT_MISSING:
      return "certificate verification failed: no certificate";
    case VC_TLS_CERT_REFUSED:
      return "certificate refused by the peer";
    default:
      return "unknown error";
  }
}

void trace(std::int32_t level, const char* function, const char* format, ...) noexcept {
  VcTraceCallback message = messageCallback.load(std::memory_order_acquire);
  if (message == nullptr) return;
  VcTraceLevelCallback wanted = levelCallback.load(std::memory_order_acquire);
  const std::int32_t limit = wanted != nullptr ? wanted() : fixedLevel.load();
  if (level > limit) return;
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  message(level, "Vaultcore", function, text);
}

void setTraceCallbacks(VcTraceLevelCallback level, VcTraceCallback message) noexcept {
  levelCallback.store(level, std::memory_order_release);
  messageCallback.store(message, std::memory_order_release);
}

void setFixedTraceLevel(std::int32_t level) noexcept { fixedLevel.store(level); }

}  // namespace vaultcore::impl

using namespace vaultcore;
using namespace vaultcore::impl;

// ---- Initialisation and properties ----

VC_EXPORT std::int32_t tessancr_init() {
  std::lock_guard<std::mutex> hold(lifecycleMutex());
  if (initCount > 0) {
    ++initCount;
    return VC_OK;
  }
  const std::int32_t result = buildState(current);
  if (result != VC_OK) return result;
  initCount = 1;
  published.store(&current, std::memory_order_release);
  trace(3, "tessancr_init", "initialized on %s%s", OpenSSL_version(OPENSSL_VERSION),
        current.fipsActive ? " with the FIPS 140-2 kernel" : "");
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_shutdown() {
  std::lock_guard<std::mutex> hold(lifecycleMutex());
  if (initCount == 0) return fail("tessancr_shutdown", VC_E_NOT_INITIALIZED, "not initialized");
  if (--initCount == 0) {
    published.store(nullptr, std::memory_order_release);
    freeState(current);
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_get_version(const VcVersion** version) {
  static const VcVersion record = {sizeof(VcVersion),   variant::versionName, 1, 0, 0,
                                   OPENSSL_VERSION_TEXT};
  if (version == nullptr) return fail("tessancr_get_version", VC_E_INVALID_ARGUMENT, "no output");
  *version = &record;
  return VC_OK;
}

#if !VAULTCORE_WITHOUT_PROPERTY_SETTER
VC_EXPORT std::int32_t tessancr_set_property_int(const char* name, std::int32_t value) {
  if (name == nullptr || std::strcmp(name, VC_PROPERTY_FIPS_ACTIVE) != 0) {
    return fail("tessancr_set_property_int", VC_E_UNKNOWN_NAME, "unknown property %s",
                name != nullptr ? name : "(null)");
  }
  std::lock_guard<std::mutex> hold(lifecycleMutex());
  if (initCount > 0 && (value != 0) != current.fipsActive) {
    return fail("tessancr_set_property_int", VC_E_STATE,
                "%s cannot change while the library is initialized", name);
  }
  fipsRequest = value != 0;
  trace(3, "tessancr_set_property_int", "%s=%d", name, value != 0 ? 1 : 0);
  return VC_OK;
}
#endif

VC_EXPORT std::int32_t tessancr_set_property_string(const char* name, const char*) {
  // No string property can be set.
  return fail("tessancr_set_property_string", VC_E_UNKNOWN_NAME, "unknown property %s",
              name != nullptr ? name : "(null)");
}

VC_EXPORT std::int32_t tessancr_get_property_int(const char* name, std::int32_t* value) {
  if (value == nullptr)
    return fail("tessancr_get_property_int", VC_E_INVALID_ARGUMENT, "no output");
  if (name == nullptr || std::strcmp(name, VC_PROPERTY_FIPS_ACTIVE) != 0) {
    return fail("tessancr_get_property_int", VC_E_UNKNOWN_NAME, "unknown property %s",
                name != nullptr ? name : "(null)");
  }
  const LibraryState* s = state();
  *value = s != nullptr && s->fipsActive ? 1 : 0;
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_get_property_string(const char* name, char* buffer,
                                                    std::uint32_t size) {
  if (buffer == nullptr || size == 0) {
    return fail("tessancr_get_property_string", VC_E_INVALID_ARGUMENT, "no output");
  }
  if (name == nullptr || std::strcmp(name, VC_PROPERTY_FIPS_VERSION) != 0) {
    return fail("tessancr_get_property_string", VC_E_UNKNOWN_NAME, "unknown property %s",
                name != nullptr ? name : "(null)");
  }
  const LibraryState* s = state();
  if (s == nullptr || !s->fipsActive) {
    return fail("tessancr_get_property_string", VC_E_STATE, "the FIPS kernel is not active");
  }
  const char* version = nullptr;
  OSSL_PARAM request[] = {OSSL_PARAM_construct_utf8_ptr("version", const_cast<char**>(&version), 0),
                          OSSL_PARAM_construct_end()};
  if (OSSL_PROVIDER_get_params(s->mainProvider, request) != 1 || version == nullptr) {
    return failWithLibrary("tessancr_get_property_string", VC_E_FAILURE, "FIPS provider version");
  }
  std::snprintf(buffer, size, "%s", version);
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_configure(const char* name, const char*) {
  // The library has no configuration entries of its own yet.
  return fail("tessancr_configure", VC_E_UNKNOWN_NAME, "unknown configuration entry %s",
              name != nullptr ? name : "(null)");
}

VC_EXPORT std::int32_t tessancr_set_keyfile_directory(const char* directory) {
  struct stat info;
  if (directory == nullptr || directory[0] == '\0' || stat(directory, &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    return fail("tessancr_set_keyfile_directory", VC_E_INVALID_ARGUMENT,
                "key-file directory %s is not a directory",
                directory != nullptr ? directory : "(null)");
  }
  std::lock_guard<std::mutex> hold(lifecycleMutex());
  keyFileDirectory = directory;
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_get_keyfile_directory(char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) {
    return fail("tessancr_get_keyfile_directory", VC_E_INVALID_ARGUMENT, "no output");
  }
  std::lock_guard<std::mutex> hold(lifecycleMutex());
  if (keyFileDirectory.size() >= size) {
    return fail("tessancr_get_keyfile_directory", VC_E_BUFFER_TOO_SMALL, "%zu bytes needed",
                keyFileDirectory.size() + 1);
  }
  std::memcpy(buffer, keyFileDirectory.c_str(), keyFileDirectory.size() + 1);
  return VC_OK;
}

// ---- Trace ----

VC_EXPORT std::int32_t tessancr_register_trace_callbacks(VcTraceLevelCallback level,
                                                         VcTraceCallback message) {
  if (level == nullptr || message == nullptr) {
    return fail("tessancr_register_trace_callbacks", VC_E_INVALID_ARGUMENT, "missing callback");
  }
  setTraceCallbacks(level, message);
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_remove_trace_callbacks() {
  setTraceCallbacks(nullptr, nullptr);
  return VC_OK;
}

VC_EXPORT std::int32_t tessancr_set_trace_level(std::int32_t level) {
  setFixedTraceLevel(level);
  return VC_OK;
}

// ---- Errors ----

VC_EXPORT std::int32_t tessancr_get_last_error() { return lastErrorCode(); }

VC_EXPORT std::int32_t tessancr_get_error_text(std::int32_t code, char** text) {
  if (text == nullptr) return VC_E_INVALID_ARGUMENT;
  const char* source = code != 0 && code == lastErrorCode() ? lastErrorText() : describe(code);
  const std::size_t length = std::strlen(source);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return VC_E_NOMEM;
  std::memcpy(copy, source, length + 1);
  *text = copy;
  return VC_OK;
}

VC_EXPORT void tessancr_free_error_text(char* text) { std::free(text); }

VC_EXPORT void tessancr_clear_error() { clearLastError(); }

// ---- Random bytes ----

VC_EXPORT std::int32_t tessancr_random_bytes(void* buffer, std::uint32_t length) {
  const LibraryState* s = state();
  if (s == nullptr) return fail("tessancr_random_bytes", VC_E_NOT_INITIALIZED, "not initialized");
  if (buffer == nullptr && length > 0) {
    return fail("tessancr_random_bytes", VC_E_INVALID_ARGUMENT, "no buffer");
  }
  if (length > 0 &&
      RAND_bytes_ex(s->context, static_cast<unsigned char*>(buffer), length, 0) != 1) {
    return failWithLibrary("tessancr_random_bytes", VC_E_FAILURE, "RAND_bytes_ex");
  }
  return VC_OK;
}
