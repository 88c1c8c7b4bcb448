// The load sequence of the outside cryptographic library (vaultcore_lib.h).
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/environment.h"
#include "basisclient/synchronization/call_once.h"
#include "basisclient/synchronization/mutex.h"
#include "basisclient/system/path.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/configuration/configuration.h"
#include "platform/dynamic_library.h"
#include "zqt/base/error_record.h"
#include "zqt/base/stdexcept.h"

#ifndef CALDER_VAULTCORE_FILE_NAME
#error "the build names the library file (CALDER_VAULTCORE_FILE_NAME)"
#endif

namespace Crypto::Provider {
namespace {

using vaultcore::VcVersion;
using Entry = VaultcoreLib::Entry;

constexpr const char* kEntryNames[] = {
#define CALDER_VAULTCORE_ENTRY(name, optional) #name,
    VAULTCORE_EXPORTS(CALDER_VAULTCORE_ENTRY)
#undef CALDER_VAULTCORE_ENTRY
};
constexpr bool kEntryOptional[] = {
#define CALDER_VAULTCORE_ENTRY(name, optional) optional,
    VAULTCORE_EXPORTS(CALDER_VAULTCORE_ENTRY)
#undef CALDER_VAULTCORE_ENTRY
};
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == 142);

// The support note that documents the FIPS 140-2 operation of the library.
constexpr const char* kFipsNote = "1001";

constexpr const char* kVersionPrefix = "Vaultcore";

// The process instance and the mutex of every load sequence.
std::atomic<VaultcoreLib*> processInstance{nullptr};
Synchronization::Mutex* loadMutex = nullptr;
Synchronization::CallOnceFlag loadMutexOnce;

Synchronization::Mutex& theLoadMutex() {
  Synchronization::callOnce(
      [](void*) {
        alignas(
            Synchronization::Mutex) static unsigned char storage[sizeof(Synchronization::Mutex)];
        loadMutex = ::new (storage) Synchronization::Mutex("Crypto/Vaultcore_init");
      },
      nullptr, loadMutexOnce);
  return *loadMutex;
}

class LoadLock {
 public:
  LoadLock() : mutex_(theLoadMutex()) { mutex_.lock(); }
  ~LoadLock() { mutex_.unlock(); }
  LoadLock(const LoadLock&) = delete;
  LoadLock& operator=(const LoadLock&) = delete;

 private:
  Synchronization::Mutex& mutex_;
};

// The rendered message of `e` (its first entry).
void messageOf(const zqtc::exception& e, char* buffer, std::size_t size) {
  if (e.has_record()) {
    e.record()->write_message(buffer, size);
  } else {
    std::snprintf(buffer, size, "%s", e.what());
  }
}

void appendNumber(zqtc::string& text, std::int64_t value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  text.append(digits);
}

bool relative(const char* part) noexcept {
  return part != nullptr && System::isRelative(part, std::strlen(part));
}

}  // namespace

const char* VaultcoreLib::fileName() noexcept { return CALDER_VAULTCORE_FILE_NAME; }

const char* VaultcoreLib::entryName(Entry entry) noexcept {
  const auto index = static_cast<std::uint32_t>(entry);
  return index < entryCount ? kEntryNames[index] : "";
}

VaultcoreLib& VaultcoreLib::getInstance() {
  VaultcoreLib* instance = processInstance.load(std::memory_order_acquire);
  if (instance != nullptr && instance->isLoaded()) return *instance;
  LoadLock hold;
  instance = processInstance.load(std::memory_order_acquire);
  if (instance == nullptr) {
    zqtc::allocator& a = Crypto::getAllocator();
    instance = zqtc::new_object<VaultcoreLib>(a, a);
    processInstance.store(instance, std::memory_order_release);
  }
  if (!instance->isLoaded()) instance->initialize();
  return *instance;
}

VaultcoreLib::VaultcoreLib(zqtc::allocator& a, const char* ownDirectory)
    : allocator_(a),
      ownDirectory_(a),
      libraryFile_(a),
      fipsKernelVersion_(a),
      keyFileDirectory_(a),
      errorText_(a) {
  if (ownDirectory != nullptr) {
    ownDirectory_ = ownDirectory;
  } else {
    char folder[1024];
    static const char here = 0;  // an address inside the module that holds this code
    if (platform::module_directory(&here, folder, sizeof folder) > 0) ownDirectory_ = folder;
  }
}

