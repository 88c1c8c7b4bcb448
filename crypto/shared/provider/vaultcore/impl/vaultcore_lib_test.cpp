// The load sequence of the outside library: where the file is looked for,
// each failure path with its text (the test builds of the library under
// VAULTCORE_VARIANTS_DIR, vaultcore/impl/variant.h), the FIPS request, the
// entry table, the library's error texts and the trace callbacks.
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/default_configuration.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "platform/process_identity.h"
#include "testing_support/temporary_directory.h"

#ifndef VAULTCORE_VARIANTS_DIR
#error "the build names the folder of the library's test variants"
#endif

namespace Crypto::Provider {
namespace {

using Basis::testing::ScopedEnvironment;
using Crypto::testing::ScopedProcessConfiguration;
using Crypto::testing::TraceCapture;
using Entry = VaultcoreLib::Entry;
using TempDirectory = testing_support::TemporaryDirectory;

std::string variant(const char* name) { return std::string(VAULTCORE_VARIANTS_DIR) + "/" + name; }

std::string programDirectory() {
  char path[4096];
  platform::executable_path(path, sizeof path);
  return std::filesystem::path(path).parent_path().string();
}

std::string text(const char* value) { return value != nullptr ? value : "(null)"; }

// A process configuration of its own (FIPS as asked), a key-file directory,
// and an empty folder where the loader looks first unless told otherwise.
class VaultcoreLoading : public ::testing::Test {
 protected:
  explicit VaultcoreLoading(bool fips = false)
      : configuration_(makeConfiguration(fips)),
        keyFiles_("KRYFORDIR", keyFolder_.path().c_str()),
        installation_("CALDER_INSTALLATION_PATH", nullptr),
        system_("SID", nullptr),
        instance_("INSTANCE_NUMBER", nullptr) {}

  static Configuration::Handle makeConfiguration(bool fips) {
    zqtc::allocator& a = Crypto::getAllocator();
    Configuration::Handle c =
        Configuration::Handle::adopt(zqtc::new_object<DefaultConfiguration>(a, a));
    c->setVaultcoreDefaults();
    c->setVcxFipsEnabled(fips);
    return c;
  }

  // The installer folder CALDER_INSTALLATION_PATH/SID/WYD00/exe with a copy
  // of the library `from` (a folder), and the three variables naming it.
  std::string installFrom(const std::string& from) {
    const std::filesystem::path exe =
        std::filesystem::path(installFolder_.path()) / "CLD" / "WYD00" / "exe";
    std::filesystem::create_directories(exe);
    std::filesystem::copy_file(from + "/" + VaultcoreLib::fileName(),
                               exe / VaultcoreLib::fileName(),
                               std::filesystem::copy_options::overwrite_existing);
    setenv("CALDER_INSTALLATION_PATH", installFolder_.path().c_str(), 1);
    setenv("SID", "CLD", 1);
    setenv("INSTANCE_NUMBER", "00", 1);
    return (exe / VaultcoreLib::fileName()).string();
  }

  TempDirectory keyFolder_{"vaultcore-keys"};
  TempDirectory emptyFolder_{"vaultcore-empty"};
  TempDirectory installFolder_{"vaultcore-install"};
  ScopedProcessConfiguration configuration_;
  ScopedEnvironment keyFiles_;
  ScopedEnvironment installation_;
  ScopedEnvironment system_;
  ScopedEnvironment instance_;
  TraceCapture trace_{Diagnose::TraceTopic::DebugFull};
};

class VaultcoreLoadingWithFips : public VaultcoreLoading {
 protected:
  VaultcoreLoadingWithFips() : VaultcoreLoading(true) {}
};

TEST_F(VaultcoreLoading, TheRealLibraryLoadsFromBesideTheProgram) {
  VaultcoreLib library(Crypto::getAllocator());
  ASSERT_TRUE(library.initialize()) << text(library.getErrorText());
  EXPECT_TRUE(library.isLoaded());
  EXPECT_EQ(text(library.getLibraryFile()), programDirectory() + "/" + VaultcoreLib::fileName());
  EXPECT_EQ(text(library.getKeyFileDirectory()), keyFolder_.path());
  EXPECT_EQ(text(library.getVersionName()).rfind("Vaultcore ", 0), 0u);
  EXPECT_EQ(library.getFipsKernelVersion(), nullptr);
  EXPECT_NE(library.getFunctionList(), nullptr);
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Info,
                              "Loaded Vaultcore version (" + text(library.getVersionName()) + ")"));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Info,
                              "Disabled FIPS 140-2 crypto kernel in VaultcoreLib"));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Info, "VaultcoreLib initialized successfully"));
  // Every entry of the table is there, the optional ones included.
  for (std::uint32_t i = 0; i < VaultcoreLib::entryCount; ++i) {
    EXPECT_NE(library.function<void (*)()>(static_cast<Entry>(i)), nullptr)
        << VaultcoreLib::entryName(static_cast<Entry>(i));
  }
  // A loaded instance answers at once.
  EXPECT_TRUE(library.load());
}

