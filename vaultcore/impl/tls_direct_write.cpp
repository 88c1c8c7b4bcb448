// tessanssl_conn_write_into: application data written into records that
// land in the caller's memory directly, not in the connection's output
// pipe. For the call the connection writes into a BIO over that memory;
// what does not fit goes on into the pipe, where the caller reads it as
// usual.
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <climits>
#include <cstring>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

struct DirectTarget {
  unsigned char* out;
  std::size_t size;
  std::size_t used;
  BIO* spill;  // the connection's output pipe
};

int directWrite(BIO* bio, const char* data, int length) {
  auto* target = static_cast<DirectTarget*>(BIO_get_data(bio));
  if (target == nullptr || length < 0) return -1;
  const auto wanted = static_cast<std::size_t>(length);
  const std::size_t room = target->size - target->used;
  const std::size_t fit = wanted < room ? wanted : room;
  if (fit > 0) std::memcpy(target->out + target->used, data, fit);
  target->used += fit;
  if (fit == wanted) return length;
  const int rest = static_cast<int>(wanted - fit);
  return BIO_write(target->spill, data + fit, rest) == rest ? length : -1;
}

long directControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int directCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* directMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "direct records");
    if (made != nullptr) {
      BIO_meth_set_write(made, directWrite);
      BIO_meth_set_ctrl(made, directControl);
      BIO_meth_set_create(made, directCreate);
    }
    return made;
  }();
  return method;
}

}  // namespace

VC_EXPORT std::int32_t tessanssl_conn_write_into(VcTlsConnection* connection, const void* data,
                                                 std::uint32_t length, void* out,
                                                 std::uint32_t size, std::uint32_t* written) {
  const char* function = "tessanssl_conn_write_into";
  if (checkedTls(connection) == nullptr || data == nullptr || length == 0 || length > INT_MAX ||
      (out == nullptr && size > 0) || written == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no connection, data or space");
  }
  *written = 0;
  BIO* pipe = SSL_get_wbio(connection->native);
  BIO_METHOD* method = directMethod();
  BIO* direct = method != nullptr && pipe != nullptr ? BIO_new(method) : nullptr;
  if (direct == nullptr) return failWithLibrary(function, VC_E_NOMEM, "BIO_new");
  DirectTarget target{static_cast<unsigned char*>(out), size, 0, pipe};
  BIO_set_data(direct, &target);
  // The connection gives up its pipe for the call; a reference of ours
  // keeps the pipe, and setting it back frees the direct BIO.
  BIO_up_ref(pipe);
  SSL_set0_wbio(connection->native, direct);
  const int result = SSL_write(connection->native, data, static_cast<int>(length));
  SSL_set0_wbio(connection->native, pipe);
  *written = static_cast<std::uint32_t>(target.used);
  return result;
}
