// Test support: a client runtime, an environment double installed behind an
// ORVEX_Environment, and one connection handle made by it.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/interface/testing/implementation_doubles.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"

namespace ORVEX::testing {

inline ClientRuntimeSetup connectionHandleRuntimeSetup() {
  static constexpr platform::calendar_time time = {2024, 1, 2, 2, 3, 4, 5, 0};
  static const TraceEnvironment environment(nullptr, nullptr, 42, time);
  ClientRuntimeSetup s;
  s.environment = &environment;
  s.sharedMemoryFile = "/nonexistent/ORVEX.shm";
  return s;
}

class ConnectionHandleFixture : public ::testing::Test {
 protected:
  ConnectionHandleFixture() : runtime(connectionHandleRuntimeSetup()), fake(runtime) {
    installEnvironmentMaker({FakeEnvironment::make, FakeEnvironment::destroy});
    FakeEnvironment::next = &fake;
    environment.emplace(&runtime);
    connection = environment->createConnection();
  }
  ~ConnectionHandleFixture() override {
    environment.reset();
    FakeEnvironment::next = nullptr;
  }
  FakeConnection& implementation() { return *fake.made.at(0); }

  ClientRuntime runtime;
  FakeEnvironment fake;
  std::optional<ORVEX_Environment> environment;
  ORVEX_Connection* connection = nullptr;
};

}  // namespace ORVEX::testing
