// ORVEX_Connection: what the server named at logon, in the field frame.
#include "interfaces/orvex/impl/interface/connection_frames.h"

const char* ORVEX_Connection::getDatabaseName() const {
  return inFieldFrame("", [](ORVEX::Connection& c) { return c.getDatabaseName(); });
}

const char* ORVEX_Connection::getServerVersion() const {
  return inFieldFrame("", [](ORVEX::Connection& c) { return c.getServerVersion(); });
}
