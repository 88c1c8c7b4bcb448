// The key ids one rotation step has dealt with (copies made, copies no
// local key pair could open, versions met), each at most once as the
// callers keep it, compared byte for byte.
#pragma once

#include <algorithm>
#include <vector>

#include "interfaces/orvex/impl/encryption/keys.h"

namespace ORVEX::KeyAdministration {

class KeyIdList {
 public:
  bool contains(const ClientEncryption::UUIDHandle& id) const noexcept {
    return std::any_of(ids_.begin(), ids_.end(),
                       [&id](const ClientEncryption::UUIDHandle& k) { return same(*k, *id); });
  }
  // Raises zqtc::bad_alloc.
  void add(const ClientEncryption::UUIDHandle& id) { ids_.push_back(id); }
  // False when the list does not hold it.
  bool remove(const ClientEncryption::UUIDHandle& id) noexcept {
    const auto found = std::find_if(ids_.begin(), ids_.end(),
                                    [&id](const ClientEncryption::UUIDHandle& k) { return same(*k, *id); });
    if (found == ids_.end()) return false;
    ids_.erase(found);
    return true;
  }
  bool empty() const noexcept { return ids_.empty(); }
  const std::vector<ClientEncryption::UUIDHandle>& ids() const noexcept { return ids_; }

 private:
  static bool same(const ClientEncryption::UUID& a, const ClientEncryption::UUID& b) noexcept {
    return a.getHigh() == b.getHigh() && a.getLow() == b.getLow();
  }

  std::vector<ClientEncryption::UUIDHandle> ids_;
};

}  // namespace ORVEX::KeyAdministration
