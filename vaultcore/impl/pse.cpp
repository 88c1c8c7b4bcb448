// The key stores (PSE): in memory, and their files (docs/pse-file.md).
//
// A PSE file is text: the line "CALDER-PSE 1", then PEM blocks, each after
// a line naming its part ("own:", "chain:", "trusted:", "key:"). The key is
// PKCS #8, enciphered under the PIN (AES-256-CBC, PBKDF2) when one is given.
// Files are written as a new file 0600 beside the old one, synced and
// renamed into place; a file is read only when it is a regular file of the
// user that group and others cannot read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/pse_internals.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

constexpr const char* kFirstLine = "CALDER-PSE 1\n";

STACK_OF(X509)* listOf(VcPse* pse, std::int32_t kind) noexcept {
  if (kind == VC_PSE_CHAIN) return pse->chain;
  if (kind == VC_PSE_TRUSTED) return pse->trusted;
  return nullptr;
}
const STACK_OF(X509)* listOf(const VcPse* pse, std::int32_t kind) noexcept {
  return listOf(const_cast<VcPse*>(pse), kind);
}

std::int32_t addCertificate(const char* function, VcPse* pse, std::int32_t kind, X509* x509) {
  if (kind == VC_PSE_OWN) {
    if (pse->key != nullptr && X509_check_private_key(x509, pse->key) != 1) {
      ERR_clear_error();
      X509_free(x509);
      return fail(function, VC_E_BAD_DATA, "the certificate does not belong to the key");
    }
    X509_free(pse->own);
    pse->own = x509;
    return VC_OK;
  }
  STACK_OF(X509)* list = listOf(pse, kind);
  if (list == nullptr) {
    X509_free(x509);
    return fail(function, VC_E_INVALID_ARGUMENT, "unknown kind %d", kind);
  }
  if (sk_X509_push(list, x509) == 0) {
    X509_free(x509);
    return fail(function, VC_E_NOMEM, "out of memory");
  }
  return VC_OK;
}

std::int32_t setKey(const char* function, VcPse* pse, EVP_PKEY* key) {
  if (pse->own != nullptr && X509_check_private_key(pse->own, key) != 1) {
    ERR_clear_error();
    EVP_PKEY_free(key);
    return fail(function, VC_E_BAD_DATA, "the key does not belong to the own certificate");
  }
  EVP_PKEY_free(pse->key);
  pse->key = key;
  return VC_OK;
}

}  // namespace

namespace vaultcore::impl {

bool appendCertificatePem(std::string& out, X509* x509) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr || PEM_write_bio_X509(bio, x509) != 1) {
    BIO_free(bio);
    return false;
  }
  char* data = nullptr;
  const long n = BIO_ctrl(bio, BIO_CTRL_INFO, 0, static_cast<void*>(&data));
  out.append(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return true;
}

bool appendKeyPem(std::string& out, EVP_PKEY* key, const char* pin) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return false;
  const bool withPin = pin != nullptr && *pin != '\0';
  const LibraryState* s = state();
  EVP_CIPHER* cipher =
      withPin ? EVP_CIPHER_fetch(s != nullptr ? s->context : nullptr, "AES-256-CBC", nullptr)
              : nullptr;
  const bool written =
      (!withPin || cipher != nullptr) &&
      PEM_write_bio_PKCS8PrivateKey(bio, key, cipher, nullptr, 0, nullptr,
                                    const_cast<char*>(withPin ? pin : nullptr)) == 1;
  EVP_CIPHER_free(cipher);
  if (written) {
    char* data = nullptr;
    const long n = BIO_ctrl(bio, BIO_CTRL_INFO, 0, static_cast<void*>(&data));
    out.append(data, static_cast<std::size_t>(n));
    OPENSSL_cleanse(data, static_cast<std::size_t>(n));
  }
  BIO_free(bio);
  return written;
}

