// Sending a request and the sessions of the operations.
#include "kelp/operations/operation_support.h"

#include "kelp/connection/connection.h"
#include "kelp/workspace/workspace.h"

namespace repofun {

RCP<RepositoryAccess::RepositoryMessage> send(const RepositoryAccess::RepositoryRequest& theRequest,
                                              RepositoryAccess::PartHandler* theParts) {
  RCP<RepositoryAccess::RepositoryMessage> aReply;
  RepositoryAccess::Connection::call(aReply, theRequest, theParts);
  return aReply;
}

RepositoryAccess::Session activeSession() { return RepositoryAccess::Session(); }

RepositoryAccess::Session inactiveSession() {
  const zqtc::string& aUser = RepositoryAccess::Connection::get().getCurrentUser();
  return RepositoryAccess::Session(aUser,
                                   RepositoryAccess::WorkSpace::getWorkSpace()->getWorkSpaceName());
}

}  // namespace repofun
