// The crypto exception classes: constructors, the raise of Crypto::SSLException
// and the start-up registration of the type factories.
#include "crypto/shared/common/exception.h"

#include <atomic>

namespace Crypto {

namespace {

// The source file the factories name when a stream holds a wrong tag word.
inline constexpr char kFactorySource[] = "crypto/shared/common/impl/Exception";

// One flag per registration, so that each is tried once.
std::atomic<bool> g_registeredException{false};
std::atomic<bool> g_registeredRecordNotFound{false};
std::atomic<bool> g_registeredRootKeyStore{false};
std::atomic<bool> g_registeredInvalidFormat{false};
std::atomic<bool> g_registeredInvalidMasterKey{false};

template <class T>
void registerOnce(std::atomic<bool>& flag) noexcept {
  if (!flag.exchange(true)) zqtc::register_exception_class<T, kFactorySource>();
}

[[maybe_unused]] const bool g_registered = (registerExceptionTypes(), true);

}  // namespace

Exception::Exception(const char* file, std::int32_t line, std::int32_t code,
                     const char* messageTemplate) noexcept
    : typed_exception(file, line, code, messageTemplate, nullptr, __builtin_return_address(0)) {}

Exception::Exception(const char* file, std::int32_t line,
                     const zqtc::error_definition& definition) noexcept
    : typed_exception(file, line, definition, nullptr, __builtin_return_address(0)) {}

SSLException::SSLException(const char* messageTemplate, std::int32_t code, const char* file,
                           std::int32_t line, std::int32_t libraryErrorNumber) noexcept
    : Exception(file, line, code, messageTemplate), m_LibraryErrorNumber(libraryErrorNumber) {}

void SSLException::raise() const {
  prepare_raise();
  throw *this;
}

void registerExceptionTypes() noexcept {
  registerOnce<Exception>(g_registeredException);
  registerOnce<RootKeyStoreRecordNotFoundException>(g_registeredRecordNotFound);
  registerOnce<RootKeyStoreException>(g_registeredRootKeyStore);
  registerOnce<RootKeyStoreInvalidFormatException>(g_registeredInvalidFormat);
  registerOnce<RootKeyStoreInvalidMasterKeyException>(g_registeredInvalidMasterKey);
}

}  // namespace Crypto
