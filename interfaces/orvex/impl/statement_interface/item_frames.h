// The calling frames of the statement and result handles
// (orvex_statement.h, orvex_result_set.h): a handle without live storage
// takes the no-implementation path and returns the failure value; else the
// item frame holds the API mutex of the item's connection for the whole
// call (left also when the call raises) and the unlocked call runs at
// once. Neither clears an error: the implementation operations clear their
// own item's error as they start.
//
// The library orvex_statement_interface (interfaces/orvex/impl/statement_interface/) holds the
// exported statement and result handles: the bodies of ORVEX_Statement, ORVEX_PreparedStatement,
// ORVEX_WorkloadReplayContext, ORVEX_ResultSet, ORVEX_RowSet, ORVEX_UpdatableRowSet,
// ORVEX_ResultSetMetaData, ORVEX_ParameterMetaData, ORVEX_ItabWriter and ORVEX_ItabReader (their
// headers are orvex_public's; the internal-table handles in itab_handles.h), their storages and
// records (statement_records.h), the item frame under the API mutex of the item's connection
// (item_frames.h), the pseudo columns and the column reads through the row set
// (result_column_reading.h), the reported metadata type codes (metadata_type_codes.h), the exported
// LOB variable with its checks (orvex_lob.cpp); the statement handle maker installed behind every
// ORVEX_Connection of a program that links the library (statement_handle_maker_installation.cpp,
// over orvex_interface's statement_handle_maker.h).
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
