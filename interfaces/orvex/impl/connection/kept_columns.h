// ORVEX::Session::KeptColumns: the column translators of a finished result
// that the connection keeps for its next result of the same columns, so
// that the same query executed again (on the same statement or a new one)
// does not build them anew. The result-set layer makes them (its
// TranslatorArray is the only kind); the connection only holds one,
// destroys it when it is given another and at its end, and hands it back
// (ItemHome::keptColumns, releaseKeptColumns, keepColumns).
//
// Rules: the kept object lives on the connection's allocator, and is
// touched only under the connection's API mutex, like the statements and
// result sets it comes from.
#pragma once

namespace ORVEX::Session {

class KeptColumns {
 public:
  KeptColumns(const KeptColumns&) = delete;
  KeptColumns& operator=(const KeptColumns&) = delete;
  // Destroys the object and gives its memory back to its allocator.
  virtual void destroy() noexcept = 0;

 protected:
  KeptColumns() = default;
  ~KeptColumns() = default;
};

}  // namespace ORVEX::Session
