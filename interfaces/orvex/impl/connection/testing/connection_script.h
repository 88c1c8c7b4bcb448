// Test support: what the role doubles of one logical connection share
// (recording_item_home.h, recording_statement_requests.h,
// recording_transaction_view.h, recording_connection_routing.h,
// recording_settings_view.h): the allocator everything lives on, the calls
// they record in one list, as words ("sqlaexecute 0 type 2 flags 0x200a",
// "join 4 write", "onRollback"), the outcomes the test scripted for the
// calls that would reach a server (`answer`, with an error entry of
// `failureCode` when that is not 0, or the next of `outcomes`), the
// connection's own errors and packet connection, and the few facts that
// more than one role reads.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Session::testing {

struct ConnectionScript {
  ConnectionScript() = default;
  // Everything on `a` (a counting allocator shows what is left).
  explicit ConnectionScript(zqtc::allocator& a) : allocator(a) {}
  ConnectionScript(const ConnectionScript&) = delete;
  ConnectionScript& operator=(const ConnectionScript&) = delete;

  void record(std::string call) { calls.push_back(std::move(call)); }
  // Records `call` and answers it as scripted, the error entry on `e`.
  ORVEX_Retcode answered(Error& e, std::string call) {
    record(std::move(call));
    ORVEX_Retcode rc = answer;
    std::int32_t code = failureCode;
    if (!outcomes.empty()) {
      rc = outcomes.front().result;
      code = outcomes.front().failureCode;
      outcomes.pop_front();
    }
    if (code != 0) {
      static constexpr char MESSAGE[] = "scripted failure";
      e.addError(code, 1, 0, "HY000", MESSAGE, sizeof MESSAGE - 1, ORVEX_StringEncodingType::UTF8);
    }
    return rc;
  }
  // The outstanding prefetch takes its reply in, as the connection lets it
  // before it uses the wire or chooses a session.
  void takePrefetchReply() {
    if (prefetch != nullptr) prefetch->cacheOutstandingReply();
  }

  zqtc::allocator& allocator = zqtc::allocator::get_malloc_allocator();
  // The requests are built on it, whose buffer rules are the real
  // connection's; it is also the item the connection's runtime errors name.
  ORVEX::testing::FakePacketConnection packets{allocator};
  Error own{allocator};
  ORVEX_Retcode answer = ORVEX_OK;
  std::int32_t failureCode = 0;  // added to the error object when not 0
  // Outcomes of the next calls that reach a server, in turn; once they are
  // used up, `answer` and `failureCode` answer.
  struct Outcome {
    ORVEX_Retcode result = ORVEX_OK;
    std::int32_t failureCode = 0;
  };
  std::deque<Outcome> outcomes;
  std::vector<std::string> calls;

  // ---- What more than one role reads ----

  // The transaction's primary: the routing falls back to it, and a round
  // trip on connection id 0 goes to it.
  std::int32_t primaryId = 1;
  // The transaction's counter: a statement records it, the open-cursor
  // test of the requests compares it.
  std::uint64_t transactionNumber = 0;
  // The transaction's isolation level, and the settings: the requests'
  // retry rule reads both.
  int isolationLevel = 1;
  ConnectionScalarFields settings;
  // The result set FETCH whose reply is outstanding (not owned; null:
  // none), registered through the requests.
  OutstandingPrefetch* prefetch = nullptr;
};

}  // namespace ORVEX::Session::testing
