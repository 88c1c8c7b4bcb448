// What the partitioning tree reads of a prepared statement: its parameter
// count, the precision and scale of each parameter, and the application's
// binding of each parameter as the key normalisers read it. A view of the
// statement for one call; it owns nothing.
#pragma once

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"

namespace ORVEX {

class PreparedStatementKeys final : public PartitioningStatement {
 public:
  // `info` describes the parameters (the statement's own by default; a
  // parse information being prepared before the statement takes it).
  explicit PreparedStatementKeys(const PreparedStatement& statement,
                                 const ParseInfo* info = nullptr) noexcept
      : statement_(statement), info_(info) {}

  std::int32_t parameterCount() const noexcept override {
    const ParseInfo* info = described();
    return info != nullptr ? info->getParameterCount() : 0;
  }
  bool keyColumn(std::int32_t index, KeyColumn& column) const noexcept override {
    const ParseInfo* info = described();
    const Conversion::Translator* t =
        info != nullptr ? info->getParameterTranslator(index) : nullptr;
    if (t == nullptr) return false;
    column.precision = t->getPrecision();
    column.scale = t->getScale() < 0 ? 32767 : t->getScale();
    return true;
  }
  SiteType siteTypeOf(std::uint8_t siteId) const noexcept override {
    return statement_.connection().routing.siteTypeOfSite(siteId);
  }
  KeyBinding keyBinding(std::int32_t index) const noexcept override {
    const Conversion::Parameter* p =
        index > 0 ? statement_.getParameterBinding(static_cast<std::uint32_t>(index)) : nullptr;
    if (p == nullptr) return {};
    return KeyBinding{p->hostType,      p->data,       p->lengthIndicator, p->bufferLength,
                      p->getBytesLength(), p->addressBinding, p->terminate};
  }

 private:
  const ParseInfo* described() const noexcept {
    return info_ != nullptr ? info_ : statement_.getParseInfo();
  }
  const PreparedStatement& statement_;
  const ParseInfo* info_;  // null: the statement's
};

}  // namespace ORVEX
