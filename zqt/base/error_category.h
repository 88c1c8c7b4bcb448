// Error categories, error conditions and error code values.
//
// A category groups error codes; every error definition of the system points
// to the generic category. The three categories are process-wide objects
// named "generic", "iostream" and "system" that live until the process ends;
// they are compared by identity.
#pragma once

#include <cstdint>

#include "zqt/base/noncopyable.h"

namespace zqtc {

class error_code;
class error_condition;

class error_category : public non_copyable, public non_copyconstructible {
 public:
  virtual ~error_category() = default;
  // The category's name; lives as long as the category.
  virtual const char* name() const noexcept = 0;
  // The condition of `value` in this category: (value, this category).
  virtual error_condition default_error_condition(std::int32_t value) const noexcept;
  // True when `code` belongs to this category and its value is `condition`.
  virtual bool equivalent(const error_code& code, std::int32_t condition) const noexcept;
  // True when the default condition of `value` equals `condition` in value
  // and category.
  virtual bool equivalent(std::int32_t value, const error_condition& condition) const noexcept;

 protected:
  error_category() = default;
};

const error_category& generic_category() noexcept;
const error_category& iostream_category() noexcept;
const error_category& system_category() noexcept;

class error_condition {
 public:
  error_condition(std::int32_t value, const error_category& category) noexcept
      : value_(value), category_(&category) {}
  std::int32_t value() const noexcept { return value_; }
  const error_category& category() const noexcept { return *category_; }
  friend bool operator==(const error_condition& a, const error_condition& b) noexcept {
    return a.value_ == b.value_ && a.category_ == b.category_;
  }

 private:
  std::int32_t value_;
  const error_category* category_;
};

// A value, its message text (not owned) and its category.
class error_code {
 public:
  // The empty code value: 0, the message of ERR_ZQT_NO_ERROR, generic.
  error_code() noexcept;
  error_code(std::int32_t value, const char* message, const error_category& category) noexcept
      : value_(value), message_(message), category_(&category) {}
  std::int32_t value() const noexcept { return value_; }
  const char* message() const noexcept { return message_; }
  const error_category& category() const noexcept { return *category_; }

 private:
  std::int32_t value_;
  const char* message_;
  const error_category* category_;
};

}  // namespace zqtc
