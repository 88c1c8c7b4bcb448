// The internal-table handles of a prepared statement handle
// (orvex_itab.h): each over a storage of its implementation writer or
// reader, kept in the statement's metadata record and made on the first
// getItabWriter or getItabReader after executeItab made the
// implementation. They go (the implementation closed first, a reader's
// replay context handle before it) when the statement handle executes,
// prepares or runs executeItab again, and when it is released; the calls
// that destroy them hold the connection's API mutex.
#pragma once

#include "interfaces/orvex/impl/preparedstatement/itab_reader.h"
#include "interfaces/orvex/impl/preparedstatement/itab_writer.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"
#include "interfaces/orvex/orvex_itab.h"

namespace ORVEX {

struct ItabWriterStorage final : ItemStorage<ItabWriter> {
  using ItemStorage::ItemStorage;
};

struct ItabReaderStorage final : ItemStorage<ItabReader> {
  using ItemStorage::ItemStorage;
};

struct ItabHandleAccess {
  // The handle over `writer` (null: none): the kept one when it wraps it,
  // else a new one replacing the writer handle; null without memory.
  static ORVEX_ItabWriter* writerFor(PreparedStatementRecord& record, Connection& connection,
                                     ItabWriter* writer) noexcept;
  static ORVEX_ItabReader* readerFor(PreparedStatementRecord& record, Connection& connection,
                                     ItabReader* reader) noexcept;
  // Destroys both handles of the record, closing their implementations.
  static void destroyAll(PreparedStatementRecord& record) noexcept;

 private:
  static void destroyWriter(PreparedStatementRecord& record) noexcept;
  static void destroyReader(PreparedStatementRecord& record) noexcept;
  // A live handle over `item` with its storage on `allocator`; null
  // without memory (nothing left allocated).
  template <class Handle, class Storage, class Item>
  static Handle* make(zqtc::allocator& allocator, Connection& connection, Item& item) noexcept;
};

}  // namespace ORVEX
