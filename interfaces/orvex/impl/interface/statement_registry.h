// ORVEX::StatementRegistry: the statement handles of one connection handle,
// a circular list of the records the statement handles keep (their first
// member is a StatementRecordLink), so that releasing the connection
// releases the statements still there.
//
// Rules this file keeps:
// * The registry is guarded by the API mutex of the connection whose
//   storage holds it: every operation runs inside an exported call of the
//   connection (creating or releasing a statement, releasing the
//   connection), which holds that mutex already, so the registry takes no
//   lock of its own. (The API mutex is held across calls, which the
//   thread-safety analysis cannot follow, so nothing here is marked.)
// * The registry does not own its records: a record is unlinked before its
//   handle is destroyed, and only a linked record is destroyed through it.
#pragma once

namespace ORVEX {

struct StatementRecordLink {
  StatementRecordLink* previous = nullptr;
  StatementRecordLink* next = nullptr;
};

class StatementRegistry {
 public:
  StatementRegistry() noexcept {
    head_.previous = &head_;
    head_.next = &head_;
  }
  StatementRegistry(const StatementRegistry&) = delete;
  StatementRegistry& operator=(const StatementRegistry&) = delete;

  // Appends `record` (not linked).
  void link(StatementRecordLink& record) noexcept {
    record.previous = head_.previous;
    record.next = &head_;
    head_.previous->next = &record;
    head_.previous = &record;
  }
  // Unlinks `record` when it is in this registry: false when it is not.
  bool unlink(StatementRecordLink& record) noexcept {
    for (StatementRecordLink* at = head_.next; at != &head_; at = at->next) {
      if (at != &record) continue;
      unlinkLocked(record);
      return true;
    }
    return false;
  }
  // Unlinks and returns the first record; null when there is none.
  StatementRecordLink* takeFirst() noexcept {
    if (head_.next == &head_) return nullptr;
    StatementRecordLink* first = head_.next;
    unlinkLocked(*first);
    return first;
  }

 private:
  static void unlinkLocked(StatementRecordLink& record) noexcept {
    record.previous->next = record.next;
    record.next->previous = record.previous;
    record.previous = record.next = nullptr;
  }

  StatementRecordLink head_;
};

}  // namespace ORVEX
