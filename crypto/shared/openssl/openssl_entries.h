// The OpenSSL functions this system calls, as one table of their addresses
// taken from the system's libcrypto and libssl on first use. A program that
// never calls OpenSSL never loads it: linking the two libraries cost a
// program's start more than all the rest of it (their relocations).
//
// Rules this file keeps:
// * The two lists below are every OpenSSL function the system calls; code
//   calls them through openssl_calls.h, and the programs do not link
//   OpenSSL, so a call of a function missing here fails their link.
// * The libraries are the ones whose headers the system was built with
//   (their shared-library version), found as the system's loader finds the
//   libraries a program is linked with; opened once, never closed. Where the
//   process has them already (a program or library linked with them), the
//   table holds the very same functions.
// * Loading happens once, whichever threads ask together; a failed load is
//   not tried again. After loading the table is only read.
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstddef>

// The lists keep their entries in rows.
// clang-format off
// The entries of libcrypto, X(name) each.
#define CALDER_OPENSSL_CRYPTO_ENTRIES(X)                                                       \
  X(ASN1_STRING_get0_data) X(ASN1_STRING_length) X(BIO_ctrl) X(BIO_free) X(BIO_get_data)       \
  X(BIO_get_new_index) X(BIO_meth_new) X(BIO_meth_set_create) X(BIO_meth_set_ctrl)             \
  X(BIO_meth_set_write) X(BIO_new) X(BIO_new_file) X(BIO_read) X(BIO_s_mem) X(BIO_set_data)    \
  X(BIO_set_init) X(BIO_write) X(CRYPTO_clear_free) X(CRYPTO_free) X(CRYPTO_malloc)            \
  X(ERR_clear_error) X(ERR_error_string_n) X(ERR_get_error) X(EVP_CIPHER_CTX_free)             \
  X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_set_padding) X(EVP_CipherInit_ex) X(EVP_CipherUpdate) \
  X(EVP_DigestFinal_ex) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_MD_CTX_free)            \
  X(EVP_MD_CTX_new) X(EVP_PKEY_CTX_free) X(EVP_PKEY_CTX_new) X(EVP_PKEY_CTX_set_rsa_padding)   \
  X(EVP_PKEY_CTX_set_signature_md) X(EVP_PKEY_free) X(EVP_PKEY_get_bits) X(EVP_PKEY_is_a)      \
  X(EVP_PKEY_verify) X(EVP_PKEY_verify_init) X(EVP_aes_256_cbc) X(EVP_md5) X(EVP_sha1)         \
  X(EVP_sha256) X(GENERAL_NAMES_free) X(OBJ_obj2nid) X(OPENSSL_cleanse) X(OPENSSL_sk_new_null) \
  X(OPENSSL_sk_num) X(OPENSSL_sk_pop_free) X(OPENSSL_sk_push) X(OPENSSL_sk_value)              \
  X(PEM_read_bio_X509) X(RAND_bytes) X(X509_NAME_ENTRY_get_data) X(X509_NAME_ENTRY_get_object) \
  X(X509_NAME_ENTRY_set) X(X509_NAME_entry_count) X(X509_NAME_get_entry) X(X509_NAME_print_ex) \
  X(X509_STORE_CTX_free) X(X509_STORE_CTX_get_error) X(X509_STORE_CTX_init)                    \
  X(X509_STORE_CTX_new) X(X509_STORE_free) X(X509_STORE_new) X(X509_STORE_set_default_paths)   \
  X(X509_STORE_up_ref) X(X509_free) X(X509_get_default_cert_dir)                               \
  X(X509_get_default_cert_dir_env) X(X509_get_default_cert_file)                               \
  X(X509_get_default_cert_file_env) X(X509_get_ext_d2i) X(X509_get_issuer_name)                \
  X(X509_get_pubkey) X(X509_get_subject_name) X(X509_up_ref) X(X509_verify_cert)               \
  X(X509_verify_cert_error_string) X(d2i_X509) X(i2d_X509)

// The entries of libssl, X(name) each.
#define CALDER_OPENSSL_SSL_ENTRIES(X)                                                           \
  X(SSL_CIPHER_get_name) X(SSL_CTX_ctrl) X(SSL_CTX_free) X(SSL_CTX_new)                         \
  X(SSL_CTX_set_cert_store) X(SSL_CTX_set_verify) X(SSL_ctrl) X(SSL_do_handshake) X(SSL_free)   \
  X(SSL_get0_peer_certificate) X(SSL_get_current_cipher) X(SSL_get_error) X(SSL_get_servername) \
  X(SSL_get_verify_result) X(SSL_new) X(SSL_read) X(SSL_set_accept_state) X(SSL_set_bio)        \
  X(SSL_set_connect_state) X(SSL_shutdown) X(SSL_version) X(SSL_write) X(TLS_method)
// clang-format on

namespace Crypto::OpenSsl {

// One member a function, of the function's own type, named as it is.
struct Entries {
#define CALDER_OPENSSL_ENTRY(name) decltype(&::name) name;
  CALDER_OPENSSL_CRYPTO_ENTRIES(CALDER_OPENSSL_ENTRY)
  CALDER_OPENSSL_SSL_ENTRIES(CALDER_OPENSSL_ENTRY)
#undef CALDER_OPENSSL_ENTRY
};

// The file names of the two libraries ("libcrypto.so.3", "libssl.so.3").
extern const char* const CRYPTO_LIBRARY;
extern const char* const SSL_LIBRARY;

// Loads the process table on the first call; true when both libraries
// and every entry were found. The gates before any use of OpenSSL (the
// Windows-style provider's table) ask this and report a failure as theirs.
bool load() noexcept;

// Why the process table could not be loaded (loading it first when no
// one has), into `buffer` of `size` bytes (cut to size - 1, NUL-terminated
// when size > 0); its length, 0 when it was loaded.
std::size_t loadFailure(char* buffer, std::size_t size) noexcept;

// The process table. Calls come behind a successful load(); one that does
// not loads now and, when that fails, ends the process with the reason on
// standard error rather than call a missing function.
const Entries& entries() noexcept;

// Fills `into` from the libraries named `cryptoLibrary` and `sslLibrary`
// (file names, as for the process table), every entry or none; false with
// the library or the entry that is missing and the loader's text in
// `why` of `size` bytes. The process table is loaded by this; tests give
// it other names.
bool loadFrom(const char* cryptoLibrary, const char* sslLibrary, Entries& into, char* why,
              std::size_t size) noexcept;

}  // namespace Crypto::OpenSsl
