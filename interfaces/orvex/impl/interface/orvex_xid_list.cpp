#include "interfaces/orvex/orvex_xid.h"

#include <cstring>

#include "zqt/base/allocator.h"

ORVEX_XidList::ORVEX_XidList(const ORVEX_XidList& other) noexcept { copyFrom(other); }

ORVEX_XidList& ORVEX_XidList::operator=(const ORVEX_XidList& other) noexcept {
  if (this != &other) copyFrom(other);
  return *this;
}

ORVEX_XidList::~ORVEX_XidList() { addItems(0, nullptr); }

void ORVEX_XidList::addItems(std::int32_t count, ORVEX_Xid* items) noexcept {
  if (items_ != nullptr)
    zqtc::allocator::deallocate(zqtc::allocator::get_malloc_allocator(), items_);
  items_ = items;
  count_ = items != nullptr && count > 0 ? count : 0;
}

const ORVEX_Xid* ORVEX_XidList::getItem(std::int32_t index) const noexcept {
  if (index < 0 || index >= count_) return nullptr;
  return items_ + index;
}

void ORVEX_XidList::copyFrom(const ORVEX_XidList& other) noexcept {
  ORVEX_Xid* copy = nullptr;
  if (other.count_ > 0) {
    const std::size_t bytes = sizeof(ORVEX_Xid) * static_cast<std::size_t>(other.count_);
    copy = static_cast<ORVEX_Xid*>(
        zqtc::allocator::allocate_no_throw(zqtc::allocator::get_malloc_allocator(), bytes));
    if (copy != nullptr) std::memcpy(copy, other.items_, bytes);
  }
  addItems(other.count_, copy);
}
