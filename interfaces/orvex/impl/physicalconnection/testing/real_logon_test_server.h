// Test support: the test server with its real logon methods, on a user
// database of this test's users (added through calder_testserver.users,
// which stores verifiers only; each password goes to it through an
// environment variable, never on a command line), and a physical connection
// to it that logs on through the logon driver.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/logon_driver_initiator.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX::testing {

// A user of the user database: name, password and its verifier's method.
struct RealLogonUser {
  std::string name;
  std::string password;
  std::string method;               // SCRAMSHA256 or SCRAMPBKDF2SHA256
  std::int32_t iterations = 15000;  // SCRAMPBKDF2SHA256 only
};

class RealLogonUserDatabase {
 public:
  // Adds `user`; false (with the module's output in `*output`) when refused.
  bool add(const RealLogonUser& user, std::string* output = nullptr) {
    ::setenv("CALDER_REAL_LOGON_PASSWORD", user.password.c_str(), 1);
    int status = -1;
    const std::string out = runTestServerModule(
        "users",
        "add --db '" + path() + "' --user '" + user.name +
            "' --password-env CALDER_REAL_LOGON_PASSWORD --method " + user.method +
            (user.method == "SCRAMPBKDF2SHA256" ? " --iterations " + std::to_string(user.iterations)
                                                : std::string()),
        &status);
    ::unsetenv("CALDER_REAL_LOGON_PASSWORD");
    if (output != nullptr) *output = out;
    return status == 0;
  }
  // Adds a `ticket` of `method` (JWT, SAML or TessanLogon) that stands for
  // the database user `user`; false (with the output) when refused.
  bool addTicket(const std::string& method, const std::string& user, const std::string& ticket,
                 std::string* output = nullptr) {
    ::setenv("CALDER_REAL_LOGON_TICKET", ticket.c_str(), 1);
    int status = -1;
    const std::string out =
        runTestServerModule("users",
                            "add-ticket --db '" + path() + "' --method " + method + " --user '" +
                                user + "' --ticket-env CALDER_REAL_LOGON_TICKET",
                            &status);
    ::unsetenv("CALDER_REAL_LOGON_TICKET");
    if (output != nullptr) *output = out;
    return status == 0;
  }
  std::string path() const { return directory_.file("users.sqlite"); }

 private:
  TemporaryDirectory directory_;
};

// The server on `users` with `options`.
class RealLogonServer {
 public:
  RealLogonServer(const RealLogonUserDatabase& users, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"--user-db", users.path(), "--received-file",
                                          received_.file("received.jsonl")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    server_ = std::make_unique<PeerProcess>("serve", serverArguments(arguments));
  }
  std::uint16_t port() const { return server_->port(); }
  std::string output() const { return server_->output(); }
  // The server's log of what it received and decided, one JSON line each.
  std::string received() const { return testing_support::readWholeFile(received_.file("received.jsonl")); }

 private:
  TemporaryDirectory received_;
  std::unique_ptr<PeerProcess> server_;
};

// The outcome of one open and logon of a physical connection.
struct RealLogonResult {
  std::int32_t openRc = -1;
  std::int32_t logonRc = -1;  // 1 also when the CONNECT reply carries an error
  std::int32_t errorCode = 0;
  std::string errorText;
  std::int64_t sessionId = 0;
  std::string logonName;      // the name the server reported, after a logon
  std::string grantedCookie;  // the 32-byte cookie buffer after a logon; empty when all zero
  std::string trace;          // with RealLogonExtras::traced: the SQL, PACKET and DEBUG trace
};

// What a logon may do beyond a password logon.
struct RealLogonExtras {
  std::string sessionCookie;  // 32 characters: log on with this cookie, the password ignored
  bool traced = false;        // capture the SQL, PACKET and DEBUG trace of the logon
  // Connect properties of the logical connection, as name and value.
  std::vector<std::pair<std::string, std::string>> properties;
};

// Opens a physical connection to `port` and logs `user` on with the logon
// driver, within `budgetMs`.
inline RealLogonResult logOnForReal(std::uint16_t port, const std::string& user,
                                    const std::string& password, std::int64_t budgetMs = 5000,
                                    const RealLogonExtras& extras = {}) {
  RealLogonResult result;
  PhysicalSession s(port);
  std::optional<CapturedTrace> trace;
  if (extras.traced)
    trace.emplace(s.runtime, std::initializer_list<const char*>{"SQL", "PACKET", "DEBUG"});
  zqtc::allocator& a = s.runtime.getAllocator();
  for (const auto& [name, value] : extras.properties)
    s.owner.properties.setProperty(name.c_str(), value.c_str());
  Error error(a);
  InitializationReplyInfo info;
  result.openRc = s.connection->open(info, error, s.budget(budgetMs));
  if (result.openRc == 0) {
    EncodedString name(user.c_str(), ORVEX_StringEncodingType::UTF8, a);
    const EncodedString secret(password.c_str(), ORVEX_StringEncodingType::UTF8, a);
    std::uint8_t cookie[32] = {};
    const std::size_t cookieLength = extras.sessionCookie.size() == 32 ? 32 : 0;
    std::memcpy(cookie, extras.sessionCookie.data(), cookieLength);
    ReplyPacket reply;
    LogonDriverInitiator initiator(a);
    initiator.setMethodSelection(AuthenticationInitiator::METHOD_DEFAULT);
    result.logonRc = s.connection->authenticate(name, secret, cookie, cookieLength, reply,
                                                s.budget(budgetMs), error, initiator);
    result.sessionId = s.connection->getSessionId();
    result.logonName.assign(name.buffer(), static_cast<std::size_t>(name.byteLength()));
    if (std::find_if(std::begin(cookie), std::end(cookie), [](std::uint8_t c) { return c != 0; }) !=
        std::end(cookie)) {
      result.grantedCookie.assign(reinterpret_cast<const char*>(cookie), sizeof cookie);
    }
    // A CONNECT reply that carries the server's refusal is still a reply:
    // the logical connection's logon reads its errors, as done here.
    if (result.logonRc == 0 && reply.getFirstSegment(&s.owner.packets).getSQLError(error)) {
      result.logonRc = 1;
    }
  }
  result.errorCode = error.getErrorCode();
  result.errorText = error.getErrorText();
  s.connection->close();
  if (trace) result.trace = trace->text();
  return result;
}

}  // namespace ORVEX::testing
