// Test support: the test server as a system of several servers
// (calder_testserver.system, testserver/README.md), each member given as a
// --member switch, logging on "logon-user" / "logon-password" (the
// credentials in a file, never on the command line), with its event log
// readable by the test. Bounded: the system starts within 20 s and lives
// at most two minutes.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX::testing {

inline constexpr char kSystemUser[] = "logon-user";
inline constexpr char kSystemPassword[] = "logon-password";

class TestServerSystem {
 public:
  // `members`: the values of the --member switches ("a,master,volume=1").
  explicit TestServerSystem(const std::vector<std::string>& members,
                            const std::vector<std::string>& options = {}) {
    {
      std::ofstream credentials(directory_.file("credentials.json"));
      credentials << R"({"user": ")" << kSystemUser << R"(", "password": ")" << kSystemPassword
                  << R"("})";
    }
    std::vector<std::string> arguments = {"--credentials-file", directory_.file("credentials.json"),
                                          "--log", directory_.file("events.jsonl")};
    for (const std::string& member : members) {
      arguments.push_back("--member");
      arguments.push_back(member);
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    process_ = std::make_unique<PeerProcess>("system", serverArguments(arguments),
                                             std::chrono::seconds(20), "--ports-file");
  }

  // The port of member `name`; 0 when the system did not start or has no
  // such member.
  std::uint16_t port(const std::string& name) const {
    const std::regex entry("\"" + name + "\": ([0-9]+)");
    std::smatch match;
    const std::string text = process_->portFileText();
    return std::regex_search(text, match, entry)
               ? static_cast<std::uint16_t>(std::stoul(match[1].str()))
               : 0;
  }
  bool started() const { return !process_->portFileText().empty(); }
  // "127.0.0.1:PORT" of each member, joined by ";".
  std::string hostList(std::initializer_list<const char*> names) const {
    std::string list;
    for (const char* name : names) {
      if (!list.empty()) list += ';';
      list += "127.0.0.1:" + std::to_string(port(name));
    }
    return list;
  }
  // The number of logons (INIT exchanges) member `name` served so far.
  std::size_t logons(const std::string& name) const {
    const std::string events = platform::readWholeFile(directory_.file("events.jsonl"));
    const std::regex init("\"event\": \"init\"[^\\n]*\"member\": \"" + name + "\"");
    return static_cast<std::size_t>(std::distance(
        std::sregex_iterator(events.begin(), events.end(), init), std::sregex_iterator()));
  }
  std::string output() const { return process_->output(); }

 private:
  TemporaryDirectory directory_;
  std::unique_ptr<PeerProcess> process_;
};

}  // namespace ORVEX::testing
