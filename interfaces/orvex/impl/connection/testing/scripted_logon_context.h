// Test double of ConnectionLogonContext: a logical connection whose fields
// a test sets directly and whose steps follow a script (the results of
// authenticate, updateTopology and evaluateConnectOption, the entries
// authenticate records, the CONNECT reply the server sends, the allocators
// of the connect properties and of the DBSID, which can be told to
// fail). Every step
// call is logged by name, and every trace line is kept with its category
// and level. The reply's errors are read by the real
// ReplySegment::getSQLError through a packet connection double.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/connection_logon_context.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/sstream.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::testing {

// One entry of the error list, as a script records it.
struct ScriptedEntry {
  std::int32_t code;
  std::int32_t level;  // 0 warning, 1 error
  std::string text;
};

inline void recordEntry(Error& error, const ScriptedEntry& e) {
  error.addError(e.code, e.level, 1, "", e.text.data(), e.text.size(), 4);
}

// One line the logon step traced.
struct LogonTraceLine {
  std::uint32_t category;
  std::uint32_t level;
  std::string text;  // without the line end
};

class ScriptedLogonContext final : public ConnectionLogonContext {
 public:
  ScriptedLogonContext()
      : user(ORVEX_StringEncodingType::UTF8, heap()),
        password("secret-password", ORVEX_StringEncodingType::UTF8, heap()),
        dbsidValue(ORVEX_StringEncodingType::CESU8, dbsidAllocator),
        properties_(propertiesAllocator),
        error_(heap()) {
    user.set("APPUSER", EncodedString::NTS, ORVEX_StringEncodingType::UTF8);
  }

  static zqtc::allocator& heap() { return zqtc::allocator::get_default(); }

  // ---- The script ----
  std::int32_t authenticateResult = 0;
  std::vector<ScriptedEntry> authenticateEntries;  // recorded by authenticate
  std::vector<std::uint8_t> connectReply;          // empty: none handed back
  std::string grantedCookie;                       // stored on success when not empty
  std::string logonName;                           // replaces the user on success
  std::int64_t serverSessionId = 0;
  std::int32_t topologyResult = 0;
  std::int32_t evaluationResult = 0;
  std::optional<ScriptedEntry> evaluationEntry;  // recorded by a failing evaluation
  bool evaluationRequiresReconnect = false;

  // ---- Fields ----
  zqtc::testing::counting_allocator propertiesAllocator;
  zqtc::testing::counting_allocator dbsidAllocator;
  EncodedString user;
  EncodedString password;  // never handed to the logon step; must not be traced
  std::uint8_t cookie[SESSION_COOKIE_SIZE + 1] = {};
  EncodedString dbsidValue;
  std::uint32_t connectTimeoutMs = 0;
  std::uint32_t nodeConnectTimeoutMs = 0;
  std::int32_t siteType = 0;
  std::uint64_t clockMs = 0;  // the controllable clock
  TraceLevelWord traceLevels = 0;

  // ---- What happened ----
  std::vector<std::string> calls;  // step names in call order
  std::uint32_t offeredCookieLength = 0;
  std::string offeredCookie;  // the bytes authenticate was offered
  std::optional<std::string> replayContext;
  std::optional<bool> flagsIsReconnect;
  std::string dbsidAtTopology;
  std::optional<bool> evaluatedWithOptions;  // whether the view had a part
  std::uint64_t budgetStartMs = 0;
  std::uint64_t budgetLengthMs = 0;
  std::uint32_t budgetRestarts = 0;
  std::deque<LogonTraceLine> traceLines;  // filled by lines()

  ConnectProperties& properties() { return properties_; }
  Error& errors() { return error_; }
  void setCookie(const std::string& bytes) {
    std::memset(cookie, 0, sizeof cookie);
    std::memcpy(cookie, bytes.data(), std::min(bytes.size(), SESSION_COOKIE_SIZE));
  }
  std::string cookieText() const { return std::string(reinterpret_cast<const char*>(cookie)); }
  static std::string textOf(const EncodedString& s) {
    return s.isNull() ? std::string("<null>")
                      : std::string(s.buffer(), static_cast<std::size_t>(s.byteLength()));
  }
  // The trace lines so far, each without its line end.
  const std::deque<LogonTraceLine>& lines() {
    for (std::size_t i = traceLines.size(); i < streams_.size(); ++i) {
      const zqtc::string s = streams_[i].out.str();
      std::string text(s.data(), s.size());
      if (!text.empty() && text.back() == '\n') text.pop_back();
      traceLines.push_back({streams_[i].category, streams_[i].level, text});
    }
    return traceLines;
  }

