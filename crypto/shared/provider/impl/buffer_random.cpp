// The random fills of Crypto::Buffer: the system generator with SHA1PRNG as
// its fallback, and the configured provider's generator.
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/primitive/sha1_prng.h"
#include "crypto/shared/primitive/sys_rng.h"
#include "crypto/shared/provider/provider.h"
#include "zqt/base/error_record.h"
#include "zqt/base/ostream.h"
#include "zqt/base/stdexcept.h"

namespace Crypto {

void Buffer::randomFill() {
  if (m_SizeUsed == m_SizeReserved) return;
  std::uint8_t* free = writableData() + m_SizeUsed;
  const std::size_t length = m_SizeReserved - m_SizeUsed;
  Primitive::SysRNG system;
  if (!system.read(free, length)) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Crypto::Primitive::SysRNG.read failed, trying SHA1PRNG";
    Primitive::SHA1PRNG fallback;
    if (!fallback.read(free, length)) {
      zqtc::raise_exception(
          zqtc::runtime_error(__FILE__, __LINE__, "Crypto::Primitive::SHA1PRNG.read failed"));
    }
  }
  m_SizeUsed = m_SizeReserved;
}

void Buffer::secureRandomFill() {
  if (m_SizeUsed == m_SizeReserved) return;
  std::uint8_t* free = writableData() + m_SizeUsed;
  Provider::Provider* provider = Provider::Provider::getConfiguredInstance();
  if (provider == nullptr || !provider->isAvailable()) {
    zqtc::raise_exception(
        zqtc::runtime_error(__FILE__, __LINE__, "Crypto::Provider::Provider is invalid"));
  }
  provider->getRandomBytes(free, m_SizeReserved - m_SizeUsed);  // raises on failure
  m_SizeUsed = m_SizeReserved;
}

void Buffer::fillRandom() {
  try {
    secureRandomFill();
  } catch (const zqtc::exception& e) {
    e.caught();
    if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Warning)) {
      Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Warning, __FILE__, __LINE__);
      entry << "secureRandomFill() failed, fall back on randomFill(): ";
      if (e.has_record()) {
        e.record()->write_message(entry);
      } else {
        entry << e.what();
      }
    }
    randomFill();
  }
}

}  // namespace Crypto
