// When a connection routes direct executions like prepared statements: the
// exported interface then hands out a prepared statement where a statement
// was asked for and executes direct SQL by preparing it, so that the text
// can be sent to the node that holds its data.
//
// | routeDirectExecute | index servers | distribution mode   | routed |
// |--------------------|---------------|---------------------|--------|
// | off                | any           | any                 | no     |
// | on                 | 0 or 1        | any                 | no     |
// | on                 | 2 or more     | OFF or CONNECTION   | no     |
// | on                 | 2 or more     | STATEMENT or ALL    | yes    |
#pragma once

#include <cstdint>

namespace ORVEX::Session {

// `routeDirectExecute` the connect property of that name, `indexServerCount`
// the node count of the last topology update, `distributionMode` the
// connection's (0 OFF, 1 CONNECTION, 2 STATEMENT, 3 ALL).
bool routesDirectExecute(bool routeDirectExecute, std::int32_t indexServerCount,
                         std::int32_t distributionMode) noexcept;

}  // namespace ORVEX::Session