VaultcoreLib::~VaultcoreLib() { unload(); }

bool VaultcoreLib::load() {
  if (loaded_) return true;
  LoadLock hold;
  return loaded_ || initialize();
}

const char* VaultcoreLib::getVersionName() const noexcept {
  return loaded_ && version_ != nullptr ? version_->name : nullptr;
}

bool VaultcoreLib::failWith(const char* text) {
  errorText_ = text;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << errorText_;
  return false;
}

// ---- The load sequence ----

bool VaultcoreLib::initialize() {
  if (loaded_) return true;
  // Without a process configuration nothing is loaded; the exception goes
  // to the caller.
  (void)Configuration::getInitializedConfiguration();
  zqtc::string file(allocator_);
  if (!ownDirectory_.empty()) {
    file = ownDirectory_;
    file += "/";
  }
  file += fileName();
  libraryFile_ = file;
  if (loadLibrary(nullptr)) return true;
  return loadFromInstallation();
}

bool VaultcoreLib::loadFromInstallation() {
  const char* installation = Basis::getenv("CALDER_INSTALLATION_PATH");
  const char* system = Basis::getenv("SID");
  const char* instance = Basis::getenv("INSTANCE_NUMBER");
  if (installation == nullptr || system == nullptr || instance == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "not all environments variables are set for installer bypass";
    return false;
  }
  try {
    zqtc::string instanceFolder("WYD", allocator_);
    instanceFolder += instance;
    // Every part after the installation folder must stay below it.
    if (!relative(system) || !relative(instanceFolder.c_str())) {
      zqtc::runtime_error e(__FILE__, __LINE__, "SID and INSTANCE_NUMBER must be relative");
      zqtc::raise_exception(e);
    }
    zqtc::string path(allocator_);
    zqtc::string next(allocator_);
    System::joinPath(installation, system, path);
    System::joinPath(path, instanceFolder, next);
    System::joinPath(next, "exe", path);
    System::joinPath(path, fileName(), next);
    libraryFile_ = next;
    return loadLibrary(nullptr);
  } catch (const zqtc::exception& e) {
    if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Error)) {
      Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Error, __FILE__, __LINE__);
      entry.stream() << "Cannot load VCX via installer bypass: " << e;
    }
    e.caught();
    return false;
  }
}

void VaultcoreLib::lookUp(Entry entry, bool& missing) noexcept {
  const auto index = static_cast<std::uint32_t>(entry);
  table_[index] = platform::find_dynamic_symbol(module_, kEntryNames[index]);
  if (table_[index] == nullptr && !kEntryOptional[index]) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Function " << kEntryNames[index] << " not found";
    missing = true;
  }
}

void VaultcoreLib::requestFips() noexcept {
  bool missing = false;
  lookUp(Entry::tessancr_set_property_int, missing);
  auto setInt = function<vaultcore::tessancr_set_property_int_fn>(Entry::tessancr_set_property_int);
  if (setInt == nullptr) return;
  bool fips = false;
  try {
    fips = Configuration::getInitializedConfiguration()->getVcxFipsEnabled();
  } catch (const zqtc::exception& e) {
    if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Error)) {
      Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Error, __FILE__, __LINE__);
      entry.stream() << "Error during fips initialization, using default (off): " << e;
    }
    e.caught();
    fips = false;
  }
  const std::int32_t result = setInt(vaultcore::VC_PROPERTY_FIPS_ACTIVE, fips ? 1 : 0);
  if (result != 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Error during call to tessancr_set_property_int: " << result;
  }
}

