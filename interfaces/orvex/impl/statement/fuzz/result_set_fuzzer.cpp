// libFuzzer target of reply parsing and result-set creation: the replies
// of testing/reply_fuzz_input.h (a well-formed frame around parts of any
// kind, attributes, argument count and content) parsed as an execution's
// reply on the recording connection, the later ones handed to the FETCHes
// the walk over the rows sends; then every row and column read as
// testing/result_set_walk.h reads them. No input may make the library read
// or write outside what it was given (the sanitizers report it), loop
// without end or leave a block behind; every failure must come with an
// error: a parse that fails leaves no result set and an error in the
// statement's list, a read that fails an error in the row set's or the
// result set's list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/statement/testing/reply_fuzz_input.h"
#include "interfaces/orvex/impl/statement/testing/result_set_walk.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using namespace ORVEX;

// Rows read of each result set: the seeds reach the fetch path within it.
constexpr std::uint64_t ROW_BOUND = 16;
// The request buffer of a FETCH: a few parts need no more.
constexpr std::uint64_t REQUEST_SIZE = 4096;

void runInput(const testing::ReplyFuzzInput& input, zqtc::allocator& allocator) {
  Session::testing::RecordingStatementConnection c(allocator);
  c.settings.clientSideEncryptionVersion = input.encryption ? 1 : 0;
  c.settings.dataFormatVersion = input.dataFormatVersion;
  c.settings.chopBlanks = input.chopBlanks;
  c.packets.packetSize = REQUEST_SIZE;
  for (const auto& reply : input.replies) c.replies.push_back(reply);
  void* block = zqtc::allocator::allocate(allocator, sizeof(Statement));
  auto* s = new (block) Statement(c.roles());
  if (input.scrollable) s->setResultSetType(RESULT_SET_SCROLL_INSENSITIVE);
  ReplyPacket reply;
  RequestPacket request(nullptr, allocator);
  const std::uint32_t flags = 0;
  c.sqlaexecute(1, request, reply, flags, s->error(), false, true);
  bool describe = false;
  const ORVEX_Retcode rc = s->parseReply(reply, &describe, nullptr);
  if (rc == ORVEX_NOT_OK && (!s->error().hasError() || !s->results().empty())) std::abort();
  if (rc != ORVEX_OK && rc != ORVEX_NOT_OK && rc != ORVEX_NO_DATA_FOUND) std::abort();
  testing::WalkCounts counts;
  if (!testing::walkResults(*s, ROW_BOUND, counts).empty()) std::abort();
  s->resetResults(true);
  s->~Statement();
  zqtc::allocator::deallocate(allocator, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const testing::ReplyFuzzInput input = testing::decodeReplyFuzzInput(data, size);
  zqtc::testing::counting_allocator allocator;
  runInput(input, allocator);
  if (allocator.live_blocks() != 0) std::abort();
  return 0;
}
