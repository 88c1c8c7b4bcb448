// ORVEX_SQLWarning: the warning class of the interface, which carries
// nothing: warnings reach the application only as level-0 entries of an
// item's error object (ORVEX_ErrorHndl), and ORVEX_ConnectionItem::warning
// hands out no warning object.
#pragma once

namespace ORVEX {
class SQLWarning;
}

enum ORVEX_SQLWarningCode : int {
  // The only code a warning object reports: no warning details are kept.
  ORVEX_SQLWARNING_UNSPECIFIED = 2,
};

class ORVEX_SQLWarning {
 public:
  ORVEX_SQLWarning() noexcept = default;
  ORVEX_SQLWarning(const ORVEX_SQLWarning&) noexcept = default;
  ORVEX_SQLWarning& operator=(const ORVEX_SQLWarning&) noexcept = default;

  // Null: there is no chain of warnings.
  const ORVEX_SQLWarning* getNextWarning() const noexcept { return nullptr; }
  ORVEX_SQLWarningCode getWarningCode() const noexcept { return ORVEX_SQLWARNING_UNSPECIFIED; }

 private:
  // A warning object is never attached, whatever is given.
  explicit ORVEX_SQLWarning(ORVEX::SQLWarning*) noexcept {}

  [[maybe_unused]] ORVEX::SQLWarning* warning_ = nullptr;  // always null
};
