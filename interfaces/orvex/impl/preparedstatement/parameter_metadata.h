// ORVEX::ParameterMetaData: the description of a prepared statement's
// parameters as the metadata handle of the exported interface reads it:
// the number of parameters, the translator of each (type, length, scale,
// nullability, mode and name), the option bits the connection held when
// the description was made, and the parameter table that maps flat
// parameter positions to declared parameters. The parse information of a
// prepared statement implements it.
//
// Positions and parameter numbers are 1-based; 0 and any number beyond the
// table answer false or 0. The descriptions this protocol's prepare reply
// gives hold plain parameters only: each declared parameter occupies its
// own flat position, and no parameter is a table parameter.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX {

class ParameterMetaData {
 public:
  virtual ~ParameterMetaData() = default;

  virtual std::int32_t getParameterCount() const noexcept = 0;
  // The translator of 1-based `index`; null for 0 and above the count.
  virtual Conversion::Translator* getParameterTranslator(std::int32_t index) const noexcept = 0;
  // The option bits (ResultSetMetaData::REPORT_DECFLOAT_SCALE, ...).
  virtual std::uint8_t getParameterOptions() const noexcept = 0;

  // ---- The parameter table ----

  bool hasTableParameter() const noexcept { return false; }
  bool isTableColumn(std::uint32_t) const noexcept { return false; }
  bool getTableColumnIndex(std::uint32_t, std::uint32_t&, std::uint32_t&) const noexcept {
    return false;
  }
  std::uint32_t getTableColumnMetadataIndex(std::uint32_t, std::uint32_t) const noexcept {
    return 0;
  }
  // A plain parameter's flat position is its number.
  std::uint32_t getNonTableMetadataIndex(std::uint32_t parameter) const noexcept {
    return inTable(parameter) ? parameter : 0;
  }
  std::uint32_t getNonTableParameterIndex(std::uint32_t position) const noexcept {
    return inTable(position) ? position : 0;
  }
  std::uint32_t getTableColumnCount(std::uint32_t) const noexcept { return 0; }

 protected:
  ParameterMetaData() = default;
  ParameterMetaData(const ParameterMetaData&) = default;
  ParameterMetaData& operator=(const ParameterMetaData&) = default;

 private:
  bool inTable(std::uint32_t n) const noexcept {
    return n >= 1 && n <= static_cast<std::uint32_t>(getParameterCount());
  }
};

}  // namespace ORVEX
