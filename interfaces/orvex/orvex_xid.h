// ORVEX_Xid and ORVEX_XidList: the X/Open XA transaction identifier as the
// application hands it to the XA calls of a connection, and the list of
// identifiers an XA recover reports.
#pragma once

#include <cstdint>

struct ORVEX_Xid {
  static constexpr std::int32_t DATA_SIZE = 128;
  // Where the branch qualifier starts in `data` (the global transaction id
  // starts at byte 0).
  static constexpr std::int32_t BRANCH_QUALIFIER_OFFSET = 64;

  std::int32_t formatID = 0;
  std::int32_t gtrid_length = 0;  // bytes of the global transaction id
  std::int32_t bqual_length = 0;  // bytes of the branch qualifier
  char data[DATA_SIZE] = {};
};

// An application value. The list owns its array, which lives on the global
// malloc allocator (zqtc::allocator::get_malloc_allocator). A copy gets its
// own copy of the array, so that every list frees only what it owns; a copy
// that finds no memory is empty.
class ORVEX_XidList {
 public:
  ORVEX_XidList() noexcept = default;
  ORVEX_XidList(const ORVEX_XidList& other) noexcept;
  ORVEX_XidList& operator=(const ORVEX_XidList& other) noexcept;
  ~ORVEX_XidList();

  // Frees the current array and takes ownership of `items` (`count`
  // entries, allocated on the global malloc allocator; null or a count
  // below 1: the list is empty).
  void addItems(std::int32_t count, ORVEX_Xid* items) noexcept;
  // The entry at `index`; null unless 0 <= index < getCount().
  const ORVEX_Xid* getItem(std::int32_t index) const noexcept;
  const ORVEX_Xid* operator[](std::int32_t index) const noexcept { return getItem(index); }
  std::int32_t getCount() const noexcept { return count_; }

 private:
  void copyFrom(const ORVEX_XidList& other) noexcept;

  std::int32_t count_ = 0;
  ORVEX_Xid* items_ = nullptr;  // owned
};
