// The PSE commands (vaultcore_api.h): argument vectors in the manner of a
// command line that make a PSE with a self-signed certificate, prepare one
// for certificate checks, export its certificates and key as PEM text, and
// import and export PKCS #12 files.
#include <fcntl.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/pse_internals.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

// What a command line gave. Options of one letter take a value when the
// command names them in `valued`, else they are flags.
struct CommandLine {
  const char* pse = nullptr;       // -p
  const char* pin = nullptr;       // -x
  const char* password = nullptr;  // -z
  const char* target = nullptr;    // -S PATH (export)
  const char* keys = nullptr;      // -n
  bool save = false;               // -S (flag)
  bool acceptChain = false;        // -a
  bool noRequest = false;          // -noreq
  std::uint32_t bits = 2048;       // -s<bits>
  std::vector<const char*> rest;   // the other arguments
};

// Reads `argv`; false (VC_CMD_USAGE in the last error) for an option the
// command does not know or a value missing. `valued` holds the letters
// whose option takes a value, `flags` those that are flags.
bool parse(const char* function, std::int32_t argc, const char* const* argv, const char* valued,
           const char* flags, bool create, CommandLine& line) {
  if (argc < 0 || (argc > 0 && argv == nullptr)) {
    fail(function, VC_E_INVALID_ARGUMENT, "no arguments");
    return false;
  }
  for (std::int32_t i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (a == nullptr) {
      fail(function, VC_E_INVALID_ARGUMENT, "argument %d is null", i);
      return false;
    }
    if (a[0] != '-' || a[1] == '\0') {
      line.rest.push_back(a);
      continue;
    }
    if (create && std::strcmp(a, "-noreq") == 0) {
      line.noRequest = true;
      continue;
    }
    if (create && a[1] == 's' && a[2] != '\0') {
      char* end = nullptr;
      const unsigned long bits = std::strtoul(a + 2, &end, 10);
      if (*end != '\0' || bits < 2048 || bits > 16384) {
        fail(function, VC_E_INVALID_ARGUMENT, "a key size of 2048 to 16384 bits: %s", a);
        return false;
      }
      line.bits = static_cast<std::uint32_t>(bits);
      continue;
    }
    const char letter = a[1];
    if (a[2] == '\0' && std::strchr(valued, letter) != nullptr) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        fail(function, VC_E_INVALID_ARGUMENT, "%s without its value", a);
        return false;
      }
      const char* value = argv[++i];
      if (letter == 'p') line.pse = value;
      if (letter == 'x') line.pin = value;
      if (letter == 'z') line.password = value;
      if (letter == 'S') line.target = value;
      if (letter == 'n') line.keys = value;
      continue;
    }
    if (a[2] == '\0' && std::strchr(flags, letter) != nullptr) {
      if (letter == 'S') line.save = true;
      if (letter == 'a') line.acceptChain = true;
      continue;
    }
    fail(function, VC_E_INVALID_ARGUMENT, "unknown option %s", a);
    return false;
  }
  return true;
}

std::int32_t usage(const char* function, const char* text) {
  fail(function, VC_E_INVALID_ARGUMENT, "%s", text);
  return VC_CMD_USAGE;
}

OSSL_LIB_CTX* libraryContext() noexcept {
  const LibraryState* s = state();
  return s != nullptr ? s->context : nullptr;
}

// Orders `others` as the chain that leads from `own`: each one issued the
// one before. False when one of them is no link of that chain.
bool orderAsChain(X509* own, STACK_OF(X509) * others) {
  std::vector<X509*> left;
  for (int i = 0; i < sk_X509_num(others); ++i) left.push_back(sk_X509_value(others, i));
  std::vector<X509*> ordered;
  X509* last = own;
  while (!left.empty()) {
    auto issuer = left.end();
    for (auto it = left.begin(); it != left.end(); ++it) {
      if (X509_check_issued(*it, last) == X509_V_OK) {
        issuer = it;
        break;
      }
    }
    if (issuer == left.end()) return false;
    last = *issuer;
    ordered.push_back(last);
    left.erase(issuer);
    // A self-signed certificate ends the chain.
    if (X509_check_issued(last, last) == X509_V_OK && !left.empty()) return false;
  }
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    sk_X509_set(others, static_cast<int>(i), ordered[i]);
  }
  return true;
}

}  // namespace

