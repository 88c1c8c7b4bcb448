#include "authentication/shared/security_interface/security_interface_source.h"

#include <atomic>

#include "authentication/shared/security_interface/security_status_text.h"

namespace Authentication::Security {

namespace {

const InterfaceSource* installed = nullptr;  // null: the GSS-API source
std::atomic<const FunctionTable*> loaded{nullptr};

}  // namespace

const InterfaceSource& interfaceSource() noexcept {
  return installed != nullptr ? *installed : gssapiInterfaceSource();
}

const InterfaceSource* installInterfaceSource(const InterfaceSource* source) noexcept {
  const InterfaceSource* before = &interfaceSource();
  installed = source;
  return before;
}

const FunctionTable* loadInterface() {
  const FunctionTable* table = interfaceSource().load();
  if (table != nullptr) loaded.store(table, std::memory_order_release);
  return table;
}

void unloadInterface(const FunctionTable* table) {
  if (table == nullptr) return;
  const FunctionTable* expected = table;
  loaded.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  interfaceSource().unload(table);
}

std::size_t describeStatus(Status status, char* text, std::size_t size) {
  const FunctionTable* table = loaded.load(std::memory_order_acquire);
  if (table != nullptr && table->status_text != nullptr)
    return table->status_text(status, text, size);
  return composeStatusText(status, nullptr, text, size);
}

}  // namespace Authentication::Security
