// ORVEX::ResultSetMetaData: the description of a result's columns as the
// metadata handle of the exported interface reads it: the number of
// columns, the translator of each (its type, length, scale, nullability
// and names), the connection whose API mutex the name getters take, and
// three option bits the connection held when the description was made.
// The fetch information of a result set implements it, and so will the
// parse information of a prepared statement.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Session {
class ItemHome;
}

namespace ORVEX {

class ResultSetMetaData {
 public:
  // The option bits.
  static constexpr std::uint8_t REPORT_DECFLOAT_SCALE = 0x01;   // REPORTDECFLOATSCALE
  static constexpr std::uint8_t COMPATIBLE_METADATA = 0x02;     // COMPATIBLEMETADATA
  static constexpr std::uint8_t CACHED_VIEW_TIMESTAMPS = 0x04;  // CACHEDVIEWTS

  virtual ~ResultSetMetaData() = default;

  virtual std::int32_t getColumnCount() const noexcept = 0;
  // The translator of 1-based `index`; null for 0 and above the count.
  virtual Conversion::Translator* getColumnTranslator(std::int32_t index) const noexcept = 0;
  // The names of column `index` (1-based); null for 0 and above the
  // count, or when they cannot be made (no memory). Made on first request
  // where the columns were described without them, so the caller holds
  // the API mutex as for any change of the description.
  virtual const Conversion::ColumnNames* getColumnNames(std::int32_t index) const noexcept {
    const Conversion::Translator* t = getColumnTranslator(index);
    return t != nullptr ? t->columnNames() : nullptr;
  }
  // The connection (its item home) whose API mutex guards the metadata;
  // null when the caller already holds it (a result set's description).
  virtual Session::ItemHome* getLockingConnection() const noexcept = 0;

  std::uint8_t getOptions() const noexcept { return options_; }
  bool hasOption(std::uint8_t option) const noexcept { return (options_ & option) != 0; }

 protected:
  explicit ResultSetMetaData(std::uint8_t options = 0) noexcept : options_(options) {}
  ResultSetMetaData(const ResultSetMetaData&) = default;
  ResultSetMetaData& operator=(const ResultSetMetaData&) = default;

  std::uint8_t options_;
};

}  // namespace ORVEX