  // ---- ConnectionLogonContext ----
  ConnectProperties& connectProperties() noexcept override { return properties_; }
  Error& error() noexcept override { return error_; }
  const ConnectionItem& item() const noexcept override { return packet_; }
  const EncodedString& userName() const noexcept override { return user; }
  std::uint8_t* sessionCookie() noexcept override { return cookie; }
  EncodedString& dbsid() noexcept override { return dbsidValue; }
  std::uint32_t connectTimeout() const noexcept override { return connectTimeoutMs; }
  std::uint32_t nodeConnectTimeout() const noexcept override { return nodeConnectTimeoutMs; }
  std::int32_t anchorSiteType() const noexcept override { return siteType; }
  PacketConnection* packetConnection() noexcept override { return &packet_; }
  std::uint64_t currentTimeMillis() noexcept override { return clockMs; }
  void restartConnectBudget(std::uint64_t startMs, std::uint64_t lengthMs) noexcept override {
    budgetStartMs = startMs;
    budgetLengthMs = lengthMs;
    ++budgetRestarts;
  }

  std::int32_t authenticate(std::uint32_t cookieLength, ReplyPacket& reply,
                            const char* replay) noexcept override {
    calls.push_back("authenticate");
    offeredCookieLength = cookieLength;
    offeredCookie.assign(reinterpret_cast<const char*>(cookie), cookieLength);
    if (replay != nullptr) replayContext = replay;
    for (const ScriptedEntry& e : authenticateEntries) recordEntry(error_, e);
    if (authenticateResult != 0) return authenticateResult;
    if (!connectReply.empty()) {
      reply.assign(connectReply.data(), connectReply.size(), nullptr, nullptr, 0, 1);
      if (!reply.validate(connectReply.size())) return 1;
    }
    if (!grantedCookie.empty()) setCookie(grantedCookie);
    if (!logonName.empty()) {
      user.set(logonName.data(), static_cast<std::int64_t>(logonName.size()),
               ORVEX_StringEncodingType::UTF8);
    }
    return 0;
  }
  bool getSQLError(const ReplySegment& segment) noexcept override {
    calls.push_back("getSQLError");
    return segment.getSQLError(error_);
  }
  std::int64_t sessionId() const noexcept override { return serverSessionId; }
  void setFlagsFromConnectionProperties(bool isReconnect) noexcept override {
    calls.push_back("setFlags");
    flagsIsReconnect = isReconnect;
  }
  std::int32_t updateTopology(const ReplySegment&, const EncodedString& dbsid) noexcept override {
    calls.push_back("updateTopology");
    dbsidAtTopology = textOf(dbsid);
    return topologyResult;
  }
  std::int32_t evaluateConnectOption(const Communication::Protocol::ConnectOptionsPart& options,
                                     bool& reconnectRequired) noexcept override {
    calls.push_back("evaluate");
    evaluatedWithOptions = options.isValid();
    if (evaluationRequiresReconnect) reconnectRequired = true;
    if (evaluationResult != 0 && evaluationEntry) recordEntry(error_, *evaluationEntry);
    return evaluationResult;
  }
  void release() noexcept override {
    calls.push_back("release");
    std::memset(cookie, 0, sizeof cookie);
  }
  zqtc::ostream* traceStream(std::uint32_t category, std::uint32_t level) noexcept override {
    if (traceLevelOf(traceLevels, category) < level) return nullptr;
    streams_.emplace_back(category, level);
    return &streams_.back().out;
  }

 private:
  struct Stream {
    Stream(std::uint32_t c, std::uint32_t l) : category(c), level(l) {}
    std::uint32_t category;
    std::uint32_t level;
    zqtc::ostringstream out{zqtc::allocator::get_default()};
  };

  ConnectProperties properties_;
  Error error_;
  FakePacketConnection packet_;
  std::deque<Stream> streams_;
};

}  // namespace ORVEX::testing
