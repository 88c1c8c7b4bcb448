// ORVEX::ResultSetOwner: what a result set, its fetch information and its
// prefetch need of the statement that made them. The statement layer
// implements it (ORVEX::Statement); tests use testing/result_set_owner_double.h.
//
// The owner outlives its result sets: it drops them before it ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX::Session {
struct ItemRoles;
}

namespace ORVEX {

class ConnectionItem;
class EncodedString;

class ResultSetOwner {
 public:
  // The profile counters a result set counts in its statement.
  static constexpr std::size_t FETCH_REQUESTS_COUNTER = 27;
  static constexpr std::size_t FETCHED_ROWS_COUNTER = 30;
  static constexpr std::size_t FETCHED_BYTES_COUNTER = 31;

  virtual ~ResultSetOwner() = default;

  // The roles of the statement's connection that a result set and what it
  // owns hold (statement_roles.h); everything a result set owns lives on
  // its home's allocator.
  virtual const Session::ItemRoles& ownerConnection() noexcept = 0;
  // The item the prefetch's runtime errors name (the statement).
  virtual const ConnectionItem& ownerItem() const noexcept = 0;
  // The statement's cursor name (for the trace).
  virtual const EncodedString& ownerCursorName() const noexcept = 0;
  // True while a reconnect has invalidated the statement's server objects.
  virtual bool ownerReconnected() const noexcept = 0;
  // The query timeout FETCH requests carry (seconds; 0: none).
  virtual std::uint32_t ownerQueryTimeout() const noexcept = 0;
  // Adds `n` to the statement's profile counter `index` (below 41).
  virtual void countInOwner(std::size_t index, std::uint64_t n) noexcept = 0;

 protected:
  ResultSetOwner() = default;
  ResultSetOwner(const ResultSetOwner&) = default;
  ResultSetOwner& operator=(const ResultSetOwner&) = default;
};

}  // namespace ORVEX
