#include "crypto/shared/tls/impl/sink_bio.h"

#include <climits>
#include <cstring>

#include "crypto/shared/openssl/openssl_calls.h"
#include "zqt/base/exception.h"

namespace Crypto::SSL::impl {
namespace {

int sinkWrite(BIO* bio, const char* data, int length) {
  auto* target = static_cast<Buffer*>(BIO_get_data(bio));
  if (target == nullptr || length < 0 || (data == nullptr && length > 0)) return -1;
  if (length == 0) return 0;
  const std::size_t used = target->size();
  const auto more = static_cast<std::size_t>(length);
  try {
    if (target->capacity() - used < more) {
      const std::size_t twice = 2 * target->capacity();
      target->resize(used + more > twice ? used + more : twice, true, false);
    }
  } catch (const zqtc::exception& e) {
    e.caught();
    return -1;  // no memory: the connection fails
  }
  std::memcpy(target->data() + used, data, more);
  target->setSizeUsed(used + more);
  return length;
}

long sinkControl(BIO*, int command, long, void*) {
  // Flushing has nothing to do; nothing is ever pending for a reader.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int sinkCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* sinkMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "record sink");
    if (made != nullptr) {
      BIO_meth_set_write(made, sinkWrite);
      BIO_meth_set_ctrl(made, sinkControl);
      BIO_meth_set_create(made, sinkCreate);
    }
    return made;
  }();
  return method;
}

}  // namespace

BIO* newSinkBio(Buffer* target) {
  BIO_METHOD* method = sinkMethod();
  BIO* made = method != nullptr ? BIO_new(method) : nullptr;
  if (made != nullptr) BIO_set_data(made, target);
  return made;
}

void setSinkTarget(BIO* sink, Buffer* target) { BIO_set_data(sink, target); }

}  // namespace Crypto::SSL::impl
