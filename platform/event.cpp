#include "platform/event.h"

namespace platform {

void Event::set() noexcept {
  mutex_.lock();
  set_ = true;
  if (manual_reset_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
  mutex_.unlock();
}

void Event::reset() noexcept {
  mutex_.lock();
  set_ = false;
  mutex_.unlock();
}

bool Event::is_set() noexcept {
  mutex_.lock();
  const bool value = set_;
  mutex_.unlock();
  return value;
}

wait_result Event::wait(std::uint32_t timeout) noexcept {
  mutex_.lock();
  const wait_result result = changed_.wait_for(mutex_, timeout, [this] { return set_; });
  if (result.status == wait_status::ready && !manual_reset_) set_ = false;
  mutex_.unlock();
  return result;
}

}  // namespace platform
