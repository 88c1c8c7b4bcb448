// Crypto::Provider::VaultcoreLib: the process's handle on Vaultcore, the
// cryptographic library that is loaded by file name at run time
// (vaultcore/vaultcore_api.h, docs/vaultcore.md). It finds and loads the
// file, looks up its 142 entries, asks for the FIPS 140-2 kernel as the
// crypto configuration says, starts the library and its TLS layer, connects
// the library's trace to TRACE_VCX, and keeps a readable text of the last
// failure. The Vaultcore provider and the TLS code read its entries; nothing
// else loads the library, and nothing links against it.
//
// Where the file is looked for, in this order, always by absolute path
// (platform/dynamic_library.h), never through a search path:
//   1. the folder of the library or program that holds this code;
//   2. when CALDER_INSTALLATION_PATH, SID and INSTANCE_NUMBER are all set,
//      CALDER_INSTALLATION_PATH/SID/WYD<INSTANCE_NUMBER>/exe.
// The file name is fileName(), the one the build gives the library. The
// key-file directory KRYFORDIR must be set, or nothing is loaded.
//
// Rules this class keeps:
// * The process instance (getInstance) is made once, on the crypto
//   allocator, and never freed; each getInstance while it is not loaded runs
//   a new load sequence under the mutex "Crypto/Vaultcore_init", reading the
//   environment again. Once loaded it stays loaded; getInstance then takes
//   no lock, and the entries are only read.
// * A load sequence never raises, except for a missing process crypto
//   configuration (Crypto::InitializationException) and a library whose
//   version name does not begin with "Vaultcore"
//   (Crypto::CryptoLibInvalidException, 300005) found by the first attempt;
//   every failure leaves its text in getErrorText.
// * Only a failed initialisation of the library unloads the module; after
//   other failures the module stays held and the next attempt reuses it.
// * Tests make instances of their own that look in another folder first;
//   such an instance unloads what it loaded when it is destroyed.
#pragma once

#include <cstdint>

#include "vaultcore/vaultcore_api.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace Crypto::Provider {

class VaultcoreLib {
 public:
  // The library's entries, in the order of VAULTCORE_EXPORTS.
  enum class Entry : std::uint32_t {
#define CALDER_VAULTCORE_ENTRY(name, optional) name,
    VAULTCORE_EXPORTS(CALDER_VAULTCORE_ENTRY)
#undef CALDER_VAULTCORE_ENTRY
        Count
  };
  static constexpr std::uint32_t entryCount = static_cast<std::uint32_t>(Entry::Count);

  // The process instance, created on first use; a load sequence runs when
  // it is not loaded. Returned whether or not loading succeeded; callers
  // test isLoaded. The two exceptions of a load sequence pass through.
  static VaultcoreLib& getInstance();

  // An instance of its own on `a` that looks first in `ownDirectory` (null:
  // the folder of the module that holds this code). Not loaded.
  explicit VaultcoreLib(zqtc::allocator& a, const char* ownDirectory = nullptr);
  ~VaultcoreLib();
  VaultcoreLib(const VaultcoreLib&) = delete;
  VaultcoreLib& operator=(const VaultcoreLib&) = delete;

  // Runs the load sequence under the process load mutex unless loaded;
  // true when loaded.
  bool load();
  // One load sequence (the caller holds the load mutex): the first folder,
  // then the installer folder. True when loaded.
  bool initialize();
  // One attempt with the current library file; `directory`, when given,
  // replaces KRYFORDIR. False with the error text set on failure.
  bool loadLibrary(const char* directory);
  // Releases the function list, removes the trace callbacks, shuts the
  // library down, frees the module and clears the loaded flag.
  void unload() noexcept;

  // Raises ErrorRerureDavizaLibNotAvailable (300005) with the process
  // instance's error text ("unknown error" when empty, "not initialized"
  // when there is no instance yet).
  [[noreturn]] static void throwNotAvailable();
  // "Unknown error", or the library's text of its last error followed by
  // " (ErrCode: <code>)"; the library's error state is cleared afterwards.
  void getLastErrorText(zqtc::string& text) const;

  bool isLoaded() const noexcept { return loaded_; }
  // The texts; null when empty. The version name only while loaded.
  const char* getLibraryFile() const noexcept { return orNull(libraryFile_); }
  const char* getKeyFileDirectory() const noexcept { return orNull(keyFileDirectory_); }
  const char* getVersionName() const noexcept;
  const char* getFipsKernelVersion() const noexcept { return orNull(fipsKernelVersion_); }
  const char* getErrorText() const noexcept { return orNull(errorText_); }

  // The entry's address as its function type; null while not looked up
  // or missing.
  template <class Function>
  Function function(Entry entry) const noexcept {
    return reinterpret_cast<Function>(table_[static_cast<std::uint32_t>(entry)]);
  }
  // The library's object-interface list; null when it could not be had.
  const vaultcore::VcxFunctionList* getFunctionList() const noexcept { return functionList_; }

  // The file name of the library on this platform, as the build names it.
  static const char* fileName() noexcept;
  // The name of an entry.
  static const char* entryName(Entry entry) noexcept;

  // The callbacks handed to the library: the level TRACE_VCX wants, and one
  // message written to TRACE_VCX. Both may be called on any thread.
  static std::int32_t traceLevelCallback();
  static std::int32_t traceCallback(std::int32_t level, const char* part1, const char* part2,
                                    const char* text);

 protected:
  // Puts `address` in the place of `entry`: a test's instance, never
  // loaded, whose entries are functions of the test's own (the library's
  // failures that no input brings about).
  void setEntry(Entry entry, void* address) noexcept {
    table_[static_cast<std::uint32_t>(entry)] = address;
  }

 private:
  static const char* orNull(const zqtc::string& text) noexcept {
    return text.empty() ? nullptr : text.c_str();
  }
  // Looks `entry` up; a missing required one is traced and marks `missing`.
  void lookUp(Entry entry, bool& missing) noexcept;
  // The FIPS request before the library starts, and the FIPS state it
  // reports once started.
  void requestFips() noexcept;
  void readFipsState() noexcept;
  // Sets the error text and traces it at error level; false.
  bool failWith(const char* text);
  bool failWith(const zqtc::string& text) { return failWith(text.c_str()); }
  // The attempt with the installer folder.
  bool loadFromInstallation();

  zqtc::allocator& allocator_;
  void* table_[entryCount] = {};
  vaultcore::VcxFunctionList* functionList_ = nullptr;
  void* module_ = nullptr;
  bool loaded_ = false;
  bool started_ = false;  // the library's init succeeded and awaits its shutdown
  zqtc::string ownDirectory_;
  zqtc::string libraryFile_;
  zqtc::string fipsKernelVersion_;
  zqtc::string keyFileDirectory_;
  zqtc::string errorText_;
  const vaultcore::VcVersion* version_ = nullptr;
};

}  // namespace Crypto::Provider
