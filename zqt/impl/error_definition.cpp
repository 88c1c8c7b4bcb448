// The process-wide list of error definitions.
#include "zqt/base/error_definition.h"

#include <atomic>

namespace zqtc {

namespace {

std::atomic<const error_definition*> g_definitions{nullptr};

}  // namespace

error_definition::error_definition(std::int32_t code, const char* message_template,
                                   const char* name, const error_category& category) noexcept
    : code_(code),
      message_template_(message_template),
      category_(&category),
      name_(name),
      next_(nullptr) {
  impl::error_definition_list_exchange(*this);
}

const error_definition* impl::error_definition_list_exchange(
    error_definition& definition) noexcept {
  // The previous head becomes the definition's next before the definition is
  // published, so that a reader of the list never sees a half-linked record.
  const error_definition* previous = g_definitions.load(std::memory_order_acquire);
  do {
    definition.next_ = previous;
  } while (!g_definitions.compare_exchange_weak(previous, &definition, std::memory_order_acq_rel,
                                                std::memory_order_acquire));
  return previous;
}

const error_definition* impl::error_definition_list_head() noexcept {
  return g_definitions.load(std::memory_order_acquire);
}

}  // namespace zqtc
