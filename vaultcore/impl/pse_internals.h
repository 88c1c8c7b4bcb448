// What the PSE files share inside the library: the PEM pieces of a PSE, the
// self-signed certificate, the names of the PSEs in memory and the PSE a
// command's "-p" names.
//
// Rules this file keeps:
// * Every PSE in memory has a name ("#" and a number) from its creation to
//   its release; a command finds it by that name under the names' lock,
//   which its release takes too, so that a PSE never goes while a command
//   works on it.
// * Text that held a key is wiped (wipeText) before it is released.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

// The library's own entries that the PSE files call across files.
VC_EXPORT std::int32_t tessanpse_mem_new(vaultcore::VcPse** pse);
VC_EXPORT void tessanpse_mem_free(vaultcore::VcPse* pse);
VC_EXPORT std::int32_t tessanssf_profile_open(const char* path, const char* pin,
                                              vaultcore::VcPse** pse);
VC_EXPORT std::int32_t tessanssf_profile_create(const char* path, const char* pin,
                                                const vaultcore::VcPse* pse);
VC_EXPORT std::int32_t tessancr_get_keyfile_directory(char* buffer, std::uint32_t size);

namespace vaultcore::impl {

// Appends the PEM text of `x509`, and of `key` (a PRIVATE KEY, or under a
// non-empty `pin` an ENCRYPTED PRIVATE KEY, AES-256-CBC); false when
// OpenSSL fails.
bool appendCertificatePem(std::string& out, X509* x509);
bool appendKeyPem(std::string& out, EVP_PKEY* key, const char* pin);
void wipeText(std::string& text) noexcept;

// A new RSA key of `bits` and a self-signed certificate (SHA-256, a random
// serial) for `subject` ("CN=a,O=b") valid for `days`, as the PSE's key and
// own certificate.
std::int32_t makeSelfSigned(const char* function, VcPse* pse, const char* subject,
                            std::uint32_t bits, std::uint32_t days);

// The names of the PSEs in memory (pse_names.cpp).
void registerPse(VcPse* pse) noexcept;
void unregisterPse(VcPse* pse) noexcept;
std::string nameOf(const VcPse* pse);

// Memory PSEs that the library holds by name while nobody has them open:
// the ones a key conversion exported and nobody took over yet, and the
// ones given back by tessanssf_profile_close. holdExported keeps an
// exported `pse` and holdClosed a given-back one (false when there is no
// memory: the caller still owns it); takeExported hands the PSE named by
// `length` bytes of `name` over, of either kind (null when there is none);
// releaseExported frees the exported one of `number` if it is still held
// and says whether it was; releaseHeld does so for either kind.
bool holdExported(VcPse* pse) noexcept;
bool holdClosed(VcPse* pse) noexcept;
VcPse* takeExported(const char* name, std::size_t length) noexcept;
bool releaseExported(std::uint64_t number) noexcept;
bool releaseHeld(std::uint64_t number) noexcept;
// The number of the memory PSE name of `length` bytes, 0 when it is none.
std::uint64_t memoryPseNumber(const char* name, std::size_t length) noexcept;

// The PSE of a command: a memory PSE found by its name (the names' lock
// held while the command runs), or a file read, or made empty when `fresh`
// or when the file is not there and `createMissing`. `save` writes a file
// PSE back (memory PSEs change in place). Results are VC_CMD_ codes.
class CommandPse {
 public:
  CommandPse() = default;
  ~CommandPse();
  CommandPse(const CommandPse&) = delete;
  CommandPse& operator=(const CommandPse&) = delete;

  std::int32_t open(const char* function, const char* name, const char* pin, bool createMissing,
                    bool fresh);
  std::int32_t save(const char* function);
  VcPse* pse() const noexcept { return pse_; }
  bool isFile() const noexcept { return !path_.empty(); }
  // Whether open made the PSE (a file that was not there, or `fresh`).
  bool made() const noexcept { return made_; }
  const std::string& path() const noexcept { return path_; }

 private:
  std::unique_lock<std::mutex> names_;  // held for a memory PSE
  VcPse* pse_ = nullptr;                // owned for a file
  std::string path_;                    // empty for a memory PSE
  std::string pin_;
  bool made_ = false;
};

// The code of a command for a failing entry's VC_E_ code.
std::int32_t commandResult(std::int32_t entryResult) noexcept;

}  // namespace vaultcore::impl
