// ORVEX_ErrorHndl: the application's view of an item's error object: the
// current entry's code, SQL state and text, and stepping to the next entry.
// A default-constructed handle has no error object and reads as no error
// (code 0, empty texts). A handle is a plain pointer: copies share the
// object, which belongs to the item.
#pragma once

#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class Error;
}

class ORVEX_ErrorHndl {
 public:
  ORVEX_ErrorHndl() noexcept = default;
  explicit ORVEX_ErrorHndl(ORVEX::Error* error) noexcept : error_(error) {}

  // True when there is an error object whose current entry's code is not 0.
  explicit operator bool() const noexcept;
  int getErrorCode() const noexcept;
  // "" without an error object.
  const char* getSQLState() const noexcept;
  const char* getErrorText() const noexcept;
  // Steps to the next entry: ORVEX_OK while there is one, else (and
  // without errors) ORVEX_NO_DATA_FOUND, for good.
  ORVEX_Retcode nextError() noexcept;

  // Points the handle at the process-wide out-of-memory error object (one
  // error without entry: -10760, "HY001", "Memory allocation failed.").
  void setMemoryAllocationFailed() noexcept;
  ORVEX::Error* get() const noexcept { return error_; }

 private:
  ORVEX::Error* error_ = nullptr;
  bool shared_ = false;  // the shared out-of-memory object, never changed
};
