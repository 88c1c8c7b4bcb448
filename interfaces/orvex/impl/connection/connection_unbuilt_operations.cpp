// The operations of the exported connection that belong to the request
// path, transactions and XA, which this library does not provide yet: each
// records runtime error 4 on the connection and fails (so do statements
// while no statement factory is installed, connection_statements.cpp).
#include "interfaces/orvex/impl/connection/connection.h"

namespace ORVEX::Session {

ORVEX_Retcode Connection::notBuilt(const char* feature) noexcept {
  itemErrors().setRuntimeError(asItem(), RuntimeError::FEATURE_NOT_IMPLEMENTED, feature,
                               "connection", static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

ORVEX_Retcode Connection::connectByURL(const char*, std::int64_t, const char*, std::int64_t,
                                       ORVEX_StringEncodingType::Encoding, ConnectProperties&) {
  return notBuilt("connect by URL");
}

// Client-side encryption keys are administered by a layer this library
// does not provide yet: the statement whose reply asked for it gets the
// error.
ORVEX_Retcode Connection::administerClientEncryptionKeys(const KeyAdministrationRequest& request,
                                                         const ConnectionItem& item,
                                                         Error& error) noexcept {
  error.setRuntimeError(item, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                        keyAdministrationName(request.action), "connection",
                        static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

ORVEX_Retcode Connection::cancel(bool) { return notBuilt("cancel"); }
ORVEX_Retcode Connection::getConnectionFeatures(ConnectProperties&) {
  return notBuilt("connection features");
}

ORVEX_Retcode Connection::xopenStart(const ORVEX_Xid*, int) { return notBuilt("XA start"); }
ORVEX_Retcode Connection::xopenEnd(const ORVEX_Xid*, int) { return notBuilt("XA end"); }
ORVEX_Retcode Connection::xopenPrepare(const ORVEX_Xid*) { return notBuilt("XA prepare"); }
ORVEX_Retcode Connection::xopenCommit(const ORVEX_Xid*, bool) { return notBuilt("XA commit"); }
ORVEX_Retcode Connection::xopenRollback(const ORVEX_Xid*) { return notBuilt("XA rollback"); }
ORVEX_Retcode Connection::xopenForget(const ORVEX_Xid*) { return notBuilt("XA forget"); }
ORVEX_Retcode Connection::xopenRecover(int, ORVEX_XidList*) { return notBuilt("XA recover"); }

}  // namespace ORVEX::Session
