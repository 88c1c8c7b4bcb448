// The cipher name check that both providers' AES-256-CBC initialisation
// makes: only "aes-256-cbc" (compared with its terminator) is accepted.
#pragma once

namespace Crypto::Provider::impl {

inline constexpr const char* AES_256_CBC_NAME = "aes-256-cbc";

// Returns for "aes-256-cbc"; any other name or null is an assertion failure
// (ends the process) "Cipher not supported (was: $was$, , supported cipher:
// $sup$)" with was the name or "NULL".
void checkAESCipherName(const char* cipherName);

}  // namespace Crypto::Provider::impl
