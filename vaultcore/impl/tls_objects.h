// The key-store (PSE), TLS context, TLS connection and memory-pipe objects
// of the library as it keeps them: OpenSSL's objects behind a marker that
// each entry checks, so that a wrong or released pointer is refused.
//
// A PSE owns its key (EVP_PKEY, which OpenSSL frees with its secret parts
// wiped), its own certificate, its chain and its trusted certificates.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vaultcore/vaultcore_api.h"

namespace vaultcore {

struct VcPse {
  std::uint32_t marker = kMarker;
  EVP_PKEY* key = nullptr;
  X509* own = nullptr;
  STACK_OF(X509)* chain = nullptr;
  STACK_OF(X509)* trusted = nullptr;
  std::uint64_t number = 0;  // its name: "#" and the number (pse_internals.h)
  bool file = false;         // read from a PSE file (tessanssf_profile_open)
  static constexpr std::uint32_t kMarker = 0x56435053u;  // "VCPS"
};

struct VcTlsContext {
  std::uint32_t marker = kMarker;
  SSL_CTX* native = nullptr;
  std::int32_t role = VC_TLS_CLIENT;
  std::vector<std::string> names;  // the server names it answers as a virtual host
  static constexpr std::uint32_t kMarker = 0x56435443u;  // "VCTC"
};

struct VcTlsConnection {
  std::uint32_t marker = kMarker;
  SSL* native = nullptr;
  bool started = false;  // its side is set
  std::int32_t sniMatch = VC_SNI_OFF;  // set by the virtual hosts' choice
  static constexpr std::uint32_t kMarker = 0x56435443u + 1;
};

struct VcMemPipe {
  std::uint32_t marker = kMarker;
  BIO* bio = nullptr;
  static constexpr std::uint32_t kMarker = 0x56434d50u;  // "VCMP"
};

struct VcVhosts {
  std::uint32_t marker = kMarker;
  struct Host {
    SSL_CTX* native;  // a reference of the virtual hosts
    std::vector<std::string> names;
  };
  std::vector<Host> hosts;
  static constexpr std::uint32_t kMarker = 0x56435648u;  // "VCVH"
};

namespace impl {

// `object` when it carries its kind's marker, else null.
template <class T>
T* checkedTls(T* object) noexcept {
  return object != nullptr && object->marker == T::kMarker ? object : nullptr;
}

// The OpenSSL certificate behind a library certificate.
inline X509* x509Of(VcCertificate* c) noexcept { return reinterpret_cast<X509*>(c); }
inline const X509* x509Of(const VcCertificate* c) noexcept {
  return reinterpret_cast<const X509*>(c);
}

// Gives `x509` a random positive 127-bit serial number.
bool setRandomSerial(X509* x509, OSSL_LIB_CTX* context) noexcept;

// Copies `text` (of `length` bytes) into `out` of `*size` bytes with a
// terminator; VC_E_BUFFER_TOO_SMALL with the length needed in `*size` when
// it does not fit. `*size` is the length written.
std::int32_t putText(const char* function, const char* text, std::size_t length, char* out,
                     std::uint32_t* size) noexcept;

}  // namespace impl
}  // namespace vaultcore