void VaultcoreLib::readFipsState() noexcept {
  bool missing = false;
  lookUp(Entry::tessancr_set_property_string, missing);
  lookUp(Entry::tessancr_get_property_int, missing);
  lookUp(Entry::tessancr_get_property_string, missing);
  auto setInt = function<vaultcore::tessancr_set_property_int_fn>(Entry::tessancr_set_property_int);
  auto setString =
      function<vaultcore::tessancr_set_property_string_fn>(Entry::tessancr_set_property_string);
  auto getInt = function<vaultcore::tessancr_get_property_int_fn>(Entry::tessancr_get_property_int);
  auto getString =
      function<vaultcore::tessancr_get_property_string_fn>(Entry::tessancr_get_property_string);
  std::int32_t active = 0;
  if (setInt != nullptr && setString != nullptr && getInt != nullptr &&
      getInt(vaultcore::VC_PROPERTY_FIPS_ACTIVE, &active) != 0) {
    active = 0;
    errorText_ = "Error during query of FIPS 140-2 status in VaultcoreLib";
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << errorText_;
  }
  if (active != 0) {
    char version[64] = {};
    if (getString != nullptr &&
        getString(vaultcore::VC_PROPERTY_FIPS_VERSION, version, sizeof version - 1) == 0) {
      fipsKernelVersion_ = version;
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
          << "Enabled FIPS 140-2 crypto kernel in VaultcoreLib version (" << version << ")";
    } else {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "Error during query of FIPS 140-2 version in VaultcoreLib";
    }
  } else {
    fipsKernelVersion_.clear();
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Disabled FIPS 140-2 crypto kernel in VaultcoreLib";
  }
}

