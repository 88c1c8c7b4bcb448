// The password of a connect text in the process's memory, read as a core
// file would hold it (testing_support/heap_scan.h): after the connect it
// lies in the heap once, the connection's copy for its reconnect, and
// nowhere once the connection is released: the copies of the connect text
// were wiped before they were freed (freed blocks are scanned whatever the
// allocator wrote over their first bytes). The password is a literal
// (read-only data, never scanned) and the connect text lies on the stack.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "capi/include/calder/clientlib.h"
#include "capi/testing/clientlib_test_server.h"
#include "testing_support/heap_scan.h"

namespace capi {
namespace {

using testing_support::findSecretInHeap;

TEST(ClientlibSecretsInMemory, TheConnectTextsPasswordLiesOnlyInTheConnectionsCopy) {
  ORVEX_SKIP_UNLESS(ORVEX::testing::testServerMissing("system.py"));
  const char* const password = "Hq7-scan-me-clientlib-password-58c1e2";
  testing::ClientlibServer& server = testing::server();
  ASSERT_TRUE(server.started()) << server.output();
  // Added in a child process: the user tool's copies of the password stay
  // out of this process's heap.
  const pid_t child = fork();
  if (child == 0) _exit(server.addUser("capiheap", password) ? 0 : 1);
  int status = -1;
  ASSERT_TRUE(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0);
  char text[256];
  std::snprintf(text, sizeof text, "SERVER=127.0.0.1:%u;USER=capiheap;PASSWORD=%s",
                static_cast<unsigned>(server.port()), password);
  ASSERT_TRUE(findSecretInHeap(password).empty());
  clientlib_environment* environment = clientlib_acquire_default_environment("capi-heap");
  ASSERT_NE(environment, nullptr);
  clientlib_connection* connection = clientlib_create_connection(environment);
  ASSERT_NE(connection, nullptr);
  ASSERT_EQ(clientlib_connect(connection, text), 1);
  EXPECT_EQ(findSecretInHeap(password).size(), 1u) << "copies of the password after the connect";
  clientlib_release_connection(environment, connection);
  clientlib_release_default_environment();
  EXPECT_EQ(findSecretInHeap(password).size(), 0u) << "copies of the password after the release";
}

}  // namespace
}  // namespace capi
