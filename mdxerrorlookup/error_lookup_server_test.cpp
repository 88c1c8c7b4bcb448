// The error lookup server as a provider reaches it: the library loaded by
// its path, its exported symbols, the class object and the factory, the
// lookup object's texts and help references, and the registration.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "mdxerrorlookup/error_lookup_interface.h"
#include "mdxerrorlookup/testing/loaded_server.h"

namespace MdxErrorLookup {
namespace {

std::u16string textOf(Text text) { return text != nullptr ? std::u16string(text) : u"(null)"; }

// An aggregating object: answers IUnknown for itself and counts the
// queries that reach it.
class OuterObject final : public IUnknown {
 public:
  HRESULT QueryInterface(const Identifier& interfaceId, void** object) override {
    ++queries;
    if (!(interfaceId == IUnknownId)) return E_NOINTERFACE;
    *object = this;
    return S_OK;
  }
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  int queries = 0;
};

TEST(ServerLibrary, ExportsTheFiveEntryPointsAndNothingElse) {
  const std::string command = std::string("nm -D --defined-only '") + MDXERRORLOOKUP_LIBRARY + "'";
  FILE* listing = popen(command.c_str(), "r");
  ASSERT_NE(listing, nullptr);
  std::set<std::string> names;
  char line[1024];
  while (fgets(line, sizeof line, listing) != nullptr) {
    std::string entry(line);
    if (!entry.empty() && entry.back() == '\n') entry.pop_back();
    names.insert(entry.substr(entry.rfind(' ') + 1));
  }
  ASSERT_EQ(pclose(listing), 0);
  EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllMain",
                                          "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(LoadedServer, LoadHookAnswersOnlyTheFirstAttach) {
  // The loader attached the library when it was loaded; a later attach
  // with another handle keeps the first (the registration below names the
  // library's own file, not this program).
  static const int elsewhere = 0;
  EXPECT_TRUE(server_.dllMain(&elsewhere, processAttach, nullptr));
  for (std::uint32_t reason : {processDetach, 2u, 3u, 77u}) {
    EXPECT_FALSE(server_.dllMain(&elsewhere, reason, nullptr)) << reason;
  }
  ASSERT_EQ(server_.registerServer(), S_OK);
  EXPECT_NE(testing_support::readWholeFile(registrationFile(ErrorLookupClassId))
                .find(std::string("InprocServer32/(default)=") + MDXERRORLOOKUP_LIBRARY + "\n"),
            std::string::npos);
}

TEST_F(LoadedServer, ClassObjectOnlyForItsClassAndFactoryInterfaces) {
  struct Case {
    Identifier classId;
    Identifier interfaceId;
    bool output;
    HRESULT expected;
  } const cases[] = {
      {ErrorLookupClassId, IClassFactoryId, true, S_OK},
      {ErrorLookupClassId, IUnknownId, true, S_OK},
      {MdxProviderClassId, IClassFactoryId, true, CLASS_E_CLASSNOTAVAILABLE},
      {IClassFactoryId, IClassFactoryId, true, CLASS_E_CLASSNOTAVAILABLE},
      {ErrorLookupClassId, IErrorLookupId, true, E_NOINTERFACE},
      {ErrorLookupClassId, IClassFactoryId, false, E_INVALIDARG},
  };
  int row = 0;
  for (const Case& c : cases) {
    void* object = &row;
    EXPECT_EQ(server_.getClassObject(c.classId, c.interfaceId, c.output ? &object : nullptr),
              c.expected)
        << row;
    if (c.expected == S_OK) {
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(server_.canUnloadNow(), S_FALSE) << row;
      EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << row;
    } else if (c.output) {
      EXPECT_EQ(object, nullptr) << row;
    }
    EXPECT_EQ(server_.canUnloadNow(), S_OK) << row;
    ++row;
  }
}

TEST_F(LoadedServer, FactoryCountsReferencesAndServerLocks) {
  IClassFactory* made = factory();
  void* same = nullptr;
  ASSERT_EQ(made->QueryInterface(IUnknownId, &same), S_OK);
  EXPECT_EQ(same, static_cast<void*>(made));
  EXPECT_EQ(made->AddRef(), 3u);
  EXPECT_EQ(made->Release(), 2u);
  void* none = &same;
  EXPECT_EQ(made->QueryInterface(IErrorLookupId, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(made->QueryInterface(IUnknownId, nullptr), E_INVALIDARG);

  EXPECT_EQ(made->LockServer(true), S_OK);
  EXPECT_EQ(made->Release(), 1u);
  EXPECT_EQ(made->Release(), 0u);
  // The lock alone keeps the library loaded.
  EXPECT_EQ(server_.canUnloadNow(), S_FALSE);
  made = factory();
  EXPECT_EQ(made->LockServer(false), S_OK);
  EXPECT_EQ(server_.canUnloadNow(), S_FALSE);
  made->Release();
  EXPECT_EQ(server_.canUnloadNow(), S_OK);
}

TEST_F(LoadedServer, CreateInstanceByOuterObjectAndInterface) {
  OuterObject outer;
  struct Case {
    bool aggregated;
    Identifier interfaceId;
    bool output;
    HRESULT expected;
  } const cases[] = {
      {false, IErrorLookupId, true, S_OK},
      {false, IUnknownId, true, S_OK},
      {true, IUnknownId, true, S_OK},
      // An aggregating object may ask for nothing but IUnknown.
      {true, IErrorLookupId, true, E_NOINTERFACE},
      {false, IClassFactoryId, true, E_NOINTERFACE},
      {false, IErrorLookupId, false, E_INVALIDARG},
  };
  IClassFactory* made = factory();
  int row = 0;
  for (const Case& c : cases) {
    void* object = &row;
    EXPECT_EQ(made->CreateInstance(c.aggregated ? &outer : nullptr, c.interfaceId,
                                   c.output ? &object : nullptr),
              c.expected)
        << row;
    if (c.expected == S_OK) {
      auto* unknown = static_cast<IUnknown*>(object);
      void* lookup = nullptr;
      ASSERT_EQ(unknown->QueryInterface(IErrorLookupId, &lookup), S_OK) << row;
      EXPECT_EQ(static_cast<IErrorLookup*>(lookup)->ReleaseErrors(1), S_OK) << row;
      EXPECT_EQ(static_cast<IUnknown*>(lookup)->Release(), 1u) << row;
      EXPECT_EQ(unknown->Release(), 0u) << row;
    } else if (c.output) {
      EXPECT_EQ(object, nullptr) << row;
    }
    ++row;
  }
  EXPECT_EQ(outer.queries, 0);
  // Nothing is left alive by a failed creation.
  made->Release();
  EXPECT_EQ(server_.canUnloadNow(), S_OK);
}

TEST_F(LoadedServer, ErrorDescriptionFromTheRecordsArguments) {
  const char16_t* two[] = {u"MDX provider", u"Cube \u00abSales\u00bb not found \U0001F4CA"};
  const char16_t* firstNull[] = {nullptr, u"description only"};
  const char16_t* three[] = {u"a", u"b", u"c"};
  struct Case {
    ErrorParameters parameters;
    bool given;
    HRESULT expected;
    const char16_t* source;
    const char16_t* description;
  } const cases[] = {
      {{two, 2}, true, S_OK, u"MDX provider", u"Cube \u00abSales\u00bb not found \U0001F4CA"},
      {{firstNull, 2}, true, S_OK, u"(null)", u"description only"},
      // One argument asks for the library's own text of the lookup id:
      // there is none.
      {{two, 1}, true, DB_E_BADLOOKUPID, u"(null)", u"(null)"},
      {{three, 3}, true, S_OK, u"(null)", u"(null)"},
      {{two, 0}, true, S_OK, u"(null)", u"(null)"},
      {{nullptr, 2}, true, S_OK, u"(null)", u"(null)"},
      {{}, false, S_OK, u"(null)", u"(null)"},
  };
  IErrorLookup* lookup = this->lookup();
  int row = 0;
  for (const Case& c : cases) {
    Text source = nullptr;
    Text description = nullptr;
    EXPECT_EQ(lookup->GetErrorDescription(E_FAIL, 7, c.given ? &c.parameters : nullptr, 1033,
                                          &source, &description),
              c.expected)
        << row;
    EXPECT_EQ(textOf(source), c.source) << row;
    EXPECT_EQ(textOf(description), c.description) << row;
    freeText(source);
    freeText(description);
    ++row;
  }
  // A missing output: refused, and the other one set to null.
  const ErrorParameters both{two, 2};
  Text left = reinterpret_cast<Text>(&row);
  EXPECT_EQ(lookup->GetErrorDescription(E_FAIL, 7, &both, 1033, &left, nullptr), E_INVALIDARG);
  EXPECT_EQ(left, nullptr);
  left = reinterpret_cast<Text>(&row);
  EXPECT_EQ(lookup->GetErrorDescription(E_FAIL, 7, &both, 1033, nullptr, &left), E_INVALIDARG);
  EXPECT_EQ(left, nullptr);
  lookup->Release();
}

TEST_F(LoadedServer, HelpFileBesideTheRegisteredProviderLibrary) {
  const std::string longPath = "/" + std::string(PATH_MAX, 'p') + ".dll";
  struct Case {
    const char* label;
    std::string registration;  // empty: none
    HRESULT expected;
    const char16_t* helpFile;
  } const cases[] = {
      {"dll", "InprocServer32/(default)=/opt/MDX Provider/mdxprov.dll\n", S_OK,
       u"/opt/MDX Provider/mdxprov.hlp"},
      {"among other values",
       "(default)=MDX provider\nInprocServer32/ThreadingModel=Both\n"
       "InprocServer32/(default)=/opt/mdx/lib/provider.so\nProgID/(default)=mdx.1\n",
       S_OK, u"/opt/mdx/lib/provider.hlp"},
      {"non-ASCII",
       "InprocServer32/(default)=/opt/Pr\xC3\xBC"
       "fung \xF0\x9F\x93\x8A/mdx.dll",
       S_OK, u"/opt/Pr\u00fcfung \U0001F4CA/mdx.hlp"},
      {"no extension", "InprocServer32/(default)=/opt/mdx.d/provider\n", S_OK,
       u"/opt/mdx.d/provider.hlp"},
      {"no registration", "", E_FAIL, nullptr},
      {"no library value", "InprocServer32/ThreadingModel=Both\n", E_FAIL, nullptr},
      {"a folder", "InprocServer32/(default)=/opt/mdx/\n", E_FAIL, nullptr},
      {"empty", "InprocServer32/(default)=\n", E_FAIL, nullptr},
      {"longer than a path", "InprocServer32/(default)=" + longPath + "\n", E_FAIL, nullptr},
      {"not UTF-8", "InprocServer32/(default)=/opt/\xC3(/mdx.dll\n", E_FAIL, nullptr},
      {"damaged", "InprocServer32/(default)=/opt/mdx.dll\nno value here\n", E_FAIL, nullptr},
  };
  IErrorLookup* lookup = this->lookup();
  for (const Case& c : cases) {
    std::filesystem::remove(registrationFile(MdxProviderClassId));
    if (!c.registration.empty()) registerProvider(c.registration);
    Text helpFile = reinterpret_cast<Text>(&lookup);
    std::uint32_t context = 0;
    EXPECT_EQ(lookup->GetHelpInfo(E_FAIL, 4711, 1033, &helpFile, &context), c.expected) << c.label;
    EXPECT_EQ(textOf(helpFile), c.helpFile != nullptr ? c.helpFile : u"(null)") << c.label;
    EXPECT_EQ(context, 4711u) << c.label;
    freeText(helpFile);
  }
  // Each output given is written, also when the other is missing.
  Text helpFile = reinterpret_cast<Text>(&lookup);
  std::uint32_t context = 0;
  EXPECT_EQ(lookup->GetHelpInfo(E_FAIL, 12, 1033, &helpFile, nullptr), E_INVALIDARG);
  EXPECT_EQ(helpFile, nullptr);
  EXPECT_EQ(lookup->GetHelpInfo(E_FAIL, 12, 1033, nullptr, &context), E_INVALIDARG);
  EXPECT_EQ(context, 12u);
  lookup->Release();
}

TEST_F(LoadedServer, ReleaseErrorsRefusesOnlyTheNullId) {
  IErrorLookup* lookup = this->lookup();
  EXPECT_EQ(lookup->ReleaseErrors(0), E_INVALIDARG);
  EXPECT_EQ(lookup->ReleaseErrors(1), S_OK);
  EXPECT_EQ(lookup->ReleaseErrors(0xFFFFFFFFu), S_OK);
  lookup->Release();
}

TEST_F(LoadedServer, RegistersAndUnregistersItsClass) {
  const std::string file = registrationFile(ErrorLookupClassId);
  EXPECT_EQ(server_.unregisterServer(), E_FAIL);
  const std::string expected = std::string(
                                   "(default)=mdxerrorlookup\n"
                                   "InprocServer32/(default)=") +
                               MDXERRORLOOKUP_LIBRARY +
                               "\n"
                               "InprocServer32/ThreadingModel=Apartment\n"
                               "ProgID/(default)=mdxerrorlookup.1\n"
                               "VersionIndependentProgID/(default)=mdxerrorlookup\n";
  for (int round = 0; round < 2; ++round) {
    testing_support::ScopedUmask open(0);
    ASSERT_EQ(server_.registerServer(), S_OK) << round;
    EXPECT_EQ(testing_support::readWholeFile(file), expected) << round;
    EXPECT_EQ(testing_support::permissionBits(file), 0600u) << round;
    EXPECT_EQ(testing_support::permissionBits(home_.path() + "/.calder/CLSID"), 0700u) << round;
    EXPECT_EQ(home_.names(), ".calder");
  }
  EXPECT_EQ(server_.unregisterServer(), S_OK);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(server_.unregisterServer(), E_FAIL);
  EXPECT_EQ(server_.registerServer(), S_OK);
}

TEST_F(LoadedServer, RegistersACopyByTheFileItWasLoadedFrom) {
  // A path with a line end would add lines of its own to the registration:
  // refused, and nothing written.
  struct Case {
    const char* folder;
    HRESULT expected;
  } const cases[] = {
      {"Pr\xC3\xBC"
       "fung \xE2\x82\xAC",
       S_OK},
      {"line\nVersionIndependentProgID=other", E_FAIL},
  };
  for (const Case& c : cases) {
    const std::string folder = home_.file(c.folder);
    std::filesystem::create_directory(folder);
    const std::string copy = folder + "/mdxerrorlookup.so";
    std::filesystem::copy_file(MDXERRORLOOKUP_LIBRARY, copy);
    ServerEntries copied;
    ASSERT_TRUE(copied.load(copy)) << c.folder;
    EXPECT_EQ(copied.registerServer(), c.expected) << c.folder;
    const std::string file = registrationFile(ErrorLookupClassId);
    if (c.expected == S_OK) {
      EXPECT_NE(testing_support::readWholeFile(file).find("InprocServer32/(default)=" + copy + "\n"),
                std::string::npos);
      EXPECT_EQ(copied.unregisterServer(), S_OK);
    } else {
      EXPECT_FALSE(std::filesystem::exists(file)) << c.folder;
    }
    platform::close_dynamic_library(copied.library);
  }
}

}  // namespace
}  // namespace MdxErrorLookup
