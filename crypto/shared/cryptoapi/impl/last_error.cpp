#include "crypto/shared/cryptoapi/last_error.h"

#include <cstdio>

#include "crypto/shared/openssl/openssl_calls.h"

namespace Crypto::CryptoApi {
namespace {

thread_local Error last = Error::None;

const char* textOf(std::uint32_t code) noexcept {
  switch (static_cast<Error>(code)) {
    case Error::None:
      return "The operation completed successfully.";
    case Error::InvalidHandle:
      return "The handle is invalid.";
    case Error::InvalidParameter:
      return "The parameter is incorrect.";
    case Error::BadLength:
      return "The data is not a whole number of blocks.";
    case Error::BadData:
      return "Bad data.";
    case Error::MoreData:
      return "The output space is too small.";
    case Error::NoMemory:
      return "Not enough memory.";
    case Error::LibraryFailure:
      return "The cryptographic library failed.";
  }
  return nullptr;
}

}  // namespace

Error lastError() noexcept { return last; }
void setLastError(Error error) noexcept { last = error; }

bool failWith(Error error) noexcept {
  setLastError(error);
  ERR_clear_error();
  return false;
}

std::size_t errorText(std::uint32_t code, char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  const char* text = textOf(code);
  if (text == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const int written = std::snprintf(buffer, size, "%s", text);
  return written < 0                                ? 0
         : static_cast<std::size_t>(written) < size ? static_cast<std::size_t>(written)
                                                    : size - 1;
}

}  // namespace Crypto::CryptoApi