void wipeText(std::string& text) noexcept {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace vaultcore::impl

namespace {

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole file, refused unless a regular file of the user that group
// and others cannot read. Not following a link.
std::int32_t readPrivateFile(const char* function, const char* path, std::string& text) {
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return fail(function, errno == ENOENT ? VC_E_UNKNOWN_NAME : VC_E_FAILURE, "cannot open %s: %s",
                path, std::strerror(errno));
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return fail(function, VC_E_FAILURE, "%s is not a regular file", path);
  }
  if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    close(fd);
    return fail(function, VC_E_FAILURE,
                "%s must belong to the user and be readable by nobody else (mode 0600)", path);
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      wipeText(text);
      return fail(function, VC_E_FAILURE, "cannot read %s", path);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  OPENSSL_cleanse(chunk, sizeof chunk);
  close(fd);
  return VC_OK;
}

}  // namespace

VC_EXPORT std::int32_t tessanpse_mem_new(VcPse** pse) {
  if (pse == nullptr) return fail("tessanpse_mem_new", VC_E_INVALID_ARGUMENT, "no out parameter");
  *pse = nullptr;
  auto* made = new (std::nothrow) VcPse;
  if (made == nullptr) return fail("tessanpse_mem_new", VC_E_NOMEM, "out of memory");
  made->chain = sk_X509_new_null();
  made->trusted = sk_X509_new_null();
  if (made->chain == nullptr || made->trusted == nullptr) {
    sk_X509_free(made->chain);
    sk_X509_free(made->trusted);
    delete made;
    return fail("tessanpse_mem_new", VC_E_NOMEM, "out of memory");
  }
  registerPse(made);
  *pse = made;
  return VC_OK;
}

VC_EXPORT void tessanpse_mem_free(VcPse* pse) {
  if (checkedTls(pse) == nullptr) return;
  unregisterPse(pse);
  EVP_PKEY_free(pse->key);
  X509_free(pse->own);
  sk_X509_pop_free(pse->chain, X509_free);
  sk_X509_pop_free(pse->trusted, X509_free);
  pse->marker = 0;
  delete pse;
}

VC_EXPORT std::int32_t tessanpse_mem_add_cert(VcPse* pse, std::int32_t kind,
                                              const std::uint8_t* der, std::uint32_t length) {
  const char* function = "tessanpse_mem_add_cert";
  if (checkedTls(pse) == nullptr || der == nullptr || length == 0 || length > INT_MAX) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE or no certificate");
  }
  const LibraryState* s = state();
  X509* x509 = X509_new_ex(s != nullptr ? s->context : nullptr, nullptr);
  const unsigned char* at = der;
  if (x509 == nullptr || d2i_X509(&x509, &at, static_cast<long>(length)) == nullptr ||
      at != der + length) {
    X509_free(x509);
    return failWithLibrary(function, VC_E_BAD_DATA, "DER certificate decoding");
  }
  return addCertificate(function, pse, kind, x509);
}

VC_EXPORT std::int32_t tessanpse_mem_add_key(VcPse* pse, const std::uint8_t* blob,
                                             std::uint32_t length) {
  const char* function = "tessanpse_mem_add_key";
  if (checkedTls(pse) == nullptr || blob == nullptr || length == 0 || length > INT_MAX) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE or no key");
  }
  const LibraryState* s = state();
  OSSL_LIB_CTX* context = s != nullptr ? s->context : nullptr;
  EVP_PKEY* key = nullptr;
  BIO* bio = BIO_new_mem_buf(blob, static_cast<int>(length));
  if (bio != nullptr) key = PEM_read_bio_PrivateKey_ex(bio, nullptr, nullptr, nullptr, context, nullptr);
  BIO_free(bio);
  if (key == nullptr) {
    ERR_clear_error();
    const unsigned char* at = blob;
    key = d2i_AutoPrivateKey_ex(nullptr, &at, static_cast<long>(length), context, nullptr);
  }
  if (key == nullptr) return failWithLibrary(function, VC_E_BAD_DATA, "private key decoding");
  return setKey(function, pse, key);
}