bool VaultcoreLib::loadLibrary(const char* directory) {
  if (loaded_) return true;
  // The key-file directory: the argument, else KRYFORDIR.
  try {
    const char* keyFiles = directory != nullptr ? directory : Basis::getenv("KRYFORDIR");
    if (keyFiles == nullptr) {
      return failWith("KRYFORDIR unknown or default KRYFORDIR not found in environment");
    }
    keyFileDirectory_ = keyFiles;
  } catch (const zqtc::exception& e) {
    char text[400];
    messageOf(e, text, sizeof text);
    e.caught();
    errorText_.clear();
    errorText_.append("Out of memory: ").append(text);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << errorText_;
    return false;
  }
  // The module, kept from an earlier attempt or loaded now.
  if (module_ == nullptr) module_ = platform::open_dynamic_library(libraryFile_.c_str());
  if (module_ == nullptr) {
    char why[256];
    platform::last_dynamic_library_error(why, sizeof why);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << why;
    zqtc::string text("Cannot load VaultcoreLib ", allocator_);
    text += libraryFile_;
    return failWith(text);
  }
  // The FIPS request, before the library starts.
  requestFips();
  // Start the library and read its version.
  bool missing = false;
  lookUp(Entry::tessancr_get_version, missing);
  lookUp(Entry::tessancr_init, missing);
  lookUp(Entry::tessancr_shutdown, missing);
  std::int32_t initResult = -1;
  std::int32_t versionResult = -1;
  version_ = nullptr;
  if (!missing) {
    initResult = function<vaultcore::tessancr_init_fn>(Entry::tessancr_init)();
    started_ = initResult == 0;
    if (started_) {
      versionResult =
          function<vaultcore::tessancr_get_version_fn>(Entry::tessancr_get_version)(&version_);
    }
  }
  if (initResult != 0 || versionResult != 0 || version_ == nullptr || version_->name == nullptr) {
    zqtc::string text(allocator_);
    if (initResult == vaultcore::VC_E_FIPS_REFUSED) {
      text =
          "FIPS 140-2 mode can not be enabled. Error during VaultcoreLib initialization, see note ";
      text += kFipsNote;
    } else {
      text = "Error during VaultcoreLib initialization";
    }
    failWith(text);
    unload();
    return false;
  }
  // Only a current library may be used.
  if (std::strncmp(version_->name, kVersionPrefix, std::strlen(kVersionPrefix)) != 0) {
    errorText_ = "Outdated tessancryptolib version found. Your version ";
    errorText_ += version_->name;
    errorText_ +=
        " of tessancrypto lib is out-of-maintenance and no longer supported. Please install a "
        "current version of tessancrypto lib/VaultcoreLib";
    CryptoLibInvalidException e(errorText_.c_str(), __FILE__, __LINE__);
    zqtc::raise_exception(e);
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "Loaded Vaultcore version (" << version_->name << ")";
  // The FIPS state the started library reports.
  readFipsState();
  // Every other entry point.
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    const auto entry = static_cast<Entry>(i);
    switch (entry) {
      case Entry::tessancr_init:
      case Entry::tessancr_shutdown:
      case Entry::tessancr_get_version:
      case Entry::tessancr_set_property_int:
      case Entry::tessancr_set_property_string:
      case Entry::tessancr_get_property_int:
      case Entry::tessancr_get_property_string:
        continue;
      default:
        lookUp(entry, missing);
    }
  }
  // The object interface.
  if (!missing) {
    const char* listError = nullptr;
    const std::int32_t result = function<vaultcore::tessanvcx_get_function_list_fn>(
        Entry::tessanvcx_get_function_list)(vaultcore::VC_FUNCTION_LIST_VERSION, "en_US",
                                            &functionList_, &listError, "Tessan Calder DB", 0);
    if (result < 0) {
      functionList_ = nullptr;
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "Failed to initialize VaultcoreLib function list (rc=" << result
          << ", err=" << (listError != nullptr ? listError : "") << ")";
    }
  }
  // Configure the started library: the key-file directory, the TLS layer,
  // the trace.
  bool started = !missing;
  if (started && function<vaultcore::tessancr_configure_fn>(Entry::tessancr_configure) != nullptr) {
    if (function<vaultcore::tessancr_set_keyfile_directory_fn>(
            Entry::tessancr_set_keyfile_directory)(keyFileDirectory_.c_str()) != 0) {
      zqtc::string text(allocator_);
      getLastErrorText(text);
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << text;
      started = false;
    }
  }
  if (started && function<vaultcore::tessanssl_startup_fn>(Entry::tessanssl_startup)() !=
                     vaultcore::VC_TLS_STARTED) {
    started = false;
  }
  if (!started) {
    zqtc::string text("Cannot initialize VaultcoreLib ", allocator_);
    text += libraryFile_;
    text += ": SSL startup failed";
    return failWith(text);
  }
  if (function<vaultcore::tessancr_register_trace_callbacks_fn>(
          Entry::tessancr_register_trace_callbacks)(&traceLevelCallback, &traceCallback) != 0) {
    return failWith("Cannot register VaultcoreLib TraceCallback");
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "VaultcoreLib initialized successfully";
  loaded_ = true;
  return true;
}

void VaultcoreLib::unload() noexcept {
  if (functionList_ != nullptr) {
    functionList_->release(functionList_);
    functionList_ = nullptr;
  }
  if (auto remove = function<vaultcore::tessancr_remove_trace_callbacks_fn>(
          Entry::tessancr_remove_trace_callbacks)) {
    remove();
  }
  if (started_) {
    if (auto shutdown = function<vaultcore::tessancr_shutdown_fn>(Entry::tessancr_shutdown)) {
      shutdown();
    }
    started_ = false;
  }
  if (module_ != nullptr) platform::close_dynamic_library(module_);
  module_ = nullptr;
  for (void*& entry : table_) entry = nullptr;
  version_ = nullptr;
  loaded_ = false;
}

void VaultcoreLib::getLastErrorText(zqtc::string& text) const {
  text = "Unknown error";
  auto lastError = function<vaultcore::tessancr_get_last_error_fn>(Entry::tessancr_get_last_error);
  auto errorText = function<vaultcore::tessancr_get_error_text_fn>(Entry::tessancr_get_error_text);
  auto freeText = function<vaultcore::tessancr_free_error_text_fn>(Entry::tessancr_free_error_text);
  auto clear = function<vaultcore::tessancr_clear_error_fn>(Entry::tessancr_clear_error);
  if (lastError == nullptr) return;
  const std::int32_t code = lastError();
  if (code == 0) return;
  char* libraryText = nullptr;
  if (errorText != nullptr && errorText(code, &libraryText) == 0 && libraryText != nullptr) {
    text = libraryText;
    text += " (ErrCode: ";
    appendNumber(text, code);
    text += ")";
  }
  if (freeText != nullptr && libraryText != nullptr) freeText(libraryText);
  if (clear != nullptr) clear();
}

void VaultcoreLib::throwNotAvailable() {
  zqtc::exception e(__FILE__, __LINE__, ErrorRerureDavizaLibNotAvailable());
  const VaultcoreLib* instance = processInstance.load(std::memory_order_acquire);
  const char* text = instance == nullptr                   ? "not initialized"
                     : instance->getErrorText() != nullptr ? instance->getErrorText()
                                                           : "unknown error";
  e << zqtc::msgarg_text("ErrorText", text);
  zqtc::raise_exception(e);
}

}  // namespace Crypto::Provider
