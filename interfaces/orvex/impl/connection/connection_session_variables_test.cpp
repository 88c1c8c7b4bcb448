// The connection's side of the session variables, without a server: the
// SESSION VARIABLE part of a reply reaches the map of every other session
// and the connection's current map, from which a later session starts; the
// schema a reply names goes in as "_SYS_DEFAULT_SCHEMA" in CESU-8; without
// memory the variables before the failure stay and nothing leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/session_variable_sessions.h"
#include "interfaces/orvex/impl/error/error_details.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::printedSessionVariables;
using testing::SessionRuntime;

// A variable of a reply: its name and value; no value: unset (NULL).
struct ReportedVariable {
  std::string name;
  const char* value;
};

// A reply segment with a SESSION VARIABLE part of `variables`.
class SessionVariableReply {
 public:
  SessionVariableReply(Session::Connection& c, const std::vector<ReportedVariable>& variables)
      : builder_(4096) {
    P::Segment segment = builder_.addReplySegment(2, 0);
    P::Part part = builder_.addPart(segment, P::partKindCode(P::PartKind::SESSION_VARIABLE));
    for (const ReportedVariable& v : variables) {
      part.addBuffer(v.name.data(), static_cast<std::uint32_t>(v.name.size()));
      if (v.value != nullptr) {
        part.addBuffer(v.value, static_cast<std::uint32_t>(std::string(v.value).size()));
      } else {
        part.addLengthIndicator(0, true);
      }
      part.incrementArgumentCount();
    }
    builder_.closePart(segment, part);
    builder_.finishReply();
    segment_ = ReplySegment(segment, c.asPacketConnection());
  }
  const ReplySegment& segment() const { return segment_; }

 private:
  P::testing::PacketBuilder builder_;
  ReplySegment segment_;
};

// Physical connections of `c` that are never opened, each with the map a
// new session gets.
struct UnopenedSessions {
  explicit UnopenedSessions(Session::Connection& owner) : c(owner) {}
  PhysicalConnection& open() {
    sessions.push_back(makeShared<PhysicalConnection>(
        c.getAllocator(), static_cast<std::int32_t>(sessions.size() + 1), c.clientRuntime(),
        c.physicalConnectionOwner(), LocationHandle(), false, c.copyOfCurrentSessionVariables()));
    return *sessions.back();
  }
  std::string printed(std::size_t index) const {
    return printedSessionVariables(
        static_cast<const SessionVariableMap&>(sessions[index]->getSessionVariableCache()));
  }
  Session::Connection& c;
  std::vector<SharedReference<PhysicalConnection>> sessions;
};

TEST(ConnectionSessionVariables, AReplyReachesEveryMapButTheReportingSessions) {
  SessionRuntime s;
  Session::Connection& c = s.connection();
  {
    UnopenedSessions u(c);
    PhysicalConnection& a = u.open();
    u.open();
    Error error(c.getAllocator());
    const SessionVariableReply reply(c, {{"X", "1"}, {"Y", nullptr}, {"E", ""}, {"X", "2"}});
    ASSERT_EQ(c.updateSessionVariableCache(a, reply.segment(), error), ORVEX_OK);
    EXPECT_EQ(error.getErrorCount(), 0u);
    EXPECT_EQ(u.printed(0), "");
    EXPECT_EQ(u.printed(1), "E=;X=2;Y-;");
    EXPECT_EQ(printedSessionVariables(*c.currentSessionVariableMap()), "E=;X=2;Y-;");
    u.open();
    EXPECT_EQ(u.printed(2), "E=;X=2;Y-;") << "a later session starts with every change";

    // The schema in CESU-8: U+1F600 as its two surrogates' three bytes each.
    c.fields().currentSchema.set("S\xF0\x9F\x98\x80", 5, ORVEX_StringEncodingType::UTF8);
    ASSERT_EQ(c.setCurrentSchemaInSessionVariableCache(a, error), ORVEX_OK);
    EXPECT_EQ(u.printed(0), "");
    EXPECT_EQ(u.printed(1), "E=;X=2;Y-;_SYS_DEFAULT_SCHEMA=S\xED\xA0\xBD\xED\xB8\x80;");
  }
  s.release(c);
}

// A reply without the part changes nothing.
TEST(ConnectionSessionVariables, NoPartChangesNothing) {
  SessionRuntime s;
  Session::Connection& c = s.connection();
  {
    UnopenedSessions u(c);
    PhysicalConnection& a = u.open();
    Error error(c.getAllocator());
    EXPECT_EQ(c.updateSessionVariableCache(a, ReplySegment(), error), ORVEX_OK);
    EXPECT_EQ(printedSessionVariables(*c.currentSessionVariableMap()), "");
  }
  s.release(c);
}

TEST(ConnectionSessionVariables, WithoutMemoryTheVariablesBeforeStayAndNothingLeaks) {
  SessionRuntime s;
  const std::string longValue(300, 'v');
  const std::vector<std::string> prefixes = {"", "A=1;", "A=1;B=" + longValue + ";"};
  std::set<std::string> seen;  // the variables cached when a failure stopped the reply
  bool succeeded = false;
  for (std::size_t allowed = 0; !succeeded && allowed < 64; ++allowed) {
    SCOPED_TRACE(allowed);
    zqtc::testing::counting_allocator heap;
    {
      auto& c = *static_cast<Session::Connection*>(s.environment->getConnection(heap));
      {
        UnopenedSessions u(c);
        PhysicalConnection& a = u.open();
        Error error(c.getAllocator());
        const SessionVariableReply reply(c, {{"A", "1"}, {"B", longValue.c_str()}, {"C", nullptr}});
        heap.fail_after(allowed);
        const ORVEX_Retcode result = c.updateSessionVariableCache(a, reply.segment(), error);
        heap.stop_failing();
        const std::string cached = printedSessionVariables(*c.currentSessionVariableMap());
        if (result == ORVEX_OK) {
          succeeded = true;
          EXPECT_EQ(cached, prefixes[2] + "C-;");
        } else {
          EXPECT_EQ(result, ORVEX_NOT_OK);
          EXPECT_EQ(error.getErrorCode(), MEMORY_ERROR_CODE);
          EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), cached), prefixes.end()) << cached;
          seen.insert(cached);
        }
      }
      s.environment->releaseConnection(&c);
    }
    EXPECT_EQ(heap.live_blocks(), 0);
  }
  EXPECT_EQ(seen, std::set<std::string>(prefixes.begin(), prefixes.end()));
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace ORVEX
