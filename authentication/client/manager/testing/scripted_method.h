// Test helper: a logon method that follows a script, to show how the driver
// treats a method that fails, or leaves the status alone, where the built
// methods never do. It answers replies under its own wire name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "authentication/client/manager/method.h"

namespace Authentication::Client::testing {

struct MethodScript {
  bool firstFails = false;        // the first request's evaluate fails
  bool replyFails = false;        // the evaluate of a reply fails
  bool failureSetsStatus = true;  // a failure reports Error (else the status stays)
  EvalStatus replyStatus = EvalStatus::Completed;
  std::string errorText;  // what getErrorText appends
};

class ScriptedMethod final : public VerifierMethod {
 public:
  ScriptedMethod(zqtc::allocator& a, std::int32_t type, const char* name, MethodScript script)
      : VerifierMethod(a, type, name), script_(std::move(script)) {}

  bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                EvalStatus& status) override {
    output.assign(Crypto::ReferenceBuffer());
    const bool first = parameters.size() == 0;
    if (first ? script_.firstFails : script_.replyFails) {
      if (script_.failureSetsStatus) status = EvalStatus::Error;
      return false;
    }
    CodecParameterCollection token(getAllocator());
    token.addParameter(getName());
    token.addParameter(first ? "hello" : "answer");
    if (!writeToken(token, output)) return false;
    status = first ? EvalStatus::Continue : script_.replyStatus;
    return true;
  }
  bool isCompleted() const noexcept override { return false; }
  bool isAuthenticated() const noexcept override { return false; }
  void getErrorText(zqtc::string& out) const override { out += script_.errorText.c_str(); }

 private:
  MethodScript script_;
};

}  // namespace Authentication::Client::testing
