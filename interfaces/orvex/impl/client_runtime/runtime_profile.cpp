#include "interfaces/orvex/impl/client_runtime/runtime_profile.h"

#include <algorithm>

namespace ORVEX {

void Profile::addConnection(Counters& counters, Gather gather, void* context) {
  const std::lock_guard<std::mutex> guard(mutex_);
  connections_.push_back(Registration{&counters, gather, context});
}

void Profile::removeConnection(Counters& counters) noexcept {
  const std::lock_guard<std::mutex> guard(mutex_);
  const auto found =
      std::find_if(connections_.begin(), connections_.end(),
                   [&counters](const Registration& r) { return r.counters == &counters; });
  if (found != connections_.end()) connections_.erase(found);
}

void Profile::collectLocked() noexcept {
  if (connections_.empty()) return;
  counters_[0] = 0;
  counters_[1] = 0;
  for (const Registration& connection : connections_) {
    if (connection.gather != nullptr) connection.gather(connection.context);
    Counters& counts = *connection.counters;
    for (std::size_t i = 0; i < COUNTER_COUNT; ++i) {
      counters_[i] += counts[i];
      counts[i] = 0;
    }
  }
}

void Profile::collectCounters() noexcept {
  const std::lock_guard<std::mutex> guard(mutex_);
  collectLocked();
}

void Profile::resetCounters() noexcept {
  const std::lock_guard<std::mutex> guard(mutex_);
  collectLocked();
  counters_.fill(0);
}

std::uint64_t Profile::getCounter(std::size_t index) const noexcept {
  const std::lock_guard<std::mutex> guard(mutex_);
  return index < COUNTER_COUNT ? counters_[index] : 0;
}

}  // namespace ORVEX
