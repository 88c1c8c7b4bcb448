// Test fixture of the error lookup server: the server's library loaded by
// its path as a provider loads it (MDXERRORLOOKUP_LIBRARY, set by the
// build), its five entry points, and a temporary HOME in which the class
// registrations are kept; helpers that make a lookup object and write the
// provider's registration.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "mdxerrorlookup/class_registration.h"
#include "mdxerrorlookup/error_lookup_interface.h"
#include "platform/dynamic_library.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/temporary_home.h"

namespace MdxErrorLookup {

// The entry points of one loaded copy of the library.
struct ServerEntries {
  platform::dynamic_library library = nullptr;
  decltype(&DllMain) dllMain = nullptr;
  decltype(&DllCanUnloadNow) canUnloadNow = nullptr;
  decltype(&DllGetClassObject) getClassObject = nullptr;
  decltype(&DllRegisterServer) registerServer = nullptr;
  decltype(&DllUnregisterServer) unregisterServer = nullptr;

  // Loads the library at `path` (absolute); false when it or an entry is
  // missing.
  bool load(const std::string& path) {
    library = platform::open_dynamic_library(path.c_str());
    if (library == nullptr) return false;
    dllMain = reinterpret_cast<decltype(dllMain)>(find("DllMain"));
    canUnloadNow = reinterpret_cast<decltype(canUnloadNow)>(find("DllCanUnloadNow"));
    getClassObject = reinterpret_cast<decltype(getClassObject)>(find("DllGetClassObject"));
    registerServer = reinterpret_cast<decltype(registerServer)>(find("DllRegisterServer"));
    unregisterServer = reinterpret_cast<decltype(unregisterServer)>(find("DllUnregisterServer"));
    return dllMain != nullptr && canUnloadNow != nullptr && getClassObject != nullptr &&
           registerServer != nullptr && unregisterServer != nullptr;
  }
  void* find(const char* name) const { return platform::find_dynamic_symbol(library, name); }
};

class LoadedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.load(MDXERRORLOOKUP_LIBRARY)) << MDXERRORLOOKUP_LIBRARY;
  }

  // A new class factory of the error lookup class.
  IClassFactory* factory() {
    void* object = nullptr;
    EXPECT_EQ(server_.getClassObject(ErrorLookupClassId, IClassFactoryId, &object), S_OK);
    return static_cast<IClassFactory*>(object);
  }

  // A new error lookup object, not aggregated.
  IErrorLookup* lookup() {
    IClassFactory* made = factory();
    void* object = nullptr;
    EXPECT_EQ(made->CreateInstance(nullptr, IErrorLookupId, &object), S_OK);
    made->Release();
    return static_cast<IErrorLookup*>(object);
  }

  // The path of the registration of `classId`.
  std::string registrationFile(const Identifier& classId) const {
    char id[identifierTextSize];
    identifierText(classId, id);
    return home_.path() + "/.calder/CLSID/" + id;
  }

  // Writes the provider's registration with `content`, as the provider
  // would: owner-only in the private folders.
  void registerProvider(const std::string& content) const {
    mkdir((home_.path() + "/.calder").c_str(), 0700);
    mkdir((home_.path() + "/.calder/CLSID").c_str(), 0700);
    testing_support::writeTestFile(registrationFile(MdxProviderClassId), content);
    chmod(registrationFile(MdxProviderClassId).c_str(), 0600);
  }

  testing_support::TemporaryHome home_{"mdxerrorlookup"};
  ServerEntries server_;
};

}  // namespace MdxErrorLookup
