// PKCS #12 files of a PSE: the import of a key, its certificate and the
// certificates beside it (tessanssf_pkcs12_import), and the export of the
// key, the own certificate and the chain into a new file
// (tessanssf_pkcs12_export).
#include <fcntl.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>
#include <climits>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

VC_EXPORT std::int32_t tessanssf_pkcs12_import(VcPse* pse, const std::uint8_t* data,
                                               std::uint32_t length, const char* password) {
  const char* function = "tessanssf_pkcs12_import";
  if (checkedTls(pse) == nullptr || data == nullptr || length == 0 || length > INT32_MAX) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE or no data");
  }
  const unsigned char* p = data;
  PKCS12* file = d2i_PKCS12(nullptr, &p, static_cast<long>(length));
  if (file == nullptr) return failWithLibrary(function, VC_E_BAD_DATA, "not a PKCS #12 file");
  EVP_PKEY* key = nullptr;
  X509* own = nullptr;
  STACK_OF(X509)* others = nullptr;
  const bool parsed =
      PKCS12_parse(file, password != nullptr ? password : "", &key, &own, &others) == 1;
  PKCS12_free(file);
  if (!parsed) return failWithLibrary(function, VC_E_BAD_DATA, "wrong password or damaged file");
  if (key == nullptr || own == nullptr || X509_check_private_key(own, key) != 1) {
    EVP_PKEY_free(key);
    X509_free(own);
    sk_X509_pop_free(others, X509_free);
    return failWithLibrary(function, VC_E_NO_KEY, "no key with its certificate in the file");
  }
  EVP_PKEY_free(pse->key);
  X509_free(pse->own);
  sk_X509_pop_free(pse->chain, X509_free);
  pse->key = key;
  pse->own = own;
  pse->chain = others != nullptr ? others : sk_X509_new_null();
  ERR_clear_error();
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_pkcs12_export(const VcPse* pse, const char* password,
                                               const char* path) {
  const char* function = "tessanssf_pkcs12_export";
  if (checkedTls(pse) == nullptr || path == nullptr || *path == '\0') {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE or no path");
  }
  if (pse->key == nullptr || pse->own == nullptr) {
    return fail(function, VC_E_NO_KEY, "the PSE has no key and own certificate");
  }
  const LibraryState* s = state();
  PKCS12* file =
      PKCS12_create_ex(password != nullptr ? password : "", nullptr, pse->key, pse->own, pse->chain,
                       0, 0, 0, 0, 0, s != nullptr ? s->context : nullptr, nullptr);
  if (file == nullptr) return failWithLibrary(function, VC_E_FAILURE, "PKCS12_create");
  unsigned char* der = nullptr;
  const int length = i2d_PKCS12(file, &der);
  PKCS12_free(file);
  if (length <= 0) return failWithLibrary(function, VC_E_FAILURE, "i2d_PKCS12");
  // A new file of the user's own; an existing one is not replaced.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::int32_t result = VC_OK;
  if (fd < 0) {
    result =
        fail(function, VC_E_STATE, errno == EEXIST ? "the file exists" : "cannot create the file");
  } else {
    ssize_t written = 0;
    while (written < length) {
      const ssize_t n = write(fd, der + written, static_cast<std::size_t>(length - written));
      if (n <= 0) break;
      written += n;
    }
    if (written != length || fsync(fd) != 0) {
      result = fail(function, VC_E_FAILURE, "cannot write the file");
      unlink(path);
    }
    close(fd);
  }
  OPENSSL_clear_free(der, static_cast<std::size_t>(length));
  return result;
}
