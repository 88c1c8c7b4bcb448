// Error definitions: one process-wide record per error of the system, with
// its numeric code, its name (ERR_, the family and the error), its message
// template (placeholders between dollar signs, zqt/base/error_record.h) and
// its category.
//
// Each definition has a getter named like the definition, declared with
// ZQTC_ERROR_DEFINITION in its family's table header:
//   ZQTC_ERROR_DEFINITION(ERR_ZQT_OUTOFRANGE, 1000003, "Index $IDX$ out of range [$BEG$, $END$)")
// The getter builds its record on first use, exactly once even when threads
// race for it, and links it into the one process-wide list of built
// definitions (newest first). Records are never freed; getters may be called
// from any thread, during static initialisation too.
#pragma once

#include <cstdint>

#include "zqt/base/error_category.h"
#include "zqt/base/noncopyable.h"

namespace zqtc {

class error_definition;

namespace impl {

// Makes `definition` the head of the list and returns the previous head,
// which becomes the definition's next. Called by the definition's
// constructor.
const error_definition* error_definition_list_exchange(error_definition& definition) noexcept;

// The most recently built definition, or null.
const error_definition* error_definition_list_head() noexcept;

}  // namespace impl

class error_definition : public non_copyable, public non_copyconstructible {
 public:
  // Fills the record and links it into the list of definitions. `message_template`
  // and `name` are not copied (literals).
  error_definition(std::int32_t code, const char* message_template, const char* name,
                   const error_category& category) noexcept;

  std::int32_t code() const noexcept { return code_; }
  const char* message_template() const noexcept { return message_template_; }
  const error_category& category() const noexcept { return *category_; }
  const char* name() const noexcept { return name_; }
  // The definition built before this one, or null.
  const error_definition* next() const noexcept { return next_; }

 private:
  friend const error_definition* impl::error_definition_list_exchange(
      error_definition& definition) noexcept;

  std::int32_t code_;
  const char* message_template_;
  const error_category* category_;
  const char* name_;
  const error_definition* next_;
};

}  // namespace zqtc

// Declares the getter `name()` of an error definition in the current
// namespace: `code` and `message_template` as given, the name as spelled,
// the generic category.
#define ZQTC_ERROR_DEFINITION(name, code, message_template)                             \
  [[nodiscard]] inline const ::zqtc::error_definition& name() noexcept {                \
    static const ::zqtc::error_definition definition((code), (message_template), #name, \
                                                     ::zqtc::generic_category());       \
    return definition;                                                                  \
  }
