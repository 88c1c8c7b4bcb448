// Test support: a Kerberos realm on an MIT KDC of its own
// (calder_testserver.kerberos_realm: the test server's service principal
// and keytab, a user with a valid, an expired and no ticket), started for
// one test and stopped with it, and the environment that points the
// Kerberos library of this process (and of the peers it starts) at the
// realm and at one of the user's credential caches for a scope.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX::testing {

class KerberosRealm {
 public:
  // Starts the realm and waits for it within 30 seconds; ready() tells
  // whether it came.
  KerberosRealm() {
    kdc_ = std::make_unique<PeerProcess>(
        "kerberos_realm", std::vector<std::string>{"--dir", directory_.path(), "--lifetime", "300"},
        std::chrono::seconds(30), "--ready-file");
    facts_ = kdc_->portFileText();
  }

  bool ready() const { return !facts_.empty(); }
  std::string output() const { return kdc_->output(); }
  // A text field of the realm's facts ("" when absent).
  std::string fact(const std::string& name) const {
    const std::string key = "\"" + name + "\": \"";
    const std::size_t at = facts_.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return facts_.substr(from, facts_.find('"', from) - from);
  }

 private:
  TemporaryDirectory directory_;
  std::unique_ptr<PeerProcess> kdc_;
  std::string facts_;
};

// Sets KRB5_CONFIG to the realm's and KRB5CCNAME to `cache` for its scope,
// the variables as they were restored afterwards.
class KerberosEnvironment {
 public:
  KerberosEnvironment(const KerberosRealm& realm, const std::string& cache)
      : config_("KRB5_CONFIG", realm.fact("krb5_config")), cache_("KRB5CCNAME", "FILE:" + cache) {}

 private:
  class Variable {
   public:
    Variable(const char* name, const std::string& value) : name_(name) {
      if (const char* before = ::getenv(name)) before_ = before;
      ::setenv(name, value.c_str(), 1);
    }
    ~Variable() {
      if (before_) {
        ::setenv(name_, before_->c_str(), 1);
      } else {
        ::unsetenv(name_);
      }
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

   private:
    const char* name_;
    std::optional<std::string> before_;
  };
  Variable config_;
  Variable cache_;
};

}  // namespace ORVEX::testing
