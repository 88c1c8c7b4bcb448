// ORVEX_ItabWriter and ORVEX_ItabReader: forwarding to the implementation
// writer and reader (write, read and close in the item frame, the figures
// and replay hash unlocked), and the making and destroying of the handles
// (itab_handles.h).
#include <new>

#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/statement_interface/itab_handles.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"

namespace ORVEX {

template <class Handle, class Storage, class Item>
Handle* ItabHandleAccess::make(zqtc::allocator& allocator, Connection& connection,
                               Item& item) noexcept {
  void* storageBlock = zqtc::allocator::allocate_no_throw(allocator, sizeof(Storage));
  void* handleBlock = zqtc::allocator::allocate_no_throw(allocator, sizeof(Handle));
  if (storageBlock == nullptr || handleBlock == nullptr) {
    if (storageBlock != nullptr) zqtc::allocator::deallocate(allocator, storageBlock);
    if (handleBlock != nullptr) zqtc::allocator::deallocate(allocator, handleBlock);
    return nullptr;
  }
  auto* storage = ::new (storageBlock) Storage(item, connection);
  auto* handle = ::new (handleBlock) Handle(storage, &item);
  if (!registerLiveHandle(handle)) {
    handle->~Handle();
    zqtc::allocator::deallocate(allocator, handle);
    storage->~Storage();
    zqtc::allocator::deallocate(allocator, storage);
    return nullptr;
  }
  return handle;
}

ORVEX_ItabWriter* ItabHandleAccess::writerFor(PreparedStatementRecord& record,
                                              Connection& connection, ItabWriter* writer) noexcept {
  if (record.itabWriter != nullptr && record.itabWriter->writer_ == writer)
    return record.itabWriter;
  destroyWriter(record);
  if (writer == nullptr) return nullptr;
  record.itabWriter =
      make<ORVEX_ItabWriter, ItabWriterStorage>(*record.allocator, connection, *writer);
  return record.itabWriter;
}

ORVEX_ItabReader* ItabHandleAccess::readerFor(PreparedStatementRecord& record,
                                              Connection& connection, ItabReader* reader) noexcept {
  if (record.itabReader != nullptr && record.itabReader->reader_ == reader)
    return record.itabReader;
  destroyReader(record);
  if (reader == nullptr) return nullptr;
  record.itabReader =
      make<ORVEX_ItabReader, ItabReaderStorage>(*record.allocator, connection, *reader);
  return record.itabReader;
}

void ItabHandleAccess::destroyAll(PreparedStatementRecord& record) noexcept {
  destroyWriter(record);
  destroyReader(record);
}

void ItabHandleAccess::destroyWriter(PreparedStatementRecord& record) noexcept {
  ORVEX_ItabWriter* handle = record.itabWriter;
  if (handle == nullptr) return;
  zqtc::allocator& allocator = *record.allocator;
  record.itabWriter = nullptr;
  unregisterLiveHandle(handle);
  handle->writer_->close();
  ConnectionItemStorage* storage = handle->storage_;
  handle->~ORVEX_ItabWriter();
  zqtc::allocator::deallocate(allocator, handle);
  storage->~ConnectionItemStorage();
  zqtc::allocator::deallocate(allocator, storage);
}

void ItabHandleAccess::destroyReader(PreparedStatementRecord& record) noexcept {
  ORVEX_ItabReader* handle = record.itabReader;
  if (handle == nullptr) return;
  zqtc::allocator& allocator = *record.allocator;
  record.itabReader = nullptr;
  unregisterLiveHandle(handle);
  StatementHandleAccess::destroyReplayContext(allocator, handle->replayContext_);
  handle->reader_->close();
  ConnectionItemStorage* storage = handle->storage_;
  handle->~ORVEX_ItabReader();
  zqtc::allocator::deallocate(allocator, handle);
  storage->~ConnectionItemStorage();
  zqtc::allocator::deallocate(allocator, storage);
}

}  // namespace ORVEX

namespace {

ORVEX::ItabWriterStorage* writerStorage(ORVEX::ConnectionItemStorage* live) noexcept {
  return static_cast<ORVEX::ItabWriterStorage*>(live);
}
ORVEX::ItabReaderStorage* readerStorage(ORVEX::ConnectionItemStorage* live) noexcept {
  return static_cast<ORVEX::ItabReaderStorage*>(live);
}

}  // namespace

