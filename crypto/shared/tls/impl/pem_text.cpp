#include "crypto/shared/tls/pem_text.h"

#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/primitive/base64.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::PEM {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

[[noreturn]] void malformed() {
  zqtc::runtime_error e(__FILE__, __LINE__, "malformed PEM block");
  zqtc::raise_exception(e);
}

}  // namespace

void splitBlocks(std::string_view text, zqtc::vector<Block>& blocks) {
  std::size_t at = 0;
  while ((at = text.find(kBegin, at)) != std::string_view::npos) {
    const std::size_t labelStart = at + kBegin.size();
    const std::size_t labelEnd = text.find(kDashes, labelStart);
    if (labelEnd == std::string_view::npos) malformed();
    const std::string_view label = text.substr(labelStart, labelEnd - labelStart);
    const std::size_t bodyStart = labelEnd + kDashes.size();
    std::size_t end = bodyStart;
    for (;;) {
      end = text.find(kEnd, end);
      if (end == std::string_view::npos) malformed();
      if (text.substr(end + kEnd.size(), label.size()) == label &&
          text.substr(end + kEnd.size() + label.size(), kDashes.size()) == kDashes) {
        break;
      }
      end += kEnd.size();
    }
    const std::size_t blockEnd = end + kEnd.size() + label.size() + kDashes.size();
    blocks.push_back(Block{label, text.substr(at, blockEnd - at),
                           text.substr(bodyStart, end - bodyStart)});
    at = blockEnd;
  }
}

void decodeBlock(const Block& block, Buffer& der) {
  // The base64 without its line breaks and blanks.
  DynamicBuffer compact(Crypto::getAllocator());
  compact.resize(block.body.size(), false, false);
  std::size_t n = 0;
  for (const char c : block.body) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    compact.data()[n++] = static_cast<std::uint8_t>(c);
  }
  if (n == 0 || n % 4 != 0) malformed();
  const char* base64 = reinterpret_cast<const char*>(compact.data());
  const std::size_t length = Primitive::Base64::decodedLength(base64, n);
  der.resize(length, false, false);
  Primitive::Base64::decode(base64, n, der.data(), length);
  der.setSizeUsed(length);
}

bool isCertificate(std::string_view label) noexcept {
  return label == "CERTIFICATE" || label == "X509 CERTIFICATE" || label == "TRUSTED CERTIFICATE";
}

bool isPrivateKey(std::string_view label) noexcept {
  return label == "PRIVATE KEY" || label == "ENCRYPTED PRIVATE KEY" || label == "RSA PRIVATE KEY" ||
         label == "DSA PRIVATE KEY" || label == "EC PRIVATE KEY";
}

}  // namespace Crypto::PEM
