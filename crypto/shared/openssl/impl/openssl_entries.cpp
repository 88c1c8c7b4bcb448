#include "crypto/shared/openssl/openssl_entries.h"

#include <openssl/opensslv.h>

#include <cstdio>
#include <cstring>

#include "platform/dynamic_library.h"
#include "platform/process.h"

namespace Crypto::OpenSsl {
namespace {

#define CALDER_OPENSSL_TEXT(value) #value
#define CALDER_OPENSSL_SHLIB(name, version) name ".so." CALDER_OPENSSL_TEXT(version)

Entries processTable{};
char processFailure[512] = {};

// Opens the library of file name `name`; false with the reason in `why`.
bool openLibrary(const char* name, platform::dynamic_library& library, char* why,
                 std::size_t size) noexcept {
  library = platform::open_system_library(name);
  if (library != nullptr) return true;
  char loader[256];
  platform::last_dynamic_library_error(loader, sizeof loader);
  if (size > 0) std::snprintf(why, size, "cannot load %s: %s", name, loader);
  return false;
}

// Takes the entry `name` of `library` into `slot`; false with the reason.
template <class Entry>
bool take(platform::dynamic_library library, const char* libraryName, const char* name, Entry& slot,
          char* why, std::size_t size) noexcept {
  slot = reinterpret_cast<Entry>(platform::find_dynamic_symbol(library, name));
  if (slot != nullptr) return true;
  if (size > 0) std::snprintf(why, size, "%s has no function %s", libraryName, name);
  return false;
}

bool loadProcessTable() noexcept {
  return loadFrom(CRYPTO_LIBRARY, SSL_LIBRARY, processTable, processFailure, sizeof processFailure);
}

}  // namespace

const char* const CRYPTO_LIBRARY = CALDER_OPENSSL_SHLIB("libcrypto", OPENSSL_SHLIB_VERSION);
const char* const SSL_LIBRARY = CALDER_OPENSSL_SHLIB("libssl", OPENSSL_SHLIB_VERSION);

bool loadFrom(const char* cryptoLibrary, const char* sslLibrary, Entries& into, char* why,
              std::size_t size) noexcept {
  if (size > 0) why[0] = '\0';
  platform::dynamic_library crypto = nullptr;
  platform::dynamic_library ssl = nullptr;
  Entries found{};
  bool complete =
      openLibrary(cryptoLibrary, crypto, why, size) && openLibrary(sslLibrary, ssl, why, size);
#define CALDER_OPENSSL_TAKE_CRYPTO(name) \
  complete = complete && take(crypto, cryptoLibrary, #name, found.name, why, size);
#define CALDER_OPENSSL_TAKE_SSL(name) \
  complete = complete && take(ssl, sslLibrary, #name, found.name, why, size);
  CALDER_OPENSSL_CRYPTO_ENTRIES(CALDER_OPENSSL_TAKE_CRYPTO)
  CALDER_OPENSSL_SSL_ENTRIES(CALDER_OPENSSL_TAKE_SSL)
#undef CALDER_OPENSSL_TAKE_CRYPTO
#undef CALDER_OPENSSL_TAKE_SSL
  if (!complete) {
    platform::close_dynamic_library(ssl);
    platform::close_dynamic_library(crypto);
    return false;
  }
  into = found;  // the libraries stay open: the entries live in them
  return true;
}

bool load() noexcept {
  static const bool loaded = loadProcessTable();
  return loaded;
}

std::size_t loadFailure(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  const int written = std::snprintf(buffer, size, "%s", load() ? "" : processFailure);
  if (written < 0) return 0;
  return static_cast<std::size_t>(written) < size ? static_cast<std::size_t>(written) : size - 1;
}

const Entries& entries() noexcept {
  if (!load()) {
    static const char prefix[] = "OpenSSL is not available: ";
    platform::write_stderr(prefix, sizeof prefix - 1);
    platform::write_stderr(processFailure, std::strlen(processFailure));
    platform::write_stderr("\n", 1);
    platform::abort_process();
  }
  return processTable;
}

}  // namespace Crypto::OpenSsl