VC_EXPORT std::int32_t tessanssf_request_create(std::int32_t argc, const char* const* argv) {
  const char* function = "tessanssf_request_create";
  CommandLine line;
  if (!parse(function, argc, argv, "px", "", true, line)) return VC_CMD_USAGE;
  if (!line.noRequest) return usage(function, "certificate requests are not made (-noreq)");
  if (line.rest.size() != 1) return usage(function, "one subject name");
  CommandPse target;
  std::int32_t result = target.open(function, line.pse, line.pin, false, true);
  if (result != VC_CMD_OK) return result;
  result = makeSelfSigned(function, target.pse(), line.rest[0], line.bits, 3650);
  if (result != VC_OK) return commandResult(result);
  return target.save(function);
}

VC_EXPORT std::int32_t tessanssf_verify_pse_create(std::int32_t argc, const char* const* argv) {
  const char* function = "tessanssf_verify_pse_create";
  CommandLine line;
  if (!parse(function, argc, argv, "px", "S", false, line)) return VC_CMD_USAGE;
  if (!line.rest.empty()) return usage(function, "unexpected arguments");
  CommandPse target;
  const std::int32_t result = target.open(function, line.pse, line.pin, line.save, false);
  if (result != VC_CMD_OK) return result;
  return target.made() ? target.save(function) : VC_CMD_OK;
}

VC_EXPORT std::int32_t tessanssf_pse_export_pem(std::int32_t argc, const char* const* argv,
                                                char* text, std::uint32_t size,
                                                std::uint32_t* length) {
  const char* function = "tessanssf_pse_export_pem";
  CommandLine line;
  if (!parse(function, argc, argv, "pxz", "", false, line)) return VC_CMD_USAGE;
  if (!line.rest.empty() || length == nullptr) return usage(function, "unexpected arguments");
  CommandPse source;
  std::int32_t result = source.open(function, line.pse, line.pin, false, false);
  if (result != VC_CMD_OK) return result;
  const VcPse* pse = source.pse();
  if (pse->key == nullptr || pse->own == nullptr) {
    fail(function, VC_E_NO_KEY, "the PSE has no key and own certificate");
    return VC_CMD_NO_KEY;
  }
  std::string pem;
  bool made = appendCertificatePem(pem, pse->own);
  for (int i = 0; made && i < sk_X509_num(pse->chain); ++i) {
    made = appendCertificatePem(pem, sk_X509_value(pse->chain, i));
  }
  made = made && appendKeyPem(pem, pse->key, line.password);
  if (!made) {
    wipeText(pem);
    failWithLibrary(function, VC_E_FAILURE, "PEM encoding");
    return VC_CMD_FAILED;
  }
  if (pem.size() > UINT32_MAX - 1) {
    wipeText(pem);
    fail(function, VC_E_FAILURE, "the text is too long");
    return VC_CMD_FAILED;
  }
  *length = static_cast<std::uint32_t>(pem.size());
  if (text == nullptr || pem.size() > size) {
    wipeText(pem);
    fail(function, VC_E_BUFFER_TOO_SMALL, "%zu bytes needed", pem.size());
    return VC_CMD_OUTPUT_TOO_SMALL;
  }
  std::memcpy(text, pem.data(), pem.size());
  wipeText(pem);
  return VC_CMD_OK;
}

