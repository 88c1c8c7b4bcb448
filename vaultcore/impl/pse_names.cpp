// The names of the PSEs in memory, and the PSE a command's "-p" names
// (pse_internals.h): "#" and a number for a memory PSE, else a file.
#include <openssl/crypto.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/pse_internals.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

struct PseNames {
  std::mutex lock;
  std::map<std::uint64_t, VcPse*> byNumber;
  std::map<std::uint64_t, VcPse*> exported;  // owned until taken over
  std::map<std::uint64_t, VcPse*> closed;    // given back, owned until taken again
  std::uint64_t last = 0;
};

PseNames& names() {
  static PseNames* all = new PseNames;  // lives as long as the process
  return *all;
}

std::uint64_t numberOf(const char* name) noexcept {
  return name == nullptr ? 0 : memoryPseNumber(name, std::strlen(name));
}

}  // namespace

namespace vaultcore::impl {

std::uint64_t memoryPseNumber(const char* name, std::size_t length) noexcept {
  if (name == nullptr || length < 2 || name[0] != '#') return 0;
  std::uint64_t number = 0;
  for (std::size_t i = 1; i < length; ++i) {
    const char c = name[i];
    if (c < '0' || c > '9' || number > (UINT64_MAX - 9) / 10) return 0;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return number;
}

namespace {

bool hold(std::map<std::uint64_t, VcPse*> PseNames::*kind, VcPse* pse) noexcept {
  PseNames& all = names();
  std::lock_guard<std::mutex> guard(all.lock);
  if (pse->number == 0) return false;
  try {
    (all.*kind)[pse->number] = pse;
  } catch (...) {
    return false;
  }
  return true;
}

// Takes the PSE of `number` out of the first of `kinds` that holds it.
VcPse* take(std::initializer_list<std::map<std::uint64_t, VcPse*> PseNames::*> kinds,
            std::uint64_t number) noexcept {
  if (number == 0) return nullptr;
  PseNames& all = names();
  std::lock_guard<std::mutex> guard(all.lock);
  for (auto kind : kinds) {
    const auto found = (all.*kind).find(number);
    if (found == (all.*kind).end()) continue;
    VcPse* pse = found->second;
    (all.*kind).erase(found);
    return pse;
  }
  return nullptr;
}

}  // namespace

bool holdExported(VcPse* pse) noexcept { return hold(&PseNames::exported, pse); }

bool holdClosed(VcPse* pse) noexcept { return hold(&PseNames::closed, pse); }

VcPse* takeExported(const char* name, std::size_t length) noexcept {
  return take({&PseNames::exported, &PseNames::closed}, memoryPseNumber(name, length));
}

bool releaseExported(std::uint64_t number) noexcept {
  VcPse* pse = take({&PseNames::exported}, number);
  if (pse == nullptr) return false;
  tessanpse_mem_free(pse);
  return true;
}

bool releaseHeld(std::uint64_t number) noexcept {
  VcPse* pse = take({&PseNames::exported, &PseNames::closed}, number);
  if (pse == nullptr) return false;
  tessanpse_mem_free(pse);
  return true;
}

void registerPse(VcPse* pse) noexcept {
  PseNames& all = names();
  std::lock_guard<std::mutex> hold(all.lock);
  pse->number = ++all.last;
  try {
    all.byNumber[pse->number] = pse;
  } catch (...) {
    pse->number = 0;  // a PSE without a name: no command finds it
  }
}

void unregisterPse(VcPse* pse) noexcept {
  PseNames& all = names();
  std::lock_guard<std::mutex> hold(all.lock);
  if (pse->number != 0) all.byNumber.erase(pse->number);
  pse->number = 0;
}

std::string nameOf(const VcPse* pse) {
  char text[24];
  std::snprintf(text, sizeof text, "#%llu", static_cast<unsigned long long>(pse->number));
  return text;
}

std::int32_t commandResult(std::int32_t entryResult) noexcept {
  switch (entryResult) {
    case VC_OK:
      return VC_CMD_OK;
    case VC_E_NOMEM:
      return VC_CMD_NOMEM;
    case VC_E_UNKNOWN_NAME:
      return VC_CMD_PSE_NOT_FOUND;
    case VC_E_NO_KEY:
      return VC_CMD_PIN_REQUIRED;
    case VC_E_BAD_DATA:
      return VC_CMD_PSE_NOT_USABLE;
    default:
      return VC_CMD_FAILED;
  }
}

CommandPse::~CommandPse() {
  if (!path_.empty() && pse_ != nullptr) tessanpse_mem_free(pse_);
  wipeText(pin_);
}

std::int32_t CommandPse::open(const char* function, const char* name, const char* pin,
                              bool createMissing, bool fresh) {
  if (name == nullptr || *name == '\0') {
    fail(function, VC_E_INVALID_ARGUMENT, "no PSE named (-p)");
    return VC_CMD_USAGE;
  }
  if (name[0] == '#') {
    const std::uint64_t number = numberOf(name);
    PseNames& all = names();
    names_ = std::unique_lock<std::mutex>(all.lock);
    const auto found = all.byNumber.find(number);
    if (number == 0 || found == all.byNumber.end()) {
      names_.unlock();
      fail(function, VC_E_UNKNOWN_NAME, "no PSE in memory is named %s", name);
      return VC_CMD_PSE_NOT_FOUND;
    }
    pse_ = found->second;
    return VC_CMD_OK;
  }
  if (name[0] == '/') {
    path_ = name;
  } else {
    char directory[4096];
    path_ = tessancr_get_keyfile_directory(directory, sizeof directory) == VC_OK
                ? std::string(directory) + "/" + name
                : std::string(name);
  }
  pin_ = pin != nullptr ? pin : "";
  const bool missing = access(path_.c_str(), F_OK) != 0 && errno == ENOENT;
  if (fresh && !missing) {
    fail(function, VC_E_STATE, "%s exists already", path_.c_str());
    return VC_CMD_FILE_EXISTS;
  }
  if (fresh || (missing && createMissing)) {
    made_ = true;
    return commandResult(tessanpse_mem_new(&pse_));
  }
  return commandResult(tessanssf_profile_open(path_.c_str(), pin_.c_str(), &pse_));
}

std::int32_t CommandPse::save(const char* function) {
  if (path_.empty()) return VC_CMD_OK;
  if (tessanssf_profile_create(path_.c_str(), pin_.c_str(), pse_) == VC_OK) return VC_CMD_OK;
  fail(function, VC_E_FAILURE, "cannot write %s: %s", path_.c_str(), lastErrorText());
  return VC_CMD_FILE_WRITE;
}

}  // namespace vaultcore::impl

VC_EXPORT std::int32_t tessanssf_profile_delete(const char* name, std::uint32_t length) {
  if (!releaseHeld(memoryPseNumber(name, length))) {
    return fail("tessanssf_profile_delete", VC_E_UNKNOWN_NAME,
                "no memory PSE of that name that nobody has open");
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssf_profile_close(VcPse* pse) {
  if (checkedTls(pse) == nullptr) {
    return fail("tessanssf_profile_close", VC_E_INVALID_ARGUMENT, "not a PSE");
  }
  if (pse->file || !holdClosed(pse)) {
    const bool memory = !pse->file;
    tessanpse_mem_free(pse);
    if (memory) return fail("tessanssf_profile_close", VC_E_NOMEM, "out of memory: the PSE is gone");
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessanpse_mem_name(const VcPse* pse, char* text, std::uint32_t* length) {
  const char* function = "tessanpse_mem_name";
  if (checkedTls(pse) == nullptr || length == nullptr || pse->number == 0) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE with a name or no length");
  }
  const std::string name = nameOf(pse);
  return putText(function, name.data(), name.size(), text, length);
}
