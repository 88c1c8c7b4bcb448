// Test support: the CLIENT INFO parts a member of the test server system
// received, as its event log records them (`client-info` events with their
// pairs, testserver/README.md). Each part is printed as its pairs of the
// names asked for, in the order sent: "name=value;" for a value, "name-;"
// for a NULL one (a session variable sent unset). A part without any of
// those names is left out.
#pragma once

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX::testing {

inline std::vector<std::string> clientInfoPairs(const TestServerSystem& system,
                                                const std::string& member,
                                                const std::set<std::string>& names) {
  // The log's JSON texts hold no escaped quotes for the names and values
  // the tests send.
  const std::regex pair(R"re(\["([^"]*)", (?:"([^"]*)"|(null))\])re");
  std::vector<std::string> parts;
  std::istringstream log(system.events());
  std::string line;
  while (std::getline(log, line)) {
    if (line.find("\"event\": \"client-info\"") == std::string::npos ||
        line.find("\"member\": \"" + member + "\"") == std::string::npos) {
      continue;
    }
    const std::size_t pairsAt = line.find("\"pairs\": [");
    if (pairsAt == std::string::npos) continue;
    std::string printed;
    for (auto it = std::sregex_iterator(line.begin() + static_cast<std::ptrdiff_t>(pairsAt),
                                        line.end(), pair);
         it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1].str();
      if (names.count(name) == 0) continue;
      printed += (*it)[3].matched ? name + "-;" : name + "=" + (*it)[2].str() + ";";
    }
    if (!printed.empty()) parts.push_back(printed);
  }
  return parts;
}

}  // namespace ORVEX::testing