ORVEX_Retcode ORVEX_ItabWriter::write() {
  return ORVEX::inItemFrame(writerStorage(liveStorage()), ORVEX_NOT_OK,
                            [](ORVEX::ItabWriter& w) { return w.write(); });
}
void ORVEX_ItabWriter::close() {
  ORVEX::inItemFrame(writerStorage(liveStorage()), [](ORVEX::ItabWriter& w) { w.close(); });
}
ORVEX_Retcode ORVEX_ItabWriter::write(ORVEX_ShmDescriptor&) { return ORVEX_NOT_OK; }
ORVEX_Retcode ORVEX_ItabWriter::write(ORVEX_ShmDescriptor&, ORVEX_ItabChunkMetadata&) {
  return ORVEX_NOT_OK;
}
std::int64_t ORVEX_ItabWriter::getServerProcessingTime() const {
  return ORVEX::inUnlockedFrame(writerStorage(liveStorage()), std::int64_t{0},
                                [](ORVEX::ItabWriter& w) { return w.getServerProcessingTime(); });
}
std::int64_t ORVEX_ItabWriter::getServerCPUTime() const {
  return ORVEX::inUnlockedFrame(writerStorage(liveStorage()), std::int64_t{0},
                                [](ORVEX::ItabWriter& w) { return w.getServerCPUTime(); });
}
std::int64_t ORVEX_ItabWriter::getServerMemoryUsage() const {
  return ORVEX::inUnlockedFrame(writerStorage(liveStorage()), std::int64_t{0},
                                [](ORVEX::ItabWriter& w) { return w.getServerMemoryUsage(); });
}

ORVEX_Retcode ORVEX_ItabReader::read(std::uint32_t maxFetchSize) {
  return ORVEX::inItemFrame(readerStorage(liveStorage()), ORVEX_NOT_OK,
                            [&](ORVEX::ItabReader& r) { return r.read(maxFetchSize); });
}
void ORVEX_ItabReader::close() {
  ORVEX::inItemFrame(readerStorage(liveStorage()), [](ORVEX::ItabReader& r) { r.close(); });
}
ORVEX_Retcode ORVEX_ItabReader::read(ORVEX_ShmDescriptor&, std::uint32_t) { return ORVEX_NOT_OK; }
const char* ORVEX_ItabReader::getWorkloadReplayResultHash() const {
  return ORVEX::inUnlockedFrame(
      readerStorage(liveStorage()), static_cast<const char*>(nullptr),
      [](ORVEX::ItabReader& r) { return r.getWorkloadReplayResultHash().c_str(); });
}
bool ORVEX_ItabReader::hasWorkloadReplayResultHash() const {
  return ORVEX::inUnlockedFrame(readerStorage(liveStorage()), false, [](ORVEX::ItabReader& r) {
    return r.hasWorkloadReplayResultHash();
  });
}
void ORVEX_ItabReader::clearWorkloadReplayResultHash() {
  if (ORVEX::ItabReaderStorage* s = readerStorage(liveStorage())) {
    s->item->clearWorkloadReplayResultHash();
  }
}
std::int64_t ORVEX_ItabReader::getServerProcessingTime() const {
  return ORVEX::inUnlockedFrame(readerStorage(liveStorage()), std::int64_t{0},
                                [](ORVEX::ItabReader& r) { return r.getServerProcessingTime(); });
}
std::int64_t ORVEX_ItabReader::getServerCPUTime() const {
  return ORVEX::inUnlockedFrame(readerStorage(liveStorage()), std::int64_t{0},
                                [](ORVEX::ItabReader& r) { return r.getServerCPUTime(); });
}
std::int64_t ORVEX_ItabReader::getServerMemoryUsage() const {
  return ORVEX::inUnlockedFrame(readerStorage(liveStorage()), std::int64_t{0},
                                [](ORVEX::ItabReader& r) { return r.getServerMemoryUsage(); });
}
ORVEX_WorkloadReplayContext* ORVEX_ItabReader::getWorkloadReplayContext() {
  ORVEX::ItabReaderStorage* s = readerStorage(liveStorage());
  if (s == nullptr) return nullptr;
  if (replayContext_ == nullptr) {
    replayContext_ = ORVEX::StatementHandleAccess::makeReplayContext(
        s->item->itemAllocator(), s->item->getWorkloadReplayContext());
  }
  return replayContext_;
}
