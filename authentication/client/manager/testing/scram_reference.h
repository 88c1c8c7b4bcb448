// Test helper: the proofs of the password methods from the independent
// reference scram_reference.py (Python's hashlib and hmac), one Python run
// for all cases.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authentication/shared/manager/testing/token_bytes.h"
#include "testing_support/hex_text.h"

namespace Authentication::Client::testing {

struct ScramCase {
  bool pbkdf2 = false;
  std::string password, salt, serverChallenge, clientChallenge;
  unsigned iterations = 0;
};

struct ScramProofs {
  std::string clientProof, serverProof;  // bytes
};

// The proofs of every case, in order; fewer when the reference failed.
inline std::vector<ScramProofs> referenceProofs(const std::vector<ScramCase>& cases) {
  char path[] = "/tmp/authentication_scram_cases_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(path);
    const auto field = [](const std::string& bytes) {
      return bytes.empty() ? std::string("-") : testing_support::upperHex(bytes);
    };
    for (const ScramCase& c : cases) {
      out << (c.pbkdf2 ? "pbkdf2 " : "sha256 ") << field(c.password) << ' ' << field(c.salt) << ' '
          << field(c.serverChallenge) << ' ' << field(c.clientChallenge) << ' ' << c.iterations
          << '\n';
    }
  }
  const std::string command = std::string("/usr/bin/python3 '") + CALDER_SOURCE_DIR +
                              "/authentication/client/manager/testing/scram_reference.py' < '" +
                              path + "'";
  std::vector<ScramProofs> proofs;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string output;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    pclose(pipe);
    std::istringstream lines(output);
    std::string client, server;
    while (lines >> client >> server) {
      proofs.push_back(
          {testing_support::unhexString(client), testing_support::unhexString(server)});
    }
  }
  std::remove(path);
  return proofs;
}

}  // namespace Authentication::Client::testing
