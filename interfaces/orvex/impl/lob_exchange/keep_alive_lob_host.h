// ORVEX::KeepAliveLOBHost: the connection's host of its kept-alive LOBs.
// A LOB the application keeps alive is copied (handle and ReadLOB) into
// this host, which serves it from then on: reading, searching (FINDLOB),
// its length; it stays readable after its result set moved on or was
// closed, until the application closes it or the connection ends.
//
// One host per logical connection, made on the connection's allocator by
// the first keep-alive and owned by the connection (adoptKeepAliveLOBStore),
// which destroys it with the LOBs it still holds. The connection's close of
// a kept-alive LOB, and the end of its transaction, which ends every
// kept-alive LOB, reach the host through Session::KeepAliveLOBStore. A
// handle that was closed or ended leaves the registry and lives on until
// the host ends, so that the application's later calls on it find it
// unregistered rather than freed.
//
// All calls run under the connection's API mutex; the registration of a
// cursor also takes its internal mutex.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class KeepAliveLOBHost final : public ReadLOBHost,
                               public LOBOwner,
                               public Session::KeepAliveLOBStore {
 public:
  // The connection's preferred piece size of a LOB read.
  static constexpr std::int64_t PREFERRED_LOB_DATA_SIZE = 1047552;

  explicit KeepAliveLOBHost(const Session::ItemRoles& connection) noexcept;
  ~KeepAliveLOBHost() override;

  // The host of `connection`, made and handed to it on first use. Raises
  // zqtc::bad_alloc.
  static KeepAliveLOBHost& of(const Session::ItemRoles& connection);

  // Keeps the LOB of `handle`, read by `readLOB`, alive: copies both under
  // the connection's next keep-alive index into the host of `connection`,
  // counted for cursor `id` (the empty id for a value of no cursor), and
  // points the caller's fields at the host and the copy; the original
  // stays with its item. With `quiet` the copy is not traced. 1 with the
  // error on `error` when the copies cannot be made (the fields as they
  // were) or filed (the fields point at the host and at no handle).
  static ORVEX_Retcode keepAlive(const Session::ItemRoles& connection, const ReadLOB& readLOB,
                                 const LOB& handle, const LOBResultSetId& id, bool quiet,
                                 Error& error, LOBOwner** ownerField, LOB** handleField) noexcept;

  // Takes `readLOB` and `handle` (copies made on the connection's
  // allocator) and counts one more kept-alive LOB of cursor `id`: 0, or 1
  // with the memory-allocation error on `error` and nothing taken.
  ORVEX_Retcode registerKeepAliveLOB(ReadLOB* readLOB, LOB* handle, const LOBResultSetId& id,
                                     Error& error) noexcept;

  // ---- ReadLOBHost ----
  ORVEX_Retcode getDataWithPattern(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                   std::int64_t size, std::int64_t* position, const void* pattern,
                                   std::int64_t patternLength, std::int64_t* foundPosition,
                                   bool terminate, bool fromHandle) override;
  ORVEX_Retcode getData(LOB& lob, void* data, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t* position, bool terminate, bool fromHandle) override;
  std::int64_t getLength(LOB& lob) override;
  // A kept-alive LOB stays so until it is closed: 1, nothing changed.
  ORVEX_Retcode setKeepAlive(bool keepAlive, LOBOwner** ownerField, LOB** handleField,
                             bool quiet) override;
  ORVEX_Retcode closeLOB(LOB* lob) override;

  // ---- LOBOwner ----
  ReadLOBHost* lobReadHost() noexcept override { return this; }
  WriteLOBHost* lobWriteHost() noexcept override { return nullptr; }
  Error& lobErrors() noexcept override { return connection_.home.error(); }
  const ConnectionItem& lobErrorItem() const noexcept override {
    return connection_.home.errorItem();
  }
  zqtc::allocator& lobAllocator() noexcept override { return connection_.home.getAllocator(); }
  Session::ItemHome* lobConnection() noexcept override { return &connection_.home; }

  // ---- Session::KeepAliveLOBStore ----
  using LOBHost::checkLOB;
  using LOBHost::removeLOB;
  using ReadLOBHost::removeReadLOB;
  bool checkLOB(const void* lob) const noexcept override;
  std::int64_t lobIndex(const void* lob) const noexcept override;
  bool findReadLOB(std::int64_t index, Session::ResultSetId& cursor,
                   std::int64_t& locator) const noexcept override;
  void removeReadLOB(std::int64_t index) noexcept override;
  void removeLOB(const void* lob) noexcept override;
  void invalidateLOBs() noexcept override;

 private:
  ReadLOB* readLOBOf(const LOB& lob) noexcept;
  void forgetLastHandle() noexcept;  // undoes the last filing in handles_
  ORVEX_Retcode read(LOB& lob, ReadLOB& readLOB, void* data, std::int64_t* lengthIndicator,
                     std::int64_t size, bool terminate) noexcept;

  Session::ItemRoles connection_;             // not owned; owns this host
  ReadLOB* current_ = nullptr;                // the kept-alive LOB read last
  // Every handle registered here, freed at the end; the registry holds
  // the ones still kept alive.
  zqtc::vector<LOB*> handles_;
};

}  // namespace ORVEX
