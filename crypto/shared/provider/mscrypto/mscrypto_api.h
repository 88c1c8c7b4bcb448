// Crypto::Provider::MSCryptoAPI: the process-wide table of the CryptoAPI-
// like entries that the Windows-style provider (mscrypto_provider.h) and,
// later, its TLS contexts and certificate stores call through. On this
// platform the entries are those of the layer over OpenSSL
// (crypto/shared/cryptoapi/function_set.h); the table is filled from such a
// set all or nothing, like a table of functions loaded by name.
//
// Rules this class keeps:
// * The process table is made once (on the crypto allocator, once-only
//   even when threads ask together) and filled on creation; a table whose
//   filling failed stays unloaded and is not filled again.
// * After loading the table is only read; any thread may use it.
// * Tests make tables of their own from a set with an entry missing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/cryptoapi/function_set.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace Crypto::Provider {

class MSCryptoAPI {
 public:
  // The process table, created and loaded on the first call; returned
  // whether or not loading succeeded (callers test isLoaded).
  static MSCryptoAPI& getInstance();

  // A table of its own on `a` that loads from `source`, which outlives it.
  MSCryptoAPI(zqtc::allocator& a, const CryptoApi::FunctionSet& source) noexcept;
  MSCryptoAPI(const MSCryptoAPI&) = delete;
  MSCryptoAPI& operator=(const MSCryptoAPI&) = delete;

  // Fills every entry from the source, in order, stopping at the first one
  // missing; true (and loaded) only when all were there. A loaded table
  // answers true at once.
  bool load() noexcept;
  bool isLoaded() const noexcept { return loaded_; }

  // The entries; all null until loaded.
  const CryptoApi::FunctionSet& entries() const noexcept { return entries_; }

  // The calling thread's last error of the layer: writes its text into the
  // caller's 512-byte `buffer` and returns the code (the text may be
  // empty). The second form assigns the text to `text`.
  static constexpr std::size_t ERROR_TEXT_SIZE = 512;
  std::uint32_t formatLastError(char (&buffer)[ERROR_TEXT_SIZE]) const noexcept;
  std::uint32_t formatLastErrorText(zqtc::string& text) const;

  zqtc::allocator& getAllocator() const noexcept { return allocator_; }

 private:
  zqtc::allocator& allocator_;
  const CryptoApi::FunctionSet& source_;
  CryptoApi::FunctionSet entries_{};
  bool loaded_ = false;
};

}  // namespace Crypto::Provider
