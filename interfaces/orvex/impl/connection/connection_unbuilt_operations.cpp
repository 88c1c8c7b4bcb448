// The operation of the exported connection that this library does not
// provide: the URL form of connect. It records runtime error 4 naming
// itself and fails (so do statements while no statement factory is
// installed, connection_statements.cpp).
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

}  // namespace ORVEX::Session
