#include "interfaces/orvex/impl/connection/session_variable_cache.h"

#include <utility>

#include "zqt/base/allocator.h"

namespace ORVEX {

void SessionVariableMap::change(const char* name, std::size_t nameLength, const char* text,
                                std::size_t textLength, bool isSet) {
  zqtc::allocator& a = entries_.get_allocator();
  const zqtc::string key(name, nameLength, a);
  if (const auto present = entries_.find(key); present != entries_.end()) {
    present->second.text.assign(text, textLength);
    present->second.isSet = isSet;
    return;
  }
  // A new name goes in with its whole value: a text that cannot be had
  // must not leave the name behind as unset.
  SessionVariableValue value(a);
  value.text.assign(text, textLength);
  value.isSet = isSet;
  entries_.try_emplace(key, value);
}

bool SessionVariableMap::getChange(std::size_t index, SessionVariableChange& out) const noexcept {
  if (index >= entries_.size()) return false;
  auto it = entries_.begin();
  for (std::size_t i = 0; i < index; ++i) ++it;
  const zqtc::string& name = it->first;
  const SessionVariableValue& value = it->second;
  if (name.size() > UINT32_MAX || value.text.size() > UINT32_MAX) return false;
  out.name = name.data();
  out.nameLength = static_cast<std::uint32_t>(name.size());
  out.value = value.text.data();
  out.valueLength = static_cast<std::uint32_t>(value.text.size());
  out.isSet = value.isSet;
  return true;
}

SessionVariableMaps::~SessionVariableMaps() {
  Entry* entry = first_;
  while (entry != nullptr) entry = remove(entry);
}

SharedReference<SessionVariableMap> SessionVariableMaps::createMap() {
  return append(makeShared<SessionVariableMap>(*allocator_, *allocator_));
}

SharedReference<SessionVariableMap> SessionVariableMaps::copyMap(const SessionVariableMap& source) {
  return append(makeShared<SessionVariableMap>(*allocator_, source, *allocator_));
}

SharedReference<SessionVariableMap> SessionVariableMaps::append(
    SharedReference<SessionVariableMap> map) {
  // Sessions come and go without updates in between; dropping the dead
  // entries here keeps the list as long as the live maps.
  removeExpired();
  Entry* entry = zqtc::new_object<Entry>(*allocator_, Entry{last_, nullptr, {}});
  entry->map = WeakReference<SessionVariableMap>(map);
  (last_ != nullptr ? last_->next : first_) = entry;
  last_ = entry;
  ++count_;
  return map;
}

SessionVariableMaps::Entry* SessionVariableMaps::remove(Entry* entry) noexcept {
  Entry* next = entry->next;
  (entry->previous != nullptr ? entry->previous->next : first_) = next;
  (next != nullptr ? next->previous : last_) = entry->previous;
  --count_;
  entry->~Entry();  // drops the weak reference
  zqtc::allocator::deallocate(*allocator_, entry);
  return next;
}

void SessionVariableMaps::removeExpired() noexcept {
  Entry* entry = first_;
  while (entry != nullptr) entry = entry->map.expired() ? remove(entry) : entry->next;
}

void SessionVariableMaps::set(const char* name, std::size_t nameLength, const char* text,
                              std::size_t textLength, const SessionVariableCache* skip) {
  update(name, nameLength, text, textLength, true, skip);
}

void SessionVariableMaps::unset(const char* name, std::size_t nameLength,
                                const SessionVariableCache* skip) {
  update(name, nameLength, "", 0, false, skip);
}

void SessionVariableMaps::update(const char* name, std::size_t nameLength, const char* text,
                                 std::size_t textLength, bool isSet,
                                 const SessionVariableCache* skip) {
  Entry* entry = first_;
  while (entry != nullptr) {
    const SharedReference<SessionVariableMap> map = entry->map.lock();
    if (!map) {
      entry = remove(entry);
      continue;
    }
    if (map.get() != skip) map->change(name, nameLength, text, textLength, isSet);
    entry = entry->next;
  }
}

}  // namespace ORVEX
