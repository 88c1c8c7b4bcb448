// zqtc::system_error: a runtime_error that carries an error code value.
// The system raises it nowhere; it exists for its type index and factory.
#pragma once

#include "zqt/base/error_category.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/typed_exception.h"

namespace zqtc {

class system_error
    : public typed_exception<system_error, runtime_error, exception_index::system_error> {
 public:
  // No record and the empty error code value.
  explicit system_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}

  const zqtc::error_code& code() const noexcept { return code_; }

 private:
  zqtc::error_code code_;
};

}  // namespace zqtc