VC_EXPORT std::int32_t tessanpse_mem_find_cert(const VcPse* pse, std::int32_t kind,
                                               std::uint32_t index, VcCertificate** out) {
  const char* function = "tessanpse_mem_find_cert";
  if (checkedTls(pse) == nullptr || out == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE or no out parameter");
  }
  *out = nullptr;
  X509* found = nullptr;
  if (kind == VC_PSE_OWN) {
    found = index == 0 ? pse->own : nullptr;
  } else if (const STACK_OF(X509)* list = listOf(pse, kind)) {
    if (index < static_cast<std::uint32_t>(sk_X509_num(list))) {
      found = sk_X509_value(list, static_cast<int>(index));
    }
  } else {
    return fail(function, VC_E_INVALID_ARGUMENT, "unknown kind %d", kind);
  }
  if (found == nullptr) return VC_E_UNKNOWN_NAME;
  X509_up_ref(found);
  *out = reinterpret_cast<VcCertificate*>(found);
  return VC_OK;
}

VC_EXPORT std::int32_t tessanpse_mem_list(const VcPse* pse) {
  if (checkedTls(pse) == nullptr) {
    return fail("tessanpse_mem_list", VC_E_INVALID_ARGUMENT, "not a PSE");
  }
  return pse->key != nullptr ? 1 : 0;
}

VC_EXPORT std::int32_t tessanssf_profile_open(const char* path, const char* pin, VcPse** pse) {
  const char* function = "tessanssf_profile_open";
  if (path == nullptr || pse == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no path or no out parameter");
  }
  *pse = nullptr;
  if (path[0] == '#') {
    *pse = takeExported(path, std::strlen(path));
    return *pse != nullptr ? VC_OK
                           : fail(function, VC_E_UNKNOWN_NAME, "no memory PSE %s to open", path);
  }
  std::string text;
  std::int32_t result = readPrivateFile(function, path, text);
  if (result != VC_OK) return result;
  if (text.compare(0, std::strlen(kFirstLine), kFirstLine) != 0) {
    wipeText(text);
    return fail(function, VC_E_BAD_DATA, "%s is not a PSE file", path);
  }
  VcPse* made = nullptr;
  if ((result = tessanpse_mem_new(&made)) != VC_OK) {
    wipeText(text);
    return result;
  }
  const LibraryState* s = state();
  OSSL_LIB_CTX* context = s != nullptr ? s->context : nullptr;
  std::int32_t kind = -1;
  bool isKey = false;
  std::size_t at = std::strlen(kFirstLine);
  while (result == VC_OK && at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line == "own:" || line == "chain:" || line == "trusted:" || line == "key:") {
      isKey = line == "key:";
      kind = line == "own:" ? VC_PSE_OWN : line == "chain:" ? VC_PSE_CHAIN : VC_PSE_TRUSTED;
      at = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    if (line.rfind("-----BEGIN ", 0) != 0) {
      at = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    const std::size_t close = text.find("-----END ", at);
    const std::size_t blockEnd = close == std::string::npos ? std::string::npos
                                                            : text.find('\n', close);
    if (kind < 0 || close == std::string::npos) {
      result = fail(function, VC_E_BAD_DATA, "%s: a PEM block outside its part", path);
      break;
    }
    const std::size_t length = (blockEnd == std::string::npos ? text.size() : blockEnd + 1) - at;
    BIO* bio = BIO_new_mem_buf(text.data() + at, static_cast<int>(length));
    if (isKey) {
      EVP_PKEY* key = bio == nullptr ? nullptr
                                     : PEM_read_bio_PrivateKey_ex(bio, nullptr, nullptr,
                                                                  const_cast<char*>(pin != nullptr ? pin : ""),
                                                                  context, nullptr);
      // An enciphered key the PIN does not open is a matter of the PIN.
      const bool enciphered = text.compare(at, 30, "-----BEGIN ENCRYPTED PRIVATE K") == 0;
      result = key == nullptr ? failWithLibrary(function, enciphered ? VC_E_NO_KEY : VC_E_BAD_DATA,
                                                "the key cannot be read (wrong PIN?)")
                              : setKey(function, made, key);
    } else {
      X509* x509 = bio == nullptr ? nullptr : PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
      result = x509 == nullptr ? failWithLibrary(function, VC_E_BAD_DATA, "certificate decoding")
                               : addCertificate(function, made, kind, x509);
    }
    BIO_free(bio);
    at += length;
  }
  wipeText(text);
  if (result != VC_OK) {
    tessanpse_mem_free(made);
    return result;
  }
  made->file = true;
  *pse = made;
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_profile_create(const char* path, const char* pin,
                                                const VcPse* pse) {
  const char* function = "tessanssf_profile_create";
  if (path == nullptr || checkedTls(pse) == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no path or no PSE");
  }
  std::string text(kFirstLine);
  bool ok = true;
  if (pse->own != nullptr) ok = (text += "own:\n", appendCertificatePem(text, pse->own));
  for (int i = 0; ok && i < sk_X509_num(pse->chain); ++i) {
    text += "chain:\n";
    ok = appendCertificatePem(text, sk_X509_value(pse->chain, i));
  }
  for (int i = 0; ok && i < sk_X509_num(pse->trusted); ++i) {
    text += "trusted:\n";
    ok = appendCertificatePem(text, sk_X509_value(pse->trusted, i));
  }
  if (ok && pse->key != nullptr) ok = (text += "key:\n", appendKeyPem(text, pse->key, pin));
  if (!ok) {
    wipeText(text);
    return failWithLibrary(function, VC_E_FAILURE, "PEM encoding");
  }
  const std::string temporary = std::string(path) + ".tmp";
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    wipeText(text);
    return fail(function, VC_E_FAILURE, "cannot create %s: %s", temporary.c_str(),
                std::strerror(errno));
  }
  const bool written = fchmod(fd, 0600) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  wipeText(text);
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    return fail(function, VC_E_FAILURE, "cannot write %s: %s", path, std::strerror(errno));
  }
  const std::string directory(path, std::strrchr(path, '/') != nullptr
                                        ? static_cast<std::size_t>(std::strrchr(path, '/') - path)
                                        : 0);
  const int dir = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return VC_OK;
}

