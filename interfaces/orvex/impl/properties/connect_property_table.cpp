// The rows of the connect properties and their lookup.
#include "interfaces/orvex/impl/properties/connect_property_table.h"

namespace ORVEX::ConnectPropertyTable {

const ConnectPropertyRow ROWS[ROW_COUNT] = {
#define ORVEX_CONNECT_PROPERTY_ROW(id, name, alias, kind, rule, absent, field, secret) \
  {ConnectProperty::id, name, alias, PropertyKind::kind, NumberRule::rule, absent, field, secret},
    ORVEX_CONNECT_PROPERTY_ROWS(ORVEX_CONNECT_PROPERTY_ROW)
#undef ORVEX_CONNECT_PROPERTY_ROW
};

const ConnectPropertyRow& row(ConnectProperty id) noexcept {
  return ROWS[static_cast<std::size_t>(id)];
}

}  // namespace ORVEX::ConnectPropertyTable
