#include "crypto/shared/primitive/base64.h"

#include <array>

#include "crypto/shared/common/buffer.h"
#include "zqt/base/exception.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Primitive {

namespace {

constexpr char STANDARD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char URL_SAFE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t INVALID = 255;

// Character to 6-bit value; INVALID for characters outside the alphabet,
// 0 for "=".
constexpr std::array<std::uint8_t, 256> decodingTable(const char* alphabet) {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = INVALID;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  table['='] = 0;
  return table;
}

constexpr std::array<std::uint8_t, 256> STANDARD_DECODING = decodingTable(STANDARD);
constexpr std::array<std::uint8_t, 256> URL_SAFE_DECODING = decodingTable(URL_SAFE);

[[noreturn]] void failDecode() {
  zqtc::raise_exception(zqtc::runtime_error(__FILE__, __LINE__, "failed to decode"));
}

}  // namespace

void Base64::checkInput(const void* input, std::size_t size, bool forDecoding) {
  if (input == nullptr) {
    zqtc::raise_exception(zqtc::invalid_argument(__FILE__, __LINE__, "input is NULL"));
  }
  if (size == 0) zqtc::raise_exception(zqtc::invalid_argument(__FILE__, __LINE__, "size is 0"));
  if (forDecoding && size % 4 != 0) {
    zqtc::raise_exception(zqtc::invalid_argument(__FILE__, __LINE__, "invalid size"));
  }
}

void Base64::encode(const void* input, std::size_t size, zqtc::string& output, bool urlSafe) {
  checkInput(input, size, false);
  const char* alphabet = urlSafe ? URL_SAFE : STANDARD;
  const auto* in = static_cast<const std::uint8_t*>(input);
  output.clear();
  output.resize_uninitialized(4 * ((size + 2) / 3), false);
  char* out = output.begin();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    *out++ = alphabet[b0 >> 2];
    *out++ = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *out++ = alphabet[((b1 & 15) << 2) | (b2 >> 6)];
    *out++ = alphabet[b2 & 63];
  }
  const std::size_t rest = size - i;
  if (rest == 1) {
    const std::uint32_t b0 = in[i];
    *out++ = alphabet[b0 >> 2];
    *out++ = alphabet[(b0 & 3) << 4];
    if (urlSafe) {
      output.resize(output.size() - 2);
    } else {
      *out++ = '=';
      *out++ = '=';
    }
  } else if (rest == 2) {
    const std::uint32_t b0 = in[i], b1 = in[i + 1];
    *out++ = alphabet[b0 >> 2];
    *out++ = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *out++ = alphabet[(b1 & 15) << 2];
    if (urlSafe) {
      output.resize(output.size() - 1);
    } else {
      *out++ = '=';
    }
  }
}

void Base64::decode(const char* text, std::size_t textLength, void* output,
                    std::size_t outputLength, bool urlSafe) {
  const std::array<std::uint8_t, 256>& table = urlSafe ? URL_SAFE_DECODING : STANDARD_DECODING;
  auto* out = static_cast<std::uint8_t*>(output);
  std::uint8_t* const end = out + outputLength;
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  std::size_t group = 0;
  const std::size_t groups = textLength / 4;
  for (; group < groups; ++group) {
    const std::uint8_t a = table[in[4 * group]], b = table[in[4 * group + 1]],
                       c = table[in[4 * group + 2]], d = table[in[4 * group + 3]];
    if (a == INVALID || b == INVALID || c == INVALID || d == INVALID) failDecode();
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(a << 2 | b >> 4),
                                   static_cast<std::uint8_t>(b << 4 | c >> 2),
                                   static_cast<std::uint8_t>(c << 6 | d)};
    const std::size_t left = static_cast<std::size_t>(end - out);
    if (group + 1 < groups) {
      if (left < 3) break;
      out[0] = bytes[0];
      out[1] = bytes[1];
      out[2] = bytes[2];
      out += 3;
      continue;
    }
    // The last group gives as many bytes as still fit: 1, 2 or 3.
    if (left < 1 || left > 3) break;
    for (std::size_t k = 0; k < left; ++k) *out++ = bytes[k];
  }
  if (out != end || group != groups) {
    zqtc::raise_exception(zqtc::logic_error(__FILE__, __LINE__, "out_end - out"));
  }
}

std::size_t Base64::decodedLength(const char* text, std::size_t textLength) {
  if (text == nullptr) return 0;
  std::size_t length = textLength / 4 * 3;
  for (std::size_t k = 0; k < textLength && text[textLength - 1 - k] == '='; ++k) {
    if (k == 2) zqtc::raise_exception(zqtc::invalid_argument(__FILE__, __LINE__, "invalid padding"));
    if (length > 0) --length;
  }
  return length;
}

void Base64::decodeToBuffer(const char* text, std::size_t textLength, DynamicBuffer& output,
                            bool terminate) {
  checkInput(text, textLength, true);
  const std::size_t length = decodedLength(text, textLength);
  output.resize(length + (terminate ? 1 : 0), false, true);
  decode(text, textLength, output.data(), length);
  output.setSizeUsed(length);
  if (terminate) output.data()[length] = 0;
}

}  // namespace Crypto::Primitive
