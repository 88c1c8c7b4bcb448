// ORVEX::StoreHold: a hold of an object store or a key store for a scope
// (ObjectStore::hold, KeyStore::hold): taken when made, released when the
// scope ends if it was taken. The store must outlive it.
#pragma once

#include <cstdint>

namespace ORVEX {

template <class Store>
class StoreHold {
 public:
  explicit StoreHold(Store& store) : store_(store), result_(store.hold()) {}
  ~StoreHold() {
    if (result_ == 0) store_.release();
  }
  StoreHold(const StoreHold&) = delete;
  StoreHold& operator=(const StoreHold&) = delete;

  // 0 when held, else the store's code of the failed hold.
  std::int32_t result() const noexcept { return result_; }

 private:
  Store& store_;
  std::int32_t result_;
};

}  // namespace ORVEX
