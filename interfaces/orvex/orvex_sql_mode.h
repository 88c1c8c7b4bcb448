// ORVEX_SQLMode: the SQL dialect a connection is set to with
// ORVEX_Connection::setSQLMode. The connection takes 3 to 6 as given and
// any other value as ORVEX_SQLMODE_INTERNAL.
#pragma once

enum ORVEX_SQLMode : int {
  ORVEX_SQLMODE_INTERNAL = 2,
  ORVEX_SQLMODE_ANSI = 3,
  ORVEX_SQLMODE_DB2 = 4,
  ORVEX_SQLMODE_ORACLE = 5,
  ORVEX_SQLMODE_TESSANCORVID = 6,
};
