// An OpenSSL BIO for the records a TLS connection writes: every write is
// appended to a Crypto::Buffer that its owner points it at (and may point
// elsewhere between calls), so that the records land where they are sent
// from without passing through a pipe. The buffer grows, at least doubling.
// Reads find nothing. One thread at a time, like the connection.
#pragma once

#include <openssl/bio.h>

#include "crypto/shared/common/buffer.h"

namespace Crypto::SSL::impl {

// A new sink BIO writing into `target` (not owned; must outlive its use);
// null when OpenSSL has no memory.
BIO* newSinkBio(Buffer* target);
// Points the sink at `target`.
void setSinkTarget(BIO* sink, Buffer* target);

}  // namespace Crypto::SSL::impl