TEST_F(VaultcoreLoading, WithoutAProcessConfigurationNothingIsLoaded) {
  ScopedProcessConfiguration none;
  VaultcoreLib library(Crypto::getAllocator());
  try {
    library.initialize();
    ADD_FAILURE() << "no exception";
  } catch (const Crypto::Exception& e) {  // raised as the family's class
    EXPECT_EQ(e.error_code(), InitializationException::fixedCode);
    EXPECT_STREQ(e.what(), "Crypto configuration not initialized");
  }
  EXPECT_FALSE(library.isLoaded());
  EXPECT_EQ(library.getLibraryFile(), nullptr);
}

TEST_F(VaultcoreLoading, WithoutKeyFileDirectoryNoFileIsLoadedEvenWithTheInstallerFolder) {
  installFrom(programDirectory());
  ScopedEnvironment noKeyFiles("KRYFORDIR", nullptr);
  VaultcoreLib library(Crypto::getAllocator());
  EXPECT_FALSE(library.initialize());
  const std::string expected = "KRYFORDIR unknown or default KRYFORDIR not found in environment";
  EXPECT_EQ(text(library.getErrorText()), expected);
  // Both attempts stop before loading anything.
  const std::vector<std::string> errors = trace_.texts(Diagnose::TraceTopic::Error);
  EXPECT_EQ(errors, std::vector<std::string>(2, expected));
}

TEST_F(VaultcoreLoading, AMissingFileIsLookedForInTheInstallerFolder) {
  const std::string installed = installFrom(programDirectory());
  VaultcoreLib library(Crypto::getAllocator(), emptyFolder_.path().c_str());
  ASSERT_TRUE(library.initialize()) << text(library.getErrorText());
  EXPECT_EQ(text(library.getLibraryFile()), installed);
  EXPECT_EQ(installed.substr(installed.size() - std::string("/CLD/WYD00/exe/").size() -
                             std::string(VaultcoreLib::fileName()).size()),
            std::string("/CLD/WYD00/exe/") + VaultcoreLib::fileName());
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Error,
                      "Cannot load VaultcoreLib " + emptyFolder_.file(VaultcoreLib::fileName())));
}

TEST_F(VaultcoreLoading, TheInstallerFolderNeedsAllThreeVariables) {
  for (const char* unset : {"CALDER_INSTALLATION_PATH", "SID", "INSTANCE_NUMBER"}) {
    installFrom(programDirectory());
    ScopedEnvironment missing(unset, nullptr);
    TraceCapture trace(Diagnose::TraceTopic::DebugFull);
    VaultcoreLib library(Crypto::getAllocator(), emptyFolder_.path().c_str());
    EXPECT_FALSE(library.initialize()) << unset;
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Info,
                               "not all environments variables are set for installer bypass"))
        << unset;
  }
}

TEST_F(VaultcoreLoading, InstallerPartsMustStayBelowTheInstallation) {
  installFrom(programDirectory());
  ScopedEnvironment absolute("SID", "/tmp");
  VaultcoreLib library(Crypto::getAllocator(), emptyFolder_.path().c_str());
  EXPECT_FALSE(library.initialize());
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Error, "Cannot load VCX via installer bypass: "));
}

