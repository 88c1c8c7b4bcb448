// The three error categories and the empty error code value.
#include "zqt/base/error_category.h"

#include "zqt/base/never_destroyed.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc {

namespace {

class GenericErrorCategory : public error_category {
 public:
  const char* name() const noexcept override { return "generic"; }
};

class IostreamErrorCategory : public error_category {
 public:
  const char* name() const noexcept override { return "iostream"; }
};

class SystemErrorCategory : public GenericErrorCategory {
 public:
  const char* name() const noexcept override { return "system"; }
};

}  // namespace

error_condition error_category::default_error_condition(std::int32_t value) const noexcept {
  return error_condition(value, *this);
}

bool error_category::equivalent(const error_code& code, std::int32_t condition) const noexcept {
  return &code.category() == this && code.value() == condition;
}

bool error_category::equivalent(std::int32_t value,
                                const error_condition& condition) const noexcept {
  return default_error_condition(value) == condition;
}

const error_category& generic_category() noexcept {
  static impl::never_destroyed<GenericErrorCategory> category;
  return category.get();
}

const error_category& iostream_category() noexcept {
  static impl::never_destroyed<IostreamErrorCategory> category;
  return category.get();
}

const error_category& system_category() noexcept {
  static impl::never_destroyed<SystemErrorCategory> category;
  return category.get();
}

error_code::error_code() noexcept
    : value_(0), message_(ERR_ZQT_NO_ERROR().message_template()), category_(&generic_category()) {}

}  // namespace zqtc
