// ORVEX::Session::CancelLogonSnapshot: what a cancel on another thread logs
// on with, and ConnectionCloneSettings, the settings a clone of a logical
// connection copies (the cancel's second connection is such a clone).
//
// Rules this file keeps:
// * The connection's own thread takes the snapshot after each connect that
//   succeeded and drops it with the connect settings; a cancel copies it
//   from any thread. Both hold the snapshot's mutex, which guards the
//   snapshot and every write of the connection's password.
// * The snapshot keeps no password of its own: a copy takes the
//   connection's (credentials), which is replaced only through
//   replacePassword, so that the process holds the password once. A copy's
//   password is a secret, wiped when the copy ends.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/annotated_mutex.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/text/encoded_string.h"

namespace zqtc {
class allocator;
}

namespace ORVEX::Session {

// What the clone constructor of a connection copies of its source.
struct ConnectionCloneSettings {
  bool connectToMaster = false;
  std::uint32_t systemIndex = 0;
  std::int32_t systemReplicationProtocolVersion = 0;
  std::int32_t distributionMode = 0;
  bool distributionNotSupportedByServer = false;
  bool autoCommit = false;
  bool spatialTypes = false;
  bool cachedViewTimestamps = false;
  bool ignoreTopology = false;
};

// A copy of the snapshot, as a cancel logs on with it.
struct CancelLogon {
  explicit CancelLogon(zqtc::allocator& a) noexcept;
  ~CancelLogon();
  CancelLogon(const CancelLogon&) = delete;
  CancelLogon& operator=(const CancelLogon&) = delete;
  bool valid = false;
  EncodedString user;      // UTF-8
  EncodedString password;  // UTF-8, secret
  ConnectProperties properties;
  ConnectionCloneSettings settings;
};

class CancelLogonSnapshot {
 public:
  // `password` is the connection's (UTF-8); it outlives the snapshot.
  CancelLogonSnapshot(zqtc::allocator& allocator, EncodedString& password) noexcept;
  CancelLogonSnapshot(const CancelLogonSnapshot&) = delete;
  CancelLogonSnapshot& operator=(const CancelLogonSnapshot&) = delete;

  // Takes the snapshot of `user` (UTF-8), `properties` (without KEY, with
  // DISTRIBUTION=OFF: the second connection distributes no statement) and
  // `settings`; none when memory runs out.
  void remember(const EncodedString& user, const ConnectProperties& properties,
                const ConnectionCloneSettings& settings) noexcept;
  void forget() noexcept;
  // Copies the snapshot and the password into `logon`: false when there is
  // no snapshot. Raises what EncodedString::set raises.
  bool copy(CancelLogon& logon) const;
  // Replaces the connection's password (the old one wiped); raises what
  // EncodedString::set raises.
  void replacePassword(const char* password, std::int64_t length,
                       ORVEX_StringEncodingType::Encoding encoding);

 private:
  mutable Synchronization::AnnotatedMutex mutex_;
  EncodedString& password_ CALDER_GUARDED_BY(mutex_);  // the connection's
  CancelLogon snapshot_ CALDER_GUARDED_BY(mutex_);
};

}  // namespace ORVEX::Session
