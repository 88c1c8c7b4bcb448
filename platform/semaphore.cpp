#include "platform/semaphore.h"

#include <cerrno>

namespace platform {

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum) noexcept
    : units_(0), maximum_(maximum), error_(0) {
  if (maximum < 1 || initial < 0 || initial > maximum) {
    error_ = EINVAL;
    return;
  }
  units_ = initial;
}

wait_result Semaphore::wait(std::uint32_t timeout) noexcept {
  if (error_ != 0) return {wait_status::failed, error_};
  mutex_.lock();
  const wait_result result = available_.wait_for(mutex_, timeout, [this] { return units_ > 0; });
  if (result.status == wait_status::ready) --units_;
  mutex_.unlock();
  return result;
}

int Semaphore::release(std::int32_t count) noexcept {
  if (error_ != 0) return error_;
  if (count < 1) return EINVAL;
  mutex_.lock();
  if (count > maximum_ - units_) {
    mutex_.unlock();
    return EOVERFLOW;
  }
  units_ += count;
  // Waking under the lock keeps a waiter from missing the units; each woken
  // waiter takes one, the others go back to sleep.
  if (count == 1) {
    available_.notify_one();
  } else {
    available_.notify_all();
  }
  mutex_.unlock();
  return 0;
}

}  // namespace platform
