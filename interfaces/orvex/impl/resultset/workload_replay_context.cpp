#include "interfaces/orvex/impl/resultset/workload_replay_context.h"

#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

constexpr std::uint8_t kFirstFigureId = 4;
constexpr std::uint8_t kRequestStatusId = 16;
constexpr std::uint8_t kResultHashId = 1;

// Calls `visit` with every option of the part, line by line, until the
// part ends or an option cannot be stepped over; `visit` returns false to
// go on with the next line.
template <class Visit>
void walkOptions(P::WorkloadReplayContextPart& part, Visit visit) {
  for (;;) {
    bool nextLine = false;
    if (part.getOptionNumber() <= part.getLineOptionCount()) {
      nextLine = visit(part);
      if (!nextLine && part.nextOption() == P::PartStatus::OK) continue;
    }
    if (part.nextLine() != P::PartStatus::OK) return;
  }
}

}  // namespace

void WorkloadReplayContext::Reading::take(const P::Part& part) noexcept {
  P::WorkloadReplayContextPart options(part);
  walkOptions(options, [this](P::WorkloadReplayContextPart& at) {
    const std::uint8_t id = at.getOptionKeyByte();
    if (id >= kFirstFigureId && id <= kRequestStatusId) pending_[id - kFirstFigureId] = at.getBigInt();
    return false;
  });
}

void WorkloadReplayContext::store(const Reading& reading, bool accumulate) noexcept {
  for (int i = 0; i < REQUEST_STATUS; ++i) {
    figures_[i] = accumulate ? figures_[i] + reading.pending_[i] : reading.pending_[i];
  }
  figures_[REQUEST_STATUS] = reading.pending_[REQUEST_STATUS];
}

void WorkloadReplayContext::updateFromReply(const ReplySegment& segment, bool accumulate) noexcept {
  if (!segment.isValid()) return;
  Reading reading;
  for (P::PartCursor parts(segment); parts.next();) {
    if (parts.part().getPartKind() == P::partKindCode(P::PartKind::WORKLOAD_REPLAY_CONTEXT)) {
      reading.take(parts.part());
    }
  }
  store(reading, accumulate);
}

WorkloadReplayContext& WorkloadReplayContext::add(const WorkloadReplayContext& other) noexcept {
  for (int i = 0; i < REQUEST_STATUS; ++i) figures_[i] += other.figures_[i];
  figures_[REQUEST_STATUS] = other.figures_[REQUEST_STATUS];
  return *this;
}

bool appendReplayResultHash(const P::Part& part, zqtc::string& text) {
  P::WorkloadReplayContextPart replay(part);
  if (!replay.isValid()) return false;
  bool found = false;
  walkOptions(replay, [&](P::WorkloadReplayContextPart& at) {
    if (at.getOptionKeyByte() != kResultHashId) return false;
    std::int16_t length = 0;
    const std::uint8_t* bytes = at.getString(length);
    if (!text.empty()) text += ',';
    if (bytes != nullptr) text.append(reinterpret_cast<const char*>(bytes), length);
    found = true;
    return true;
  });
  return found;
}

}  // namespace ORVEX
