#include "crypto/shared/tls/pem_loading.h"

#include <string_view>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/base64.h"
#include "zqt/base/msgarg.h"

namespace Crypto::CryptoUtil {
namespace {

constexpr std::string_view kAnyBegin = "-----BEGIN";
constexpr std::string_view kCertificateBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kCertificateEnd = "-----END CERTIFICATE-----";
constexpr std::string_view kTrustedBegin = "-----BEGIN TRUSTED CERTIFICATE-----";
constexpr std::string_view kTrustedEnd = "-----END TRUSTED CERTIFICATE-----";

struct KeyBoundaries {
  std::string_view begin;
  std::string_view end;
  KeyKind kind;
  const char* trace;
};

// In the order they are looked for.
constexpr KeyBoundaries kKeys[] = {
    {"-----BEGIN RSA PRIVATE KEY-----", "-----END RSA PRIVATE KEY-----", RsaOrPkcs8Key,
     "found private key (pkcs5)"},
    {"-----BEGIN PRIVATE KEY-----", "-----END PRIVATE KEY-----", RsaOrPkcs8Key,
     "found private key (pkcs8)"},
    {"-----BEGIN DSA PRIVATE KEY-----", "-----END DSA PRIVATE KEY-----", DsaKey,
     "found private key (dsa)"},
    {"-----BEGIN ENCRYPTED PRIVATE KEY-----", "-----END ENCRYPTED PRIVATE KEY-----", EncryptedKey,
     "found private key (encrypted)"},
};

bool isLayout(char c) noexcept { return c == '\r' || c == '\n' || c == ' '; }

// What the searches of a normalised text look at, without a copy: the text
// from its first begin marker on (normalizePEM changes nothing there), or
// the whole text when it has none.
std::string_view searched(std::string_view text) noexcept {
  const std::size_t marker = text.find(kAnyBegin);
  return marker == std::string_view::npos ? text : text.substr(marker);
}

// Whether the normalised text begins with `line`: only layout characters
// stand before the first begin marker, and the marker opens `line`.
bool beginsWith(std::string_view text, std::string_view line) noexcept {
  const std::size_t marker = text.find(kAnyBegin);
  if (marker == std::string_view::npos) return false;
  for (std::size_t i = 0; i < marker; ++i) {
    if (!isLayout(text[i])) return false;
  }
  return text.substr(marker, line.size()) == line;
}

void appendBlocks(std::string_view text, std::string_view begin, std::string_view end,
                  std::size_t skipAfterEnd, zqtc::vector<zqtc::string>& blocks) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t first = text.find(begin, at);
    if (first == std::string_view::npos) return;
    const std::size_t last = text.find(end, first);
    if (last == std::string_view::npos) return;
    const std::size_t stop = last + end.size();
    blocks.push_back(zqtc::string(text.data() + first, stop - first, Crypto::getAllocator()));
    at = stop + skipAfterEnd;
    if (at >= text.size()) return;
  }
}

[[noreturn]] void invalidFormat(const char* input, const char* messageTemplate,
                                const zqtc::exception* cause) {
  CertificateDefinitionInvalidException e(messageTemplate, __FILE__, __LINE__);
  e << zqtc::msgarg_text("in", input);
  if (cause != nullptr) e << *cause;
  e.raise();
}

}  // namespace

void normalizePEM(zqtc::string& text) {
  const std::string_view view(text.data(), text.size());
  const std::size_t marker = view.find(kAnyBegin);
  if (marker == std::string_view::npos) return;
  zqtc::string lead(text.get_allocator());
  for (std::size_t i = 0; i < marker; ++i) {
    if (!isLayout(view[i])) lead.push_back(view[i]);
  }
  if (lead.size() == marker) return;
  text.replace(0, marker, lead.data(), lead.size());
}

void decodeCertificatePEM(const char* text, std::size_t, DynamicBuffer& der) {
  const std::string_view input(text != nullptr ? text : "");
  const bool trusted = !beginsWith(input, kCertificateBegin);
  const std::string_view begin = trusted ? kTrustedBegin : kCertificateBegin;
  const std::string_view end = trusted ? kTrustedEnd : kCertificateEnd;
  const std::string_view rest = searched(input);
  const std::size_t endAt = rest.find(end);
  if (!beginsWith(input, begin) || endAt == std::string_view::npos) {
    invalidFormat(input.data(), "Invalid certificate format: $in$", nullptr);
  }
  // The begin line and the first end line go; so does every line break
  // and blank. Whatever follows the end line stays and is decoded too.
  DynamicBuffer base64(Crypto::getAllocator());
  base64.resize(rest.size(), false, false);
  std::size_t n = 0;
  for (std::size_t i = begin.size(); i < rest.size(); ++i) {
    if (i == endAt) {
      i += end.size() - 1;
      continue;
    }
    if (!isLayout(rest[i])) base64.data()[n++] = static_cast<std::uint8_t>(rest[i]);
  }
  try {
    Primitive::Base64::decodeToBuffer(reinterpret_cast<const char*>(base64.data()), n, der, false);
  } catch (const zqtc::exception& cause) {
    invalidFormat(input.data(),
                  trusted ? "Invalid certificate format: $in$"
                          : "Invalid certificate format: $in$ (Base64 decoding of certificate "
                            "failed)",
                  &cause);
  }
}

void extractCertificatesPEM(const char* text, zqtc::vector<zqtc::string>& blocks) {
  const std::string_view rest = searched(text != nullptr ? text : "");
  appendBlocks(rest, kCertificateBegin, kCertificateEnd, 0, blocks);
  appendBlocks(rest, kTrustedBegin, kTrustedEnd, 1, blocks);
}

KeyKind extractPrivateKeyAndCertificatesPEM(const char* text, zqtc::vector<zqtc::string>& blocks,
                                            zqtc::string& key) {
  const std::string_view rest = searched(text != nullptr ? text : "");
  const KeyBoundaries* found = nullptr;
  std::size_t at = std::string_view::npos;
  for (const KeyBoundaries& kind : kKeys) {
    at = rest.find(kind.begin);
    if (at != std::string_view::npos) {
      found = &kind;
      break;
    }
  }
  if (found == nullptr) {
    MissingPrivateKeyException e("No private key given in own certificate", __FILE__, __LINE__);
    e.raise();
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << found->trace;
  const std::size_t last = rest.find(found->end, at);
  if (last != std::string_view::npos) {
    const std::size_t stop = last + found->end.size();
    key.assign(rest.data() + at, stop - at);
  }
  extractCertificatesPEM(rest.data(), blocks);
  return found->kind;
}

KeyKind splitOwnCertificatePEM(const char* text, zqtc::vector<zqtc::string>& blocks) {
  zqtc::string key(Crypto::getAllocator());
  struct Wipe {
    zqtc::string& text;
    ~Wipe() {
      if (!text.empty()) secureZero(const_cast<char*>(text.data()), text.size());
    }
  } wipe{key};
  return extractPrivateKeyAndCertificatesPEM(text, blocks, key);
}

int secureZero(void* data, std::size_t length) noexcept {
  wipeMemory(data, length);
  return 0;
}

}  // namespace Crypto::CryptoUtil
