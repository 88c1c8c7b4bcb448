#include "interfaces/orvex/orvex_error_handle.h"

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_storage.h"

ORVEX_ErrorHndl::operator bool() const noexcept {
  return error_ != nullptr && error_->getErrorCode() != 0;
}

int ORVEX_ErrorHndl::getErrorCode() const noexcept {
  return error_ != nullptr ? error_->getErrorCode() : 0;
}

const char* ORVEX_ErrorHndl::getSQLState() const noexcept {
  return error_ != nullptr ? error_->getSQLState() : "";
}

const char* ORVEX_ErrorHndl::getErrorText() const noexcept {
  return error_ != nullptr ? error_->getErrorText() : "";
}

ORVEX_Retcode ORVEX_ErrorHndl::nextError() noexcept {
  if (error_ == nullptr) return ORVEX_NO_DATA_FOUND;
  const std::uint64_t count = error_->getErrorCount();
  if (count == 0) return ORVEX_NO_DATA_FOUND;
  std::uint64_t index = error_->getCurrentIndex();
  if (index < count) ++index;
  if (!shared_) error_->setCurrentIndex(index);
  return index < count ? ORVEX_OK : ORVEX_NO_DATA_FOUND;
}

void ORVEX_ErrorHndl::setMemoryAllocationFailed() noexcept {
  // The shared object is only ever read through the handle.
  error_ = const_cast<ORVEX::Error*>(&ORVEX::Error::getOutOfMemoryError());
  shared_ = true;
}

ORVEX_ErrorHndl& ORVEX::noImplementationErrorHandle() noexcept {
  static ORVEX_ErrorHndl handle;
  handle.setMemoryAllocationFailed();
  return handle;
}
