// ORVEX::Session::OutstandingPrefetch: a result set's FETCH that was sent
// ahead of need and whose reply is still on its physical connection, as
// the connection sees it. The connection keeps at most one (the one sent
// last, statement_requests.h) and lets it take its reply in before it
// uses the wire for anything else, so that no reply is ever left unread
// on a session.
//
// Rules the implementation keeps:
// * It unregisters itself from the connection before it ends.
// * Both operations run on the thread of the application's call, under
//   the connection's API mutex, and may receive on the connection
//   (StatementRequests::sqlareceive); neither sends.
#pragma once

#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class Error;
}

namespace ORVEX::Session {

class OutstandingPrefetch {
 public:
  virtual ~OutstandingPrefetch() = default;

  // Before the connection sends the request whose errors go to `error`:
  // receives and caches the outstanding reply (or its error) and
  // unregisters the prefetch. A cancelled prefetch is reported on `error`
  // too. The request is not sent unless the result is ORVEX_OK or
  // ORVEX_SUCCESS_WITH_INFO.
  virtual ORVEX_Retcode cacheOutstandingReplyForRequest(Error& error) noexcept = 0;
  // Before the connection chooses or joins physical connections: receives
  // and caches the outstanding reply (or its error); the registration
  // stays. Nothing while the prefetch is receiving itself.
  virtual void cacheOutstandingReply() noexcept = 0;

 protected:
  OutstandingPrefetch() = default;
  OutstandingPrefetch(const OutstandingPrefetch&) = default;
  OutstandingPrefetch& operator=(const OutstandingPrefetch&) = default;
};

}  // namespace ORVEX::Session