namespace vaultcore::impl {

bool setRandomSerial(X509* x509, OSSL_LIB_CTX* context) noexcept {
  unsigned char serial[16];
  if (RAND_bytes_ex(context, serial, sizeof serial, 0) != 1) return false;
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool set =
      number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x509)) != nullptr;
  BN_free(number);
  return set;
}

}  // namespace vaultcore::impl

namespace vaultcore::impl {

std::int32_t makeSelfSigned(const char* function, VcPse* pse, const char* subject,
                            std::uint32_t bits, std::uint32_t days) {
  if (checkedTls(pse) == nullptr || subject == nullptr || bits < 2048 || bits > 16384 ||
      days == 0) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE, no subject or a key size out of range");
  }
  const LibraryState* s = state();
  OSSL_LIB_CTX* context = s != nullptr ? s->context : nullptr;
  EVP_PKEY* key = EVP_PKEY_Q_keygen(context, nullptr, "RSA", static_cast<std::size_t>(bits));
  X509* x509 = X509_new_ex(context, nullptr);
  X509_NAME* name = X509_NAME_new();
  bool ok = key != nullptr && x509 != nullptr && name != nullptr;
  // "CN=a,O=b" lists the name's parts from the last to the first (RFC
  // 4514): each goes in front of those before it.
  std::string rest(subject);
  while (ok && !rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const std::size_t equals = item.find('=');
    ok = equals != std::string::npos &&
         X509_NAME_add_entry_by_txt(
             name, item.substr(0, equals).c_str(), MBSTRING_UTF8,
             reinterpret_cast<const unsigned char*>(item.c_str() + equals + 1), -1, 0, 0) == 1;
  }
  ok = ok && setRandomSerial(x509, context) && X509_set_version(x509, X509_VERSION_3) == 1 &&
       X509_set_subject_name(x509, name) == 1 && X509_set_issuer_name(x509, name) == 1 &&
       X509_gmtime_adj(X509_getm_notBefore(x509), 0) &&
       X509_gmtime_adj(X509_getm_notAfter(x509), static_cast<long>(days) * 86400) &&
       X509_set_pubkey(x509, key) == 1 && X509_sign(x509, key, EVP_sha256()) > 0;
  X509_NAME_free(name);
  if (!ok) {
    X509_free(x509);
    EVP_PKEY_free(key);
    return failWithLibrary(function, VC_E_FAILURE, "self-signed certificate");
  }
  EVP_PKEY_free(pse->key);
  X509_free(pse->own);
  pse->key = key;
  pse->own = x509;
  return VC_OK;
}

}  // namespace vaultcore::impl

