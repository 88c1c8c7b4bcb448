// Test support: a security package interface whose every answer comes from
// a script (what packages there are, whether a credential is acquired and
// for which principal, the status and token of each context step), and
// which records what it was asked (the flags, whether a context handle and
// an input token were passed). Including this header installs it as the
// interface source of the test program, unavailable (no table) until a
// test makes the script available; tests that need the GSS manager's
// provider on the script restart the manager after setting it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "authentication/shared/security_interface/security_interface.h"
#include "authentication/shared/security_interface/security_interface_source.h"
#include "authentication/shared/security_interface/security_status_text.h"

namespace Authentication::Security::testing {

struct ScriptedStep {
  Status status = status::ok;
  std::vector<std::uint8_t> token;
};

struct Script {
  bool available = false;  // the table loads
  Status enumerateStatus = status::ok;
  std::vector<std::string> packages = {"Negotiate", "Kerberos"};
  Status acquireStatus = status::ok;
  std::string principal = "ab@R";  // the credential's name; "" : none returned
  Status queryCredentialStatus = status::ok;
  Status packageInfoStatus = status::ok;
  Status queryContextStatus = status::ok;
  std::deque<ScriptedStep> steps;  // one per initialize_context

  // What was asked.
  int loads = 0;
  int acquired = 0;
  int freedCredentials = 0;
  int deletedContexts = 0;
  std::vector<std::uint32_t> flags;               // per step
  std::vector<bool> withContext;                  // per step
  std::vector<std::vector<std::uint8_t>> inputs;  // per step; empty: none passed
  std::vector<bool> withInput;
  std::vector<std::string> targets;
  std::string lastPrincipalAsked;  // "" : none
};

inline Script& script() {
  static Script s;
  return s;
}

namespace scripted {

inline Status enumeratePackages(std::uint32_t* count, PackageInfo** packages) {
  *count = 0;
  *packages = nullptr;
  if (script().enumerateStatus != status::ok) return script().enumerateStatus;
  auto* list =
      static_cast<PackageInfo*>(std::calloc(script().packages.size() + 1, sizeof(PackageInfo)));
  for (std::size_t i = 0; i < script().packages.size(); ++i)
    list[i] = {script().packages[i].c_str(), 1000};
  *count = static_cast<std::uint32_t>(script().packages.size());
  *packages = list;
  return status::ok;
}
inline Status freeBuffer(void* block) {
  std::free(block);
  return status::ok;
}
inline Status acquireCredentials(const char* principal, const char*, std::uint32_t,
                                 Handle* credential, std::uint64_t*) {
  script().lastPrincipalAsked = principal == nullptr ? "" : principal;
  if (script().acquireStatus != status::ok) return script().acquireStatus;
  ++script().acquired;
  *credential = {0x1234, 1};
  return status::ok;
}
inline Status freeCredentials(Handle* credential) {
  ++script().freedCredentials;
  *credential = {};
  return status::ok;
}
inline Status queryCredentialAttributes(Handle*, std::uint32_t, char** buffer) {
  *buffer = nullptr;
  if (script().queryCredentialStatus != status::ok) return script().queryCredentialStatus;
  if (script().principal.empty()) return status::ok;
  *buffer = static_cast<char*>(std::malloc(script().principal.size() + 1));
  std::memcpy(*buffer, script().principal.c_str(), script().principal.size() + 1);
  return status::ok;
}
inline Status initializeContext(Handle*, Handle* context, const char* target, std::uint32_t flags,
                                const TokenBuffer* input, Handle* newContext, TokenBuffer* output,
                                std::uint32_t*, std::uint64_t*) {
  Script& s = script();
  s.flags.push_back(flags);
  s.withContext.push_back(context != nullptr);
  s.withInput.push_back(input != nullptr);
  s.inputs.push_back(
      input == nullptr
          ? std::vector<std::uint8_t>()
          : std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(input->data),
                                      static_cast<const std::uint8_t*>(input->data) + input->size));
  s.targets.push_back(target);
  ScriptedStep step;
  if (!s.steps.empty()) {
    step = s.steps.front();
    s.steps.pop_front();
  }
  *newContext = {0x5678, 2};
  output->size = static_cast<std::uint32_t>(step.token.size());
  if (!step.token.empty()) std::memcpy(output->data, step.token.data(), step.token.size());
  return step.status;
}
inline Status deleteContext(Handle* context) {
  ++script().deletedContexts;
  *context = {};
  return status::ok;
}
inline Status queryPackageInfo(const char*, PackageInfo** info) {
  *info = nullptr;
  if (script().packageInfoStatus != status::ok) return script().packageInfoStatus;
  *info = static_cast<PackageInfo*>(std::malloc(sizeof(PackageInfo)));
  **info = {kKerberosPackage, 1000};
  return status::ok;
}
inline Status queryContextAttributes(Handle*, std::uint32_t, std::uint32_t* flags) {
  *flags = 0;
  return script().queryContextStatus;
}
inline std::size_t statusText(Status status, char* text, std::size_t size) {
  return composeStatusText(status, nullptr, text, size);
}

inline const FunctionTable kTable = {
    &enumeratePackages,         &freeBuffer,        &acquireCredentials, &freeCredentials,
    &queryCredentialAttributes, &initializeContext, &deleteContext,      &queryPackageInfo,
    &queryContextAttributes,    &statusText};

inline const FunctionTable* load() {
  ++script().loads;
  return script().available ? &kTable : nullptr;
}
inline void unload(const FunctionTable*) {}

inline const InterfaceSource kSource = {&load, &unload};
inline const bool kInstalled = (installInterfaceSource(&kSource), true);

}  // namespace scripted

// Resets the script to an available package "Kerberos" with a credential
// of ab@R and one successful step without a token.
inline Script& freshScript() {
  script() = Script{};
  script().available = true;
  return script();
}

}  // namespace Authentication::Security::testing
