#include "crypto/shared/primitive/rng.h"

namespace Crypto::Primitive {

RNG::~RNG() = default;

}  // namespace Crypto::Primitive
