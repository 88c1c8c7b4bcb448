// The process-wide state of the Vaultcore library and the helpers every
// entry uses: its own OpenSSL library context, the algorithms fetched from
// it once, the FIPS request, the key-file directory, the trace callbacks,
// and the calling thread's last error.
//
// Rules this file keeps:
// * The library never uses OpenSSL's default library context: everything
//   runs in the context made by tessancr_init, so that the FIPS mode of the
//   library does not touch the program that loads it.
// * tessancr_init and tessancr_shutdown count: the first init builds the
//   state, the last shutdown frees it. Both, and the settings that must be
//   made before init, run under one mutex; the state is read without it
//   while the library is initialised (objects need the library initialised
//   for their whole life).
// * A failing entry calls fail(): it records code and text as the thread's
//   last error, traces the text at error level and returns the code.
#pragma once

#include <openssl/evp.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "vaultcore/vaultcore_api.h"

#define VC_EXPORT extern "C" __attribute__((visibility("default")))

namespace vaultcore::impl {

struct LibraryState {
  OSSL_LIB_CTX* context = nullptr;
  OSSL_PROVIDER* mainProvider = nullptr;  // "default", or "fips" in FIPS mode
  OSSL_PROVIDER* baseProvider = nullptr;  // the encoders and decoders in FIPS mode
  bool fipsActive = false;
  // Fetched once at init; null when the provider in use lacks them.
  EVP_CIPHER* aes256cbc = nullptr;
  EVP_CIPHER* aes256ecb = nullptr;  // the AES block calls' decryption
  EVP_CIPHER* aria256cbc = nullptr;
};

// The state while the library is initialised, else null.
const LibraryState* state() noexcept;

// ---- Last error and trace ----

// Records `code` and the formatted text as the thread's last error, traces
// it at level 1 under `function` and returns `code`.
std::int32_t fail(const char* function, std::int32_t code, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
// fail() with the text of OpenSSL's error queue after `what` (the queue is
// emptied); VC_E_NOMEM when OpenSSL reported lack of memory, else `code`.
std::int32_t failWithLibrary(const char* function, std::int32_t code, const char* what) noexcept;
// The thread's last error code (0 when none) and its text.
std::int32_t lastErrorCode() noexcept;
const char* lastErrorText() noexcept;
void clearLastError() noexcept;
// A fixed description of a result code.
const char* describe(std::int32_t code) noexcept;

// Hands a message to the trace callback when the level the caller wants
// (its level callback, else tessancr_set_trace_level) reaches `level`.
void trace(std::int32_t level, const char* function, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
void setTraceCallbacks(VcTraceLevelCallback level, VcTraceCallback message) noexcept;
void setFixedTraceLevel(std::int32_t level) noexcept;

// ---- Small helpers ----

// True when `length` bytes may be written to a space of `space` bytes.
inline bool fits(std::uint64_t length, std::uint64_t space) noexcept { return length <= space; }

}  // namespace vaultcore::impl
