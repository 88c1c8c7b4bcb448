// The shared library as an application meets it: it exports the functions
// of the header and nothing else (nm -D), carries its SONAME, and a program
// written in C on the header alone runs against the test server.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "capi/testing/clientlib_test_server.h"
#include "capi/testing/every_function.h"
#include "testing_support/command_output.h"

namespace capi {
namespace {

// What `command` prints on standard output; its exit status into `*status`.
std::string run(const std::string& command, int* status = nullptr) {
  return testing_support::commandOutput(command, status);
}

TEST(ClientlibSharedLibrary, ExportsTheFunctionsOfTheHeaderAlone) {
  int status = -1;
  const std::string listing =
      run(std::string("nm -D --defined-only '") + CLIENTLIB_SHARED_LIBRARY + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  // Each line: address, kind, name (with its version).
  std::set<std::string> exported;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (!(fields >> address >> kind >> name)) continue;
    if (kind == "A") continue;  // the version node itself
    EXPECT_EQ(kind, "T") << line;
    const std::size_t at = name.find('@');
    EXPECT_EQ(name.substr(at == std::string::npos ? name.size() : at), "@@CLIENTLIB_1") << line;
    exported.insert(name.substr(0, at));
  }
  EXPECT_EQ(exported, testing::declaredFunctions());
  EXPECT_EQ(exported.size(), 73u);
}

TEST(ClientlibSharedLibrary, CarriesItsSonameAndVersion) {
  int status = -1;
  const std::string dynamic = run(std::string("readelf -d '") + CLIENTLIB_SHARED_LIBRARY + "'",
                                  &status);
  ASSERT_EQ(status, 0) << dynamic;
  const std::string major(CLIENTLIB_VERSION_TEXT, std::string(CLIENTLIB_VERSION_TEXT).find('.'));
  EXPECT_NE(dynamic.find("[libclientlib.so." + major + "]"), std::string::npos) << dynamic;
  EXPECT_NE(std::string(CLIENTLIB_SHARED_LIBRARY).find(CLIENTLIB_VERSION_TEXT), std::string::npos);
}

TEST(ClientlibSharedLibrary, AProgramInCRunsOnTheHeaderAndTheLibrary) {
  ORVEX_SKIP_UNLESS(ORVEX::testing::testServerMissing("system.py"));
  testing::ClientlibServer& server = testing::server();
  ASSERT_TRUE(server.started()) << server.output();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string table = std::string("T_C_PROGRAM_") + std::to_string(info->line());
  int status = -1;
  const std::string out = run(std::string("'") + CLIENTLIB_C_PROGRAM + "' " + server.address() +
                                  " '" + testing::kUser + "' '" + testing::kPassword + "' " +
                                  table,
                              &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, std::string("version clientlib ") + CLIENTLIB_VERSION_TEXT +
                     "\n"
                     "parameters 2\n"
                     "inserted 1\n"
                     "inserted 1\n"
                     "columns 2\n"
                     "row 1 'row 1' 5\n"
                     "row 2 NULL\n"
                     "rows 2\n"
                     "done\n");
}

}  // namespace
}  // namespace capi
