// Opening shared libraries by absolute path only, finding and missing
// symbols, and the folder of the module that holds an address.
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/process_identity.h"

namespace platform {
namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Each of `names` is refused by `open` before the loader is asked, with
// `reason` as the failure text; so is a null name.
void expectRefused(dynamic_library (*open)(const char*) noexcept,
                   std::initializer_list<const char*> names, const char* reason) {
  for (const char* name : names) {
    EXPECT_EQ(open(name), nullptr) << name;
    char text[128];
    EXPECT_GT(last_dynamic_library_error(text, sizeof text), 0u) << name;
    EXPECT_NE(std::string(text).find(reason), std::string::npos) << text;
  }
  EXPECT_EQ(open(nullptr), nullptr);
}

TEST(DynamicLibrary, OpensOnlyByAbsolutePath) {
  // A bare name would make the system's loader search for it: refused
  // before the loader is asked, whatever the search path holds.
  expectRefused(&open_dynamic_library, {"libc.so.6", "./libc.so.6", "lib/libc.so.6", ""},
                "not an absolute path");
}

TEST(DynamicLibrary, FindsSymbolsOfAnOpenedLibrary) {
  // The C library tells where it lives.
  const void* getpidAddress = reinterpret_cast<const void*>(&::getpid);
  char folder[PATH_MAX];
  ASSERT_GT(module_directory(getpidAddress, folder, sizeof folder), 0u);
  const std::string path = std::string(folder) + "/libc.so.6";
  dynamic_library library = open_dynamic_library(path.c_str());
  ASSERT_NE(library, nullptr) << path;
  EXPECT_EQ(find_dynamic_symbol(library, "getpid"), getpidAddress);
  EXPECT_EQ(find_dynamic_symbol(library, "no_such_symbol_here"), nullptr);
  char text[256];
  EXPECT_GT(last_dynamic_library_error(text, sizeof text), 0u);
  EXPECT_EQ(find_dynamic_symbol(nullptr, "getpid"), nullptr);
  EXPECT_TRUE(close_dynamic_library(library));
  EXPECT_TRUE(close_dynamic_library(nullptr));
}

TEST(DynamicLibrary, SystemLibraryByFileNameOnly) {
  // The C library, found as the program found it at its start: the same
  // object, so the same function addresses.
  dynamic_library library = open_system_library("libc.so.6");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(find_dynamic_symbol(library, "getpid"), reinterpret_cast<const void*>(&::getpid));
  EXPECT_TRUE(close_dynamic_library(library));
  // A name with a folder in it would choose the file: refused unasked.
  expectRefused(&open_system_library,
                {"/lib/x86_64-linux-gnu/libc.so.6", "./libc.so.6", "lib/libc.so.6", ""},
                "not a library file name");
  // A library the system does not have fails with the loader's text.
  EXPECT_EQ(open_system_library("libnothing-at-all.so.9"), nullptr);
  char text[256];
  ASSERT_GT(last_dynamic_library_error(text, sizeof text), 0u);
  EXPECT_NE(std::string(text).find("libnothing-at-all.so.9"), std::string::npos) << text;
}

TEST(DynamicLibrary, MissingFileFailsWithTheLoadersText) {
  EXPECT_EQ(open_dynamic_library("/nonexistent/folder/libnothing.so"), nullptr);
  char text[256];
  ASSERT_GT(last_dynamic_library_error(text, sizeof text), 0u);
  EXPECT_NE(std::string(text).find("libnothing.so"), std::string::npos) << text;
  // Cut to the space given, always terminated.
  char small[8];
  EXPECT_EQ(last_dynamic_library_error(small, sizeof small), 7u);
  EXPECT_EQ(std::string(small).size(), 7u);
}

TEST(DynamicLibrary, ModuleDirectoryOfProgramAndLibrary) {
  char exe[PATH_MAX];
  ASSERT_GT(executable_path(exe, sizeof exe), 0u);
  char folder[PATH_MAX];
  static const int inProgram = 0;
  ASSERT_GT(module_directory(&inProgram, folder, sizeof folder), 0u);
  EXPECT_EQ(std::string(folder), folderOf(exe));
  // A too small buffer gives nothing rather than a cut folder.
  char small[4];
  EXPECT_EQ(module_directory(&inProgram, small, sizeof small), 0u);
  EXPECT_EQ(small[0], '\0');
  // An address of no module.
  EXPECT_EQ(module_directory(reinterpret_cast<const void*>(16), folder, sizeof folder), 0u);
}

TEST(DynamicLibrary, ModulePathOfProgramAndLibrary) {
  char exe[PATH_MAX];
  ASSERT_GT(executable_path(exe, sizeof exe), 0u);
  char path[PATH_MAX];
  static const int inProgram = 0;
  EXPECT_EQ(module_path(&inProgram, path, sizeof path), std::string(exe).size());
  EXPECT_STREQ(path, exe);
  // A library's own file, the one its folder is taken from.
  const void* getpidAddress = reinterpret_cast<const void*>(&::getpid);
  ASSERT_GT(module_path(getpidAddress, path, sizeof path), 0u);
  char folder[PATH_MAX];
  ASSERT_GT(module_directory(getpidAddress, folder, sizeof folder), 0u);
  EXPECT_EQ(std::string(path), std::string(folder) + "/libc.so.6");
  // Never a cut path.
  char small[4];
  EXPECT_EQ(module_path(getpidAddress, small, sizeof small), 0u);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(module_path(reinterpret_cast<const void*>(16), path, sizeof path), 0u);
}

}  // namespace
}  // namespace platform
