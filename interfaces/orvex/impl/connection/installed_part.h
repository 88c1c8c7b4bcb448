// ORVEX::Session::InstalledPart<T>: the one object of kind T that a library
// above the connection installs for the whole program (the statement
// factory, statement_factory.h; the key administrator,
// key_administrator.h). It is not owned, read and swapped atomically, and
// constant-initialised, so that an installation during another file's
// static initialisation finds it ready.
#pragma once

#include <atomic>

namespace ORVEX::Session {

template <class T>
class InstalledPart {
 public:
  constexpr InstalledPart() noexcept = default;
  InstalledPart(const InstalledPart&) = delete;
  InstalledPart& operator=(const InstalledPart&) = delete;

  // Makes `part` (not owned; null: none) the installed one and returns the
  // one installed before.
  T* install(T* part) noexcept { return part_.exchange(part, std::memory_order_acq_rel); }
  // The installed one; null while none is.
  T* get() const noexcept { return part_.load(std::memory_order_acquire); }

 private:
  std::atomic<T*> part_{nullptr};
};

}  // namespace ORVEX::Session
