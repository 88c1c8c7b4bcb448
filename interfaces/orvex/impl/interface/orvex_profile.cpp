// The exported profile handle over the runtime's operation counters.
#include "interfaces/orvex/orvex_profile.h"

#include "interfaces/orvex/impl/client_runtime/runtime_profile.h"

void ORVEX_Profile::collectCounters() { m_profile->collectCounters(); }

void ORVEX_Profile::resetCounters() { m_profile->resetCounters(); }

std::uint64_t ORVEX_Profile::getCounter(ORVEX_ProfileCountValues index) {
  if (index < 0) return 0;
  return m_profile->getCounter(static_cast<std::size_t>(index));
}