VC_EXPORT std::int32_t tessanssf_pkcs12_import(std::int32_t argc, const char* const* argv,
                                               const std::uint8_t* data, std::uint32_t length) {
  const char* function = "tessanssf_pkcs12_import";
  CommandLine line;
  if (!parse(function, argc, argv, "pxzn", "Sa", false, line)) return VC_CMD_USAGE;
  if (!line.rest.empty()) return usage(function, "unexpected arguments");
  if (line.keys != nullptr && std::strcmp(line.keys, "0") != 0) {
    return usage(function, "-n takes 0 (a file without a key)");
  }
  if (data == nullptr || length == 0 || length > INT32_MAX) {
    return usage(function, "no PKCS #12 data");
  }
  const unsigned char* p = data;
  PKCS12* file = d2i_PKCS12(nullptr, &p, static_cast<long>(length));
  EVP_PKEY* key = nullptr;
  X509* own = nullptr;
  STACK_OF(X509)* others = nullptr;
  const bool parsed =
      file != nullptr &&
      PKCS12_parse(file, line.password != nullptr ? line.password : "", &key, &own, &others) == 1;
  PKCS12_free(file);
  if (!parsed) {
    failWithLibrary(function, VC_E_BAD_DATA, "wrong password or not a PKCS #12 file");
    return VC_CMD_BAD_PKCS12;
  }
  if (others == nullptr) others = sk_X509_new_null();
  const auto release = [&] {
    EVP_PKEY_free(key);
    X509_free(own);
    sk_X509_pop_free(others, X509_free);
  };
  if (others == nullptr) {
    release();
    fail(function, VC_E_NOMEM, "out of memory");
    return VC_CMD_NOMEM;
  }
  const bool withoutKey = key == nullptr || own == nullptr;
  if (withoutKey && line.keys == nullptr) {
    release();
    fail(function, VC_E_NO_KEY, "the file has no key with its certificate");
    return VC_CMD_NO_PRIVATE_KEY;
  }
  if (!withoutKey && X509_check_private_key(own, key) != 1) {
    release();
    failWithLibrary(function, VC_E_BAD_DATA, "the key does not belong to its certificate");
    return VC_CMD_INVALID_CHAIN;
  }
  if (!withoutKey && !line.acceptChain && !orderAsChain(own, others)) {
    release();
    fail(function, VC_E_VERIFY_MISMATCH,
         "the file's certificates are not the chain of its own certificate");
    return VC_CMD_INVALID_CHAIN;
  }
  CommandPse target;
  const std::int32_t opened = target.open(function, line.pse, line.pin, true, false);
  if (opened != VC_CMD_OK) {
    release();
    return opened;
  }
  VcPse* pse = target.pse();
  if (withoutKey) {
    // The certificates of a file without a key are trusted ones.
    if (own != nullptr && sk_X509_push(others, own) > 0) own = nullptr;
    while (sk_X509_num(others) > 0) {
      X509* certificate = sk_X509_shift(others);
      if (sk_X509_push(pse->trusted, certificate) == 0) {
        X509_free(certificate);
        release();
        fail(function, VC_E_NOMEM, "out of memory");
        return VC_CMD_NOMEM;
      }
    }
  } else {
    EVP_PKEY_free(pse->key);
    X509_free(pse->own);
    sk_X509_pop_free(pse->chain, X509_free);
    pse->key = key;
    pse->own = own;
    pse->chain = others;
    key = nullptr;
    own = nullptr;
    others = nullptr;
  }
  release();
  ERR_clear_error();
  return line.save ? target.save(function) : VC_CMD_OK;
}

VC_EXPORT std::int32_t tessanssf_pkcs12_export(std::int32_t argc, const char* const* argv) {
  const char* function = "tessanssf_pkcs12_export";
  CommandLine line;
  if (!parse(function, argc, argv, "pxzS", "", false, line)) return VC_CMD_USAGE;
  if (!line.rest.empty() || line.target == nullptr || *line.target == '\0') {
    return usage(function, "the target file (-S PATH)");
  }
  CommandPse source;
  const std::int32_t opened = source.open(function, line.pse, line.pin, false, false);
  if (opened != VC_CMD_OK) return opened;
  const VcPse* pse = source.pse();
  if (pse->key == nullptr || pse->own == nullptr) {
    fail(function, VC_E_NO_KEY, "the PSE has no key and own certificate");
    return VC_CMD_NO_KEY;
  }
  PKCS12* file = PKCS12_create_ex(line.password != nullptr ? line.password : "", nullptr, pse->key,
                                  pse->own, pse->chain, 0, 0, 0, 0, 0, libraryContext(), nullptr);
  unsigned char* der = nullptr;
  const int derLength = file != nullptr ? i2d_PKCS12(file, &der) : -1;
  PKCS12_free(file);
  if (derLength <= 0) {
    failWithLibrary(function, VC_E_FAILURE, "PKCS #12 encoding");
    return VC_CMD_FAILED;
  }
  // A new file of the user's own; an existing one is never replaced.
  std::int32_t result = VC_CMD_OK;
  const int fd = open(line.target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const bool exists = errno == EEXIST;
    fail(function, VC_E_STATE, "cannot create %s: %s", line.target, std::strerror(errno));
    result = exists ? VC_CMD_FILE_EXISTS : VC_CMD_FILE_WRITE;
  } else {
    int written = 0;
    while (written < derLength) {
      const ssize_t n = write(fd, der + written, static_cast<std::size_t>(derLength - written));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<int>(n);
    }
    const bool synced = written == derLength && fsync(fd) == 0;
    if (close(fd) != 0 || !synced) {
      unlink(line.target);
      fail(function, VC_E_FAILURE, "cannot write %s", line.target);
      result = VC_CMD_FILE_WRITE;
    }
  }
  OPENSSL_clear_free(der, static_cast<std::size_t>(derLength));
  return result;
}