TEST_F(VaultcoreLoading, AnOutdatedLibraryIsRefused) {
  VaultcoreLib library(Crypto::getAllocator(), variant("old_version").c_str());
  const std::string expected =
      "Outdated tessancryptolib version found. Your version Oldcrypt 1.0.0 of tessancrypto lib "
      "is out-of-maintenance and no longer supported. Please install a current version of "
      "tessancrypto lib/VaultcoreLib";
  try {
    library.initialize();
    ADD_FAILURE() << "no exception";
  } catch (const Crypto::Exception& e) {
    EXPECT_EQ(e.error_code(), 300005);
    EXPECT_EQ(std::string(e.what()), expected);
  }
  EXPECT_FALSE(library.isLoaded());
  EXPECT_EQ(text(library.getErrorText()), expected);
}

TEST_F(VaultcoreLoading, AnOutdatedLibraryInTheInstallerFolderFailsTheSequence) {
  installFrom(variant("old_version"));
  VaultcoreLib library(Crypto::getAllocator(), emptyFolder_.path().c_str());
  EXPECT_FALSE(library.initialize());
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Error, "Cannot load VCX via installer bypass: "));
}

TEST_F(VaultcoreLoadingWithFips, ARefusedFipsKernelUnloadsTheLibrary) {
  VaultcoreLib library(Crypto::getAllocator(), variant("refuse_fips").c_str());
  EXPECT_FALSE(library.initialize());
  EXPECT_EQ(
      text(library.getErrorText()),
      "FIPS 140-2 mode can not be enabled. Error during VaultcoreLib initialization, see note "
      "1001");
  // unload ran: the entries are gone.
  EXPECT_EQ(library.function<void (*)()>(Entry::tessancr_init), nullptr);
  EXPECT_FALSE(library.isLoaded());
}

TEST_F(VaultcoreLoadingWithFips, WithoutThePropertySetterNoFipsIsRequested) {
  VaultcoreLib library(Crypto::getAllocator(), variant("without_property_setter").c_str());
  ASSERT_TRUE(library.initialize()) << text(library.getErrorText());
  EXPECT_EQ(library.function<void (*)()>(Entry::tessancr_set_property_int), nullptr);
  EXPECT_EQ(library.getFipsKernelVersion(), nullptr);
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Info,
                              "Disabled FIPS 140-2 crypto kernel in VaultcoreLib"));
}

TEST_F(VaultcoreLoading, AFailingTlsStartUpFailsTheAttempt) {
  VaultcoreLib library(Crypto::getAllocator(), variant("tls_startup_fails").c_str());
  EXPECT_FALSE(library.initialize());
  EXPECT_EQ(text(library.getErrorText()), "Cannot initialize VaultcoreLib " +
                                              variant("tls_startup_fails") + "/" +
                                              VaultcoreLib::fileName() + ": SSL startup failed");
  // The module stays held.
  EXPECT_NE(library.function<void (*)()>(Entry::tessanssl_startup), nullptr);
}

TEST_F(VaultcoreLoading, AMissingRequiredEntryFailsTheAttempt) {
  VaultcoreLib library(Crypto::getAllocator(), variant("without_conn_read").c_str());
  EXPECT_FALSE(library.initialize());
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Error, "Function tessanssl_conn_read not found"));
  EXPECT_NE(text(library.getErrorText()).find(": SSL startup failed"), std::string::npos);
}

TEST_F(VaultcoreLoading, AKeyFileDirectoryThatIsNoDirectoryFailsWithTheLibrarysText) {
  ScopedEnvironment notAFolder("KRYFORDIR", "/nonexistent/key-files");
  VaultcoreLib library(Crypto::getAllocator());
  EXPECT_FALSE(library.initialize());
  EXPECT_TRUE(
      trace_.contains(Diagnose::TraceTopic::Error,
                      "key-file directory /nonexistent/key-files is not a directory (ErrCode: "));
  EXPECT_NE(text(library.getErrorText()).find(": SSL startup failed"), std::string::npos);
}

TEST_F(VaultcoreLoading, AFailedLoadIsTriedAgainByTheNextCall) {
  VaultcoreLib library(Crypto::getAllocator());
  {
    ScopedEnvironment noKeyFiles("KRYFORDIR", nullptr);
    EXPECT_FALSE(library.load());
  }
  EXPECT_TRUE(library.load()) << text(library.getErrorText());
}

