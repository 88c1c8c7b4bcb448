// Test helper: tokens as hex text and as byte strings, for the tables of
// the codec and logon tests ("02 00 41" and back; spaces are ignored).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "authentication/shared/manager/codec_parameter.h"

namespace Authentication::testing {

inline std::string bytesFromHex(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  std::string bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

inline std::string hexOf(const std::uint8_t* data, std::size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i != 0) text += ' ';
    text += digits[data[i] >> 4];
    text += digits[data[i] & 0x0F];
  }
  return text;
}

inline std::string hexOf(const std::string& bytes) {
  return hexOf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

inline std::string hexOf(const Crypto::Buffer& buffer) {
  return hexOf(buffer.data(), buffer.size());
}

// The bytes of every view, in order.
inline std::vector<std::string> contentsOf(const CodecParameterList& views) {
  std::vector<std::string> out;
  for (const CodecParameterReference& view : views) {
    const Crypto::Buffer& b = view;
    out.emplace_back(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return out;
}

}  // namespace Authentication::testing
