// ORVEX::ConnectionItem: an object that lives on a connection (the
// connection itself, statements, result sets, row sets and their
// companions), as far as its error object uses it.
//
// Each item owns one ORVEX::Error (interfaces/orvex/impl/error/error.h) for the
// errors of its last public call; the errors it records are traced through
// the runtime of its connection's environment.
#pragma once

namespace ORVEX {

class ErrorTraceRuntime;

class ConnectionItem {
 public:
  virtual ~ConnectionItem() = default;

  // The runtime of the item's connection's environment, through which the
  // item's errors are traced; null while the item has none. Owned by the
  // environment, which outlives the item.
  virtual ErrorTraceRuntime* getErrorTraceRuntime() const noexcept = 0;

 protected:
  ConnectionItem() = default;
  ConnectionItem(const ConnectionItem&) = default;
  ConnectionItem& operator=(const ConnectionItem&) = default;
};

}  // namespace ORVEX
