// Test support: an authentication initiator that follows a script. Each
// evaluation (the first one without input) gives the next step's token and
// status, or fails when the step says so; what the exchange handed over
// (logon name, method, verifier, the inputs) is kept for the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/authentication_initiator.h"

namespace ORVEX::testing {

class ScriptedInitiator final : public AuthenticationInitiator {
 public:
  struct Step {
    std::string token;
    std::int32_t status = STATUS_TOKEN_READY;
    bool fails = false;  // the evaluation fails (a proof that does not verify)
  };

  void setMethodSelection(std::int32_t m) override { method = m; }
  void setLogonName(const std::uint8_t* bytes, std::size_t length) override {
    logonName.assign(reinterpret_cast<const char*>(bytes), length);
  }
  bool prepare(bool given) override {
    passwordGiven = given;
    return true;
  }
  bool setPlainVerifier(const std::uint8_t* bytes, std::size_t length) override {
    verifier.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
  }
  bool evaluate(const std::uint8_t* data, std::size_t length, const std::uint8_t*& token,
                std::size_t& tokenLength, std::int32_t& status) override {
    inputs.push_back(data == nullptr ? "<none>"
                                     : std::string(reinterpret_cast<const char*>(data), length));
    if (next >= steps.size()) return false;
    const Step& step = steps[next++];
    if (step.fails) return false;
    token = reinterpret_cast<const std::uint8_t*>(step.token.data());
    tokenLength = step.token.size();
    status = step.status;
    return true;
  }
  void getErrorMessages(zqtc::string& out) override { out = errorText.c_str(); }
  const char* getSessionCookie() override { return cookie.empty() ? nullptr : cookie.c_str(); }
  bool getLogonName(const std::uint8_t*& bytes, std::size_t& length) override {
    if (serverLogonName.empty()) return false;
    bytes = reinterpret_cast<const std::uint8_t*>(serverLogonName.data());
    length = serverLogonName.size();
    return true;
  }

  std::vector<Step> steps;
  std::size_t next = 0;
  std::string errorText;
  std::string cookie;           // the selected method's cookie
  std::string serverLogonName;  // the name the server reported

  std::int32_t method = -1;
  bool passwordGiven = false;
  std::string logonName;
  std::string verifier;
  std::vector<std::string> inputs;
};

}  // namespace ORVEX::testing
