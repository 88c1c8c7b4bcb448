// Writing a token that the logon code built: the writer's refusals
// (codec_parameter.h) become a false result with the Error trace "Error
// writing outputParameters: " and the refusal; memory exhaustion still
// raises zqtc::bad_alloc.
#pragma once

#include "authentication/shared/manager/codec_parameter.h"
#include "crypto/shared/common/buffer.h"

namespace Authentication::Client {

bool writeTokenOrTrace(const CodecParameterCollection& token, Crypto::DynamicBuffer& buffer);

}  // namespace Authentication::Client