namespace {

// Whether `scheme` (null: any) is the one of `key`: PKCS #1 v1.5 for RSA,
// DSA for DSA and EC keys (ECDSA).
bool schemeFits(const char* scheme, const EVP_PKEY* key) noexcept {
  if (scheme == nullptr) return true;
  const bool rsa = EVP_PKEY_is_a(key, "RSA") == 1;
  if (std::strcmp(scheme, VC_SCHEME_PKCS1) == 0) return rsa;
  if (std::strcmp(scheme, VC_SCHEME_DSA) == 0) {
    return EVP_PKEY_is_a(key, "EC") == 1 || EVP_PKEY_is_a(key, "DSA") == 1;
  }
  return false;
}

}  // namespace

VC_EXPORT std::int32_t tessanssf_sign_data(const VcPse* pse, const char* scheme, const char* hash,
                                           const std::uint8_t* data, std::uint32_t length,
                                           std::uint8_t* signature, std::uint32_t* size) {
  const char* function = "tessanssf_sign_data";
  if (checkedTls(pse) == nullptr || hash == nullptr || size == nullptr ||
      (data == nullptr && length > 0)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE, hash or length");
  }
  if (pse->key == nullptr) return fail(function, VC_E_NO_KEY, "the PSE has no private key");
  if (!schemeFits(scheme, pse->key)) {
    return fail(function, VC_E_NOT_SUPPORTED, "the key does not sign with the scheme %s", scheme);
  }
  const LibraryState* s = state();
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  std::size_t needed = 0;
  bool ok = md != nullptr &&
            EVP_DigestSignInit_ex(md, nullptr, hash, s != nullptr ? s->context : nullptr, nullptr,
                                  pse->key, nullptr) == 1 &&
            EVP_DigestSign(md, nullptr, &needed, data, length) == 1;
  if (ok && (signature == nullptr || needed > *size)) {
    EVP_MD_CTX_free(md);
    *size = static_cast<std::uint32_t>(needed);
    return VC_E_BUFFER_TOO_SMALL;
  }
  std::size_t written = *size;
  ok = ok && EVP_DigestSign(md, signature, &written, data, length) == 1;
  EVP_MD_CTX_free(md);
  if (!ok) return failWithLibrary(function, VC_E_FAILURE, "EVP_DigestSign");
  *size = static_cast<std::uint32_t>(written);
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_verify_data(const VcCertificate* certificate, const char* scheme,
                                             const char* hash, const std::uint8_t* data,
                                             std::uint32_t length, const std::uint8_t* signature,
                                             std::uint32_t size) {
  const char* function = "tessanssf_verify_data";
  if (certificate == nullptr || hash == nullptr || signature == nullptr ||
      (data == nullptr && length > 0)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no certificate, hash or signature");
  }
  const LibraryState* s = state();
  EVP_PKEY* key = X509_get0_pubkey(x509Of(certificate));
  if (key != nullptr && !schemeFits(scheme, key)) {
    return fail(function, VC_E_NOT_SUPPORTED, "the key does not sign with the scheme %s", scheme);
  }
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  const bool ready = key != nullptr && md != nullptr &&
                     EVP_DigestVerifyInit_ex(md, nullptr, hash, s != nullptr ? s->context : nullptr,
                                             nullptr, key, nullptr) == 1;
  const int verified = ready ? EVP_DigestVerify(md, signature, size, data, length) : -1;
  EVP_MD_CTX_free(md);
  if (!ready) return failWithLibrary(function, VC_E_FAILURE, "EVP_DigestVerifyInit");
  ERR_clear_error();
  return verified == 1 ? VC_OK : VC_E_VERIFY_MISMATCH;
}

VC_EXPORT std::int32_t tessanssf_cert_get_validity(const VcCertificate* certificate,
                                                   std::int64_t when) {
  const char* function = "tessanssf_cert_get_validity";
  if (certificate == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no certificate");
  time_t at = when != 0 ? static_cast<time_t>(when) : time(nullptr);
  const X509* x509 = x509Of(certificate);
  // X509_cmp_time: -1 when the time given is earlier, 0 on an unreadable
  // time.
  const int started = X509_cmp_time(X509_get0_notBefore(x509), &at);
  const int ends = X509_cmp_time(X509_get0_notAfter(x509), &at);
  ERR_clear_error();
  if (started == 0 || ends == 0) {
    return fail(function, VC_E_BAD_DATA, "the validity period cannot be read");
  }
  if (started > 0) return fail(function, VC_E_VERIFY_MISMATCH, "certificate is not yet valid");
  if (ends < 0) return fail(function, VC_E_VERIFY_MISMATCH, "certificate has expired");
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_cert_verify(const VcPse* pse, const VcCertificate* certificate,
                                             const VcCertificate* const* chain,
                                             std::uint32_t count) {
  const char* function = "tessanssf_cert_verify";
  if (checkedTls(pse) == nullptr || certificate == nullptr || (count != 0 && chain == nullptr)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE, no certificate or no chain");
  }
  const LibraryState* s = state();
  X509_STORE* trust = X509_STORE_new();
  X509_STORE_CTX* check = X509_STORE_CTX_new_ex(s != nullptr ? s->context : nullptr, nullptr);
  // The intermediates: the offered ones first, then the PSE's own chain.
  // The stack only points at the certificates; they stay the caller's.
  STACK_OF(X509)* intermediates = sk_X509_new_null();
  bool ready = trust != nullptr && check != nullptr && intermediates != nullptr;
  for (std::uint32_t i = 0; ready && i < count; ++i) {
    ready =
        chain[i] != nullptr && sk_X509_push(intermediates, const_cast<X509*>(x509Of(chain[i]))) > 0;
  }
  for (int i = 0; ready && pse->chain != nullptr && i < sk_X509_num(pse->chain); ++i) {
    ready = sk_X509_push(intermediates, sk_X509_value(pse->chain, i)) > 0;
  }
  for (int i = 0; ready && i < sk_X509_num(pse->trusted); ++i) {
    ready = X509_STORE_add_cert(trust, sk_X509_value(pse->trusted, i)) == 1;
  }
  ready = ready && X509_STORE_CTX_init(check, trust, const_cast<X509*>(x509Of(certificate)),
                                       intermediates) == 1;
  const int verified = ready ? X509_verify_cert(check) : -1;
  const int reason = check != nullptr ? X509_STORE_CTX_get_error(check) : 0;
  X509_STORE_CTX_free(check);
  X509_STORE_free(trust);
  sk_X509_free(intermediates);
  if (!ready) return failWithLibrary(function, VC_E_FAILURE, "certificate check set-up");
  ERR_clear_error();
  if (verified == 1) return VC_OK;
  fail(function, VC_E_VERIFY_MISMATCH, "%s", X509_verify_cert_error_string(reason));
  return VC_E_VERIFY_MISMATCH;
}
