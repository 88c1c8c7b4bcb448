// The command line's view of the repository connection.
#include "kelp/connection/connection_access.h"

#include "kelp/connection/connection.h"

namespace RepositoryAccess {

namespace {

class HeldConnection final : public ConnectionAccess {
 public:
  bool isClosed() override { return Connection::isClosed(); }
  void connect() override { Connection::connect(); }
  void disconnect() override {
    if (!Connection::isClosed()) Connection::get().disconnect();
  }
  std::int64_t apiVersion() override { return Connection::get().getRepositoryAPIVersion(); }
};

}  // namespace

ConnectionAccess& connectionAccess() {
  static HeldConnection aConnection;
  return aConnection;
}

}  // namespace RepositoryAccess
