// The calling frames of the statement and result handles
// (orvex_statement.h, orvex_result_set.h): a handle without live storage
// takes the no-implementation path and returns the failure value; else the
// item frame holds the API mutex of the item's connection for the whole
// call (left also when the call raises) and the unlocked call runs at
// once. Neither clears an error: the implementation operations clear their
// own item's error as they start.
#pragma once

#include "interfaces/orvex/impl/interface/connection_frames.h"
#include "interfaces/orvex/impl/interface/connection_storage.h"

namespace ORVEX {

template <class Storage, class Result, class Call>
Result inItemFrame(Storage* storage, Result failure, Call call) {
  if (storage == nullptr) {
    takeNoImplementationPath();
    return failure;
  }
  const ApiMutexHold hold(*storage->connection);
  return call(*storage->item);
}

template <class Storage, class Call>
void inItemFrame(Storage* storage, Call call) {
  if (storage == nullptr) {
    takeNoImplementationPath();
    return;
  }
  const ApiMutexHold hold(*storage->connection);
  call(*storage->item);
}

template <class Storage, class Result, class Call>
Result inUnlockedFrame(Storage* storage, Result failure, Call call) {
  if (storage == nullptr) {
    takeNoImplementationPath();
    return failure;
  }
  return call(*storage->item);
}

}  // namespace ORVEX
