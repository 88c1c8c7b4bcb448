// Crypto::WipedText: a text that may be a secret (a key store given as PEM
// text with its private key), zero-terminated in a block of its own on an
// allocator. The block is never shared with another text (a copy copies
// the bytes) and is wiped before it is given back: on every replacement
// and at destruction. Not synchronised: one thread at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

#include "crypto/shared/common/buffer.h"
#include "zqt/base/allocator.h"

namespace Crypto {

class WipedText {
 public:
  explicit WipedText(zqtc::allocator& a) : bytes_(a) {}
  // A copy of `other`'s bytes in a block of its own on `a`.
  WipedText(const WipedText& other, zqtc::allocator& a) : bytes_(a) { assign(other.c_str()); }
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;

  // Replaces the text by the zero-terminated `text` (null: empty), the old
  // block wiped; raises zqtc::bad_alloc (the text then empty). `text` may
  // be this text's own c_str().
  void assign(const char* text) {
    if (text != nullptr && !empty() && text == c_str()) return;
    bytes_.clear(true);
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length != 0) bytes_.assign(text, length + 1);
  }
  // The text, "" when empty; valid until the next assign.
  const char* c_str() const noexcept {
    return bytes_.size() != 0 ? reinterpret_cast<const char*>(std::as_const(bytes_).data())
                              : kEmpty;
  }
  bool empty() const noexcept { return bytes_.size() == 0; }
  std::size_t size() const noexcept { return bytes_.size() != 0 ? bytes_.size() - 1 : 0; }

 private:
  static constexpr const char* kEmpty = "";
  DynamicBuffer bytes_;  // the characters and their terminating zero, or nothing
};

}  // namespace Crypto
