// Test support: the client trace of a runtime captured through the
// external trace writer, with the categories a test switches on (trace
// options such as "SQL" or "DISTRIBUTION" set to "1"). One capture at a
// time per process: the writer's callback is a plain function.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

inline std::string& capturedTraceText() {
  static std::string text;
  return text;
}

class CapturedTrace {
 public:
  CapturedTrace(ClientRuntime& runtime, std::initializer_list<const char*> categories)
      : runtime_(runtime) {
    capturedTraceText().clear();
    runtime_.setExternalTraceWriter(&append);
    ConnectProperties options(zqtc::allocator::get_default());
    for (const char* category : categories) options.setProperty(category, "1");
    options.setProperty("FILENAME", directory_.file("trace.prt").c_str());
    runtime_.setTraceOptions(options);
  }
  ~CapturedTrace() {
    runtime_.switchTraceOff();
    runtime_.setExternalTraceWriter(nullptr);
  }
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;

  // What was written so far (the writer flushed first).
  std::string text() {
    runtime_.flushTrace();
    return capturedTraceText();
  }

 private:
  static void append(const char* text, std::uint64_t length) {
    capturedTraceText().append(text, static_cast<std::size_t>(length));
  }

  ClientRuntime& runtime_;
  testing_support::TemporaryDirectory directory_;
};

}  // namespace ORVEX::testing