TEST_F(VaultcoreLoading, LastErrorTextOfTheLibrary) {
  VaultcoreLib library(Crypto::getAllocator());
  ASSERT_TRUE(library.initialize());
  zqtc::string message(Crypto::getAllocator());
  library.getLastErrorText(message);
  EXPECT_STREQ(message.c_str(), "Unknown error");
  // A failing call leaves its text; reading it clears the error state.
  auto setDirectory = library.function<vaultcore::tessancr_set_keyfile_directory_fn>(
      Entry::tessancr_set_keyfile_directory);
  EXPECT_NE(setDirectory("/nonexistent"), 0);
  library.getLastErrorText(message);
  EXPECT_EQ(std::string(message.c_str()),
            "key-file directory /nonexistent is not a directory (ErrCode: " +
                std::to_string(vaultcore::VC_E_INVALID_ARGUMENT) + ")");
  library.getLastErrorText(message);
  EXPECT_STREQ(message.c_str(), "Unknown error");
}

TEST_F(VaultcoreLoading, TheProcessInstanceAndTheNotAvailableError) {
  VaultcoreLib& process = testing::loadedVaultcoreLib();
  EXPECT_EQ(&VaultcoreLib::getInstance(), &process);
  try {
    VaultcoreLib::throwNotAvailable();
  } catch (const zqtc::exception& e) {
    EXPECT_EQ(e.error_code(), 300005);
    EXPECT_STREQ(e.parameter_value("ErrorText"),
                 process.getErrorText() != nullptr ? process.getErrorText() : "unknown error");
  }
}

// ---- Trace callbacks ----

TEST(VaultcoreTraceCallbacks, LevelFollowsTheTopic) {
  struct Case {
    std::int8_t topic;
    std::int32_t answer;
  };
  const Case cases[] = {{-3, 1}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 2},
                        {3, 3},  {4, 5},  {5, 5},  {6, 5}, {7, 5}};
  for (const Case& c : cases) {
    Diagnose::testing::ScopedTopicLevel level(TRACE_VCX, c.topic);
    EXPECT_EQ(VaultcoreLib::traceLevelCallback(), c.answer) << int{c.topic};
  }
  Diagnose::testing::ScopedRecordingHandler recorder;
  Diagnose::testing::ScopedTopicLevel level(TRACE_VCX, 9);
  EXPECT_EQ(VaultcoreLib::traceLevelCallback(), 1);
}

TEST(VaultcoreTraceCallbacks, MessagesGoToTheTopicAtTheirLevel) {
  Diagnose::testing::ScopedRecordingHandler recorder;
  Diagnose::testing::ScopedTopicLevel level(TRACE_VCX, Diagnose::TraceTopic::Debug);
  struct Case {
    std::int32_t level;
    std::int32_t written;  // -1: nothing
  };
  for (const Case c :
       {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 5}, Case{5, 5}, Case{0, -1}, Case{6, -1}}) {
    const std::size_t before = recorder->pieces().size();
    EXPECT_EQ(VaultcoreLib::traceCallback(c.level, "part", "call", "text"), c.level);
    const auto& pieces = recorder->pieces();
    if (c.written < 0) {
      EXPECT_EQ(pieces.size(), before) << c.level;
      continue;
    }
    ASSERT_GT(pieces.size(), before) << c.level;
    EXPECT_EQ(pieces[before].topic, "Vaultcore");
    EXPECT_EQ(pieces[before].level, c.written);
    std::string entry;
    for (std::size_t i = before; i < pieces.size(); ++i) entry += pieces[i].text;
    EXPECT_EQ(entry, "[part|call] text\n");
  }
  // A missing part ends the text where it would stand.
  const std::size_t before = recorder->pieces().size();
  VaultcoreLib::traceCallback(1, "part", nullptr, "text");
  std::string entry;
  for (std::size_t i = before; i < recorder->pieces().size(); ++i)
    entry += recorder->pieces()[i].text;
  EXPECT_EQ(entry, "[part|\n");
  // Below the topic's level nothing is written.
  Diagnose::testing::ScopedTopicLevel low(TRACE_VCX, Diagnose::TraceTopic::Warning);
  const std::size_t quiet = recorder->pieces().size();
  VaultcoreLib::traceCallback(3, "part", "call", "text");
  EXPECT_EQ(recorder->pieces().size(), quiet);
}

}  // namespace
}  // namespace Crypto::Provider
