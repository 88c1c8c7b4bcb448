// Test helper: the crypto trace of a scope as whole entries. It records
// every piece of the basis trace (Diagnose::testing::ScopedRecordingHandler)
// with TRACE_CRYPTO (or the one or two topics given, such as
// TRACE_AUTHENTICATION and TRACE_AUTHENTICATION_CODEC) at the level asked
// for, and joins the pieces of each
// entry up to its line feed. An entry flushed at a line feed while still
// open, such as the Enter line of a traced scope, counts as one entry up to
// there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Crypto::testing {

class TraceCapture {
 public:
  static constexpr std::int32_t anyLevel = -100;

  explicit TraceCapture(std::int8_t level = Diagnose::TraceTopic::DebugFull)
      : TraceCapture(TRACE_CRYPTO, level) {}
  TraceCapture(Diagnose::TraceTopic& topic, std::int8_t level,
               Diagnose::TraceTopic* alsoTopic = nullptr)
      // Without a second topic the first is set twice; the inner scope
      // ends first and gives back the level the outer one set.
      : level_(topic, level), alsoLevel_(alsoTopic != nullptr ? *alsoTopic : topic, level) {}

  // The texts of the entries at `level`, without their line feeds, in the
  // order they ended.
  std::vector<std::string> texts(std::int32_t level = anyLevel) const {
    using Key = std::tuple<std::string, std::string, std::int32_t, std::uint64_t>;
    std::map<Key, std::string> open;  // pieces of entries not ended yet
    std::vector<std::string> result;
    for (const Diagnose::testing::TracePiece& p : recorder_->pieces()) {
      if (level != anyLevel && p.level != level) continue;
      std::string& text = open[Key{p.topic, p.baseName, p.line, p.timeStamp}];
      text += p.text;
      if (!text.empty() && text.back() == '\n') {
        result.push_back(text.substr(0, text.size() - 1));
        open.erase(Key{p.topic, p.baseName, p.line, p.timeStamp});
      }
    }
    return result;
  }
  // Whether an entry at `level` contains `part`.
  bool contains(std::int32_t level, const std::string& part) const {
    const std::vector<std::string> all = texts(level);
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }

 private:
  Diagnose::testing::ScopedRecordingHandler recorder_;
  Diagnose::testing::ScopedTopicLevel level_;
  Diagnose::testing::ScopedTopicLevel alsoLevel_;
};

}  // namespace Crypto::testing
