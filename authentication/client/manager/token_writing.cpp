#include "authentication/client/manager/token_writing.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {

bool writeTokenOrTrace(const CodecParameterCollection& token, Crypto::DynamicBuffer& buffer) {
  try {
    token.write(buffer);
  } catch (const zqtc::bad_alloc&) {
    throw;
  } catch (const zqtc::exception& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Error writing outputParameters: " << e;
    return false;
  }
  return true;
}

}  // namespace Authentication::Client
