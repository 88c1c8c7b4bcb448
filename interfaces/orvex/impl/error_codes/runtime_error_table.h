// The runtime error table: the client's own errors, each chosen by a small
// index, with its SQL code, its SQL state (empty for most rows) and the
// printf-style format of its message.
//
// Rules this file keeps:
// * One row per index, sorted by index; indices run from 0 to 219, and 111,
//   127, 137, 164, 182 and 183 carry no row. The texts are what
//   applications read: they stand here byte for byte.
// * An index that no row carries selects row 0, "Unknown error" (-10899).
// * A format uses only "%d", "%s", "%.*s" and "%%". Call sites never pass
//   arguments to a format directly: the checked forms of
//   runtime_error_format.h compare their argument types with the row's
//   conversions when the call site compiles, so that a change of a format
//   that does not fit its callers stops the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace ORVEX {

struct RuntimeErrorRow {
  std::int32_t index;
  std::int32_t sqlCode;
  const char* sqlState;  // five characters, or "" for none
  const char* format;    // printf-style, 8-bit
};

// clang-format off
inline constexpr RuntimeErrorRow RUNTIME_ERROR_TABLE[] = {
    {0, -10899, "", "Unknown error"},
    {1, -10806, "", "Connection down due to '%s' and transaction rolled back"},
    {2, -10807, "", "Connection down: [%d] %.*s"},
    {3, -10807, "", "%s due to cancel with disconnect"},
    {4, -10808, "", "Feature (%s) not implemented yet in module: %s line: %d"},
    {5, -10821, "", "Session not connected"},
    {6, -10003, "", "Database kernel not supported: %s"},
    {7, -10108, "",
        "Session has been reconnected after a communication error. The connection was dropped "
        "by the server, network or due to an internal error, and the driver has re-established "
        "the connection"},
    {8, -10108, "",
        "Session has been reconnected after an error (%s). The connection was dropped by the "
        "server, network or due to an internal error, and the driver has re-established the "
        "connection"},
    {9, -10811, "", "Numeric overflow for parameter/column (%d) source type %s, target type %s"},
    {10, -10811, "",
        "Numeric overflow for parameter/column (%d) source type %s, target type %s, value '%s'"},
    {11, -10811, "",
        "Numeric overflow for parameter/column (%d) source type %s, target type %s, value '%s', "
        "target precision %d, target scale %d"},
    {12, -10802, "",
        "Invalid numeric value for parameter/column (%d) source type %s, target type %s"},
    {13, -10802, "",
        "Invalid numeric value for parameter/column (%d) source type %s, target type %s, value "
        "'%s'"},
    {14, -10404, "",
        "Conversion not supported for parameter/column (%d), source type %s and target type %s"},
    {15, -10411, "", "Illegal DATE value for parameter/column (%d)"},
    {16, -10411, "", "Illegal DATE value for parameter/column (%d): '%s'"},
    {17, -10411, "",
        "Illegal DATE value for parameter/column (%d): Invalid number of decimal digits (%d) "
        "for HostType '%s'"},
    {18, -10411, "",
        "Illegal DATE value for parameter/column (%d): Invalid (Precision, Scale) = (%d, %d) "
        "for HostType '%s'"},
    {19, -10412, "", "Illegal TIME value for parameter/column (%d)"},
    {20, -10412, "", "Illegal TIME value for parameter/column (%d): '%s'"},
    {21, -10412, "",
        "Illegal TIME value for parameter/column (%d): Invalid number of decimal digits (%d) "
        "for HostType '%s'"},
    {22, -10412, "",
        "Illegal TIME value for parameter/column (%d): Invalid (Precision, Scale) = (%d, %d) "
        "for HostType '%s'"},
    {23, -10413, "", "Illegal TIMESTAMP value for parameter/column (%d)"},
    {24, -10413, "", "Illegal TIMESTAMP value for parameter/column (%d): '%s'"},
    {25, -10413, "",
        "Illegal TIMESTAMP value for parameter/column (%d): Invalid number of decimal digits "
        "(%d) for HostType '%s'"},
    {26, -10413, "",
        "Illegal TIMESTAMP value for parameter/column (%d): Invalid (Precision, Scale) = (%d, "
        "%d) for HostType '%s'"},
    {27, -10415, "",
        "Indicator must not be a null pointer for DECIMAL input value  for parameter/column "
        "(%d)"},
    {28, -10416, "", "Invalid indicator value for DECIMAL input value for  parameter/column (%d)"},
    {29, -10417, "",
        "Invalid definition for DECIMAL input value for parameter/column  (%d), specified a "
        "DECIMAL(%d, %d)"},
    {30, -10418, "", "Buffer for DECIMAL too short for parameter/column (%d)"},
    {31, -10419, "", "Character value contains non-ASCII characters (%d)"},
    {32, -10427, "", "Conversion of parameter/column (%d) to %s failed"},
    {33, -10427, "", "Conversion of parameter/column (%d) from data type %s to %s failed"},
    {34, -10427, "", "Conversion of parameter/column (%d) from data type %s to %s failed (%s)"},
    {35, -10427, "",
        "Conversion of parameter/column (%d) from data type %s to %s failed (Provided number of "
        "out range '%s')"},
    {36, -10427, "",
        "Conversion of parameter/column (%d) from data type %s to %s failed (The value has an "
        "invalid hexadecimal format: '%s')"},
    {37, -10427, "",
        "Conversion of parameter/column (%d) to %s failed (Invalid string value: '%s')"},
    {38, -10427, "",
        "Conversion of parameter/column (%d) from data type %s to %s failed (invalid number: "
        "not a valid number string)"},
    {39, -10427, "",
        "Conversion of parameter/column (%d) from data type %s to %s failed (invalid number: "
        "not a valid number string '%s')"},
    {40, -10427, "",
        "Conversion of parameter/column (%d) from data type %s to %s failed (Provided buffer "
        "pointer is NULL)"},
    {41, -10401, "",
        "Conversion of parameter/column (%d) would truncate data (from %s to %s, needed %d, "
        "supplied %d bytes)"},
    {42, -10427, "", "Conversion of character parameter (%d) failed with return code %d"},
    {43, -10428, "", "Unsupported length %d of decimal float parameter/column (%d)"},
    {44, -10709, "", "Connect failed (invalid current schema %s)"},
    {45, -10104, "", "Invalid value for KEY"},
    {46, -10104, "", "Invalid value for KEY, directory search path: %s"},
    {47, -10709, "", "Connection failed (%s:%s)"},
    {48, -10709, "", "Connection failed (%s:[%d] %s %s)"},
    {49, -10709, "", "Maximum supported data format %d is less than client requested %d"},
    {50, -10709, "", "Connect failed (no reachable host left)"},
    {51, -10709, "", "Connect failed (connected to server that has volume id 0)"},
    {52, -10709, "", "Connect failed (connect timeout expired)"},
    {53, -10709, "", "Connect failed (cannot send database name)"},
    {54, -10719, "", "Connect failed (invalid SERVERNODE '%s')"},
    {55, -10300, "07009", "Invalid parameter index 0"},
    {56, -10856, "", "Invalid row array size 0"},
    {57, -10513, "", "Rowset size must be >= 1"},
    {58, -10504, "", "Invalid position (%d) for rowset"},
    {59, -10514, "", "Internal error: protocol error reading result set data"},
    {60, -10515, "", "Internal error: result set move for valid position failed"},
    {61, -10516, "",
        "Invalid result set because session was dropped and reconnected. The connection was "
        "dropped by the server, network or due to an internal error"},
    {62, -10601, "", "SQL command is the empty string"},
    {63, -10602, "", "ORVEX does not support BatchPreparedStatement"},
    {64, -10210, "HY010", "Invalid command state (No prepared SQL command)"},
    {65, -10603, "", "SQL command would generate a result set"},
    {66, -10604, "", "SQL command contains output parameters"},
    {67, -10901, "", "No space left in request packet"},
    {68, -10304, "07002", "Parameter/Column (%d) not bound."},
    {69, -10301, "", "Invalid host type (%s) for parameter (%d)"},
    {70, -10347, "HY010", "Only one BRISC ITAB parameter supported"},
    {71, -10307, "HY090", "Invalid length or indicator value for parameter (%d)"},
    {72, -10349, "HY000", "inserted value too large for column %d"},
    {73, -10349, "HY000", "inserted value too large for column %d: %s"},
    {74, -10408, "", "Character conversion failed"},
    {75, -10300, "07009", "Invalid parameter index"},
    {76, -10310, "07009", "Invalid column index (%d)"},
    {77, -10902, "", "Invalid request packet structure (possibly no space left in request packet)"},
    {78, -10919, "", "Internal Error: No transaction identifier found"},
    {79, -10905, "", "Invalid reply packet structure"},
    {80, -10907, "", "Internal Error: Long descriptor has error flag set"},
    {81, -10300, "07009", "Invalid parameter index %d"},
    {82, -10313, "HY010", "Requested parameter (%d) was already processed"},
    {83, -10314, "HY010",
        "Invalid parameter processing sequence, process non-LONG data before parameter (%d)"},
    {84, -10333, "", "Unsupported database type in parameter/column (%d)."},
    {85, -10333, "", "Unsupported database type in parameter/column (%d), unexpected type (%d)."},
    {86, -10305, "HY090", "Parameter (%d) contains null pointer"},
    {87, -10306, "HY090", "Negative buffer length for parameter (%d) not allowed (found %d)"},
    {88, 100, "02000", "Row not found"},
    {89, -10501, "S1109", "Invalid position in resultset: before first row"},
    {90, -10502, "S1109", "Invalid position in resultset: after last row"},
    {91, -10503, "", "The operation is not allowed for result set type FORWARD_ONLY"},
    {92, -10101, "", "Invalid value for ISOLATIONLEVEL (%d)"},
    {93, -10500, "", "Result set is closed"},
    {94, -10500, "", "Result set is closed (transaction end)"},
    {95, -10500, "", "Result set is closed (error in previous fetch command)"},
    {96, -10200, "HY010", "Function sequence error (data for execution expected)"},
    {97, -10201, "HY010", "Function sequence error (no data for execution expected)"},
    {98, -10308, "HY019",
        "Non-character and non-binary data for parameter (%d) for piece wise insert not allowed"},
    {99, -10350, "HY010",
        "Cannot mix data-at-execute and bound buffer for multiple LOB parameters on the same "
        "parameter row.  This is a limitation of the client when the parameters fill a network "
        "packet."},
    {100, -10323, "HY019",
        "Non-character and non-binary data for parameter/column (%d) was tried to read "
        "piecewise"},
    {101, -10312, "HY020", "Attempt to concatenate to a NULL or DEFAULT value for parameter (%d)"},
    {102, -10903, "", "Internal Error: LONGDATA part expected"},
    {103, -10861, "HY010", "Invalid use of null pointer for stream handle in parameter (%d)"},
    {104, -10324, "HY010", "Stream with id (%d) not found"},
    {105, -10325, "HY010", "Stream parameter (%d) is not an input parameter (callback missing)"},
    {106, -10325, "HY010", "Stream parameter (%d) is not an output parameter (callback missing)"},
    {107, -10862, "HY010", "Stream parameter (%d), error (%d) in read procedure"},
    {108, -10862, "HY010", "Stream parameter (%d), error in write procedure"},
    {109, -10326, "HY010", "No data found for stream (%d), but data was expected"},
    {110, -10327, "HY010",
        "Invalid use of null pointer in stream parameter field of stream descriptor for "
        "parameter/column (%d)"},
    {112, -10331, "HY010",
        "Input stream callback buffer overflow for table id %d, allowed %d, written %d bytes."},
    {113, -10332, "HY010", "No callback function supplied for stream parameter %d."},
    {114, -10511, "", "No error available for given row number"},
    {115, -10346, "", "BRISC stream handling error"},
    {116, -10316, "HY010",
        "DATA AT EXECUTE for parameter (%d) not allowed (conflicts with use of LOB parameter)"},
    {117, -10317, "HY010",
        "LOB type for parameter (%d) not allowed (conflicts with use of DATA AT EXECUTE "
        "parameter)"},
    {118, -10318, "HY010", "Invalid LOB object"},
    {119, -10319, "HY010", "Could not read LOB for parameter/column (%d)"},
    {120, -10319, "HY010", "Could not write write LOB for parameter/column (%d)"},
    {121, -10320, "HY010", "LOB already closed LOB for parameter/column (%d)"},
    {122, -10320, "HY010", "LOB is closed by transaction end"},
    {123, -10321, "HY010", "LOB invalidated by a previous error for parameter/column (%d)"},
    {124, -10322, "HY010", "Could not insert LOB. Parameter/column (%d) has a NULL/DEFAULT value"},
    {125, -10343, "HY010", "LOB parameter not supported for database procedure"},
    {126, -10340, "HY010",
        "Cannot copy LOB of different types onto each other for parameter (%d)."},
    {128, -10908, "", "Internal Error: GETVAL operation required before data could be read"},
    {129, -10910, "HY001", "Internal Error: Unhandled exception %s:%d - (%d) %s"},
    {130, -10757, "", "Secure store error: %s:%d - (%d) %s"},
    {131, -10426, "", "Internal error: No data available at column (%d)"},
    {132, -10911, "", "Internal Error: Missing LOB locator id"},
    {133, -10912, "", "Internal Error: Too many LOB locator ids found (%d)"},
    {134, -10913, "", "Internal Error: No LOB locator id found for index (%d)"},
    {135, -10691, "", "selected column (%d) is referenced by more than one itab target field"},
    {136, -10692, "",
        "DB type %s (%d) of selected column (%d) and BRISC type %s (%d) of target field (%d) "
        "are not compatible"},
    {138, -10694, "",
        "Itab target field (%d) defines an unsupported BRISC type %s (%d): initial value "
        "creation not possible"},
    {139, -10698, "", "Input parameters must not be bound in this context"},
    {140, -10699, "", "Unsupported protocol version: major=%d, minor=%d"},
    {141, -10342, "HY010", "Invalid or too long LOB search pattern"},
    {142, -10914, "", "Data for output parameters missing"},
    {143, -10915, "", "Internal Error: Invalid number of row counts returned (%d, expected %d)"},
    {144, -10695, "",
        "Illegal function code (%d): itab select on a non query prepared statement is not "
        "allowed"},
    {145, -10696, "",
        "Illegal function code (%d): itab insert on a non insert prepared statement is not "
        "allowed"},
    {146, -10697, "",
        "Illegal initial field (%d): initial fields are not supported in itab insert operations"},
    {147, -10916, "", "Internal Error: Error signalled but no message returned from server"},
    {148, -10512, "", "Row not processed due to previous error"},
    {149, -10345, "HY010", "LOB parameter type unsupported in array commands (parameter %d)"},
    {150, -10917, "",
        "Internal Error: Incomplete result description of multiple result sets received"},
    {151, -10918, "",
        "Internal Error: No LOB data received, requested LOB for row %d column %d at position "
        "%d for %d bytes"},
    {152, -10688, "", "Invalid KTX parameter data"},
    {153, -10689, "", "Assertion in Itab processing : %s"},
    {154, -10690, "", "Assertion in Itab processing : %s %d"},
    {155, -10999, "HY001", "Internal Error: %s"},
    {156, -10348, "HY010", "BRISC ITAB callback failed (%s)"},
    {157, -10920, "", "Try to start transaction on unknown client connection id %d"},
    {158, -10921, "",
        "Internal Error: No valid transaction token to join a distributed transaction"},
    {159, -10922, "", "Internal Error: Invalid transaction state: %s:%d - (%d) %s"},
    {160, -10922, "", "Internal Error: Invalid transaction state detected"},
    {161, -10710, "", "Internal Error: hint routing failed, fallback to the primary system"},
    {162, -10711, "", "Force-routing failed due to an invalid site"},
    {163, -10712, "", "Internal Error: fallback to the primary system"},
    {165, -10714, "", "Distributed transaction in progress"},
    {166, -10715, "", "XA transaction not supported"},
    {167, -10716, "", "Invalid XA transaction flags"},
    {168, -10717, "", "AutoCommit must be false before starting XA transaction"},
    {169, -10718, "", "XA transaction in progress"},
    {170, -10720, "", "Force-routing failed due to communication errors and operation aborted"},
    {171, -10721, "", "Force-routing is not allowed with open transactions"},
    {172, -10722, "",
        "Force-routing is not allowed with a 'repeatable read' or 'serializable' isolation "
        "level"},
    {173, -10723, "",
        "Force-routing is not available because the server is not Active/Active Read-Enabled"},
    {174, -10726, "",
        "Failback requested by the server but not allowed by force-routed statements"},
    {175, -10727, "",
        "Invalid character in the networkGroup value (the value must consist of only printable "
        "7-bit ASCII characters)"},
    {176, -10728, "", "WebSocket connections are not supported on this platform"},
    {177, -10729, "",
        "Internal Error: A non-anchor connection was dropped by the network or server"},
    {178, -10429, "", "Encryption of data for parameter/column (%d) failed"},
    {179, -10429, "", "Encryption of data for parameter/column (%d) failed: %s"},
    {180, -10429, "", "Encryption of Column Encryption Key failed"},
    {181, -10429, "", "Encryption of Column Encryption Key failed: %s"},
    {184, -10429, "", "Column Encryption Key with UUID %s could not be retrieved from the server."},
    {185, -10429, "",
        "Column Encryption Key with UUID %s could not be retrieved from the server. %s"},
    {186, -10429, "",
        "reruredaviza library was not initialized. Check that the tessancrypto library is in "
        "the library path and KRYFORDIR is set appropriately"},
    {187, -10429, "",
        "Creation of Client Keypair Failed. Check that the tessancrypto library is in the "
        "library path."},
    {188, -10429, "", "Creation of Column Encryption Key failed"},
    {189, -10429, "",
        "Creation of UUID Failed. Check that the tessancrypto library is in the library path."},
    {190, -10429, "", "Unknown key algorithm specified."},
    {191, -10429, "", "Storing of Key with UUID '%s' in the Keystore Failed."},
    {192, -10429, "",
        "Storing of Key with UUID '%s' in the Keystore Failed. A Key with that UUID already "
        "exists."},
    {193, -10429, "", "Failed to open the key store file (%s). %s"},
    {194, -10429, "", "Failed key store file read. %s"},
    {195, -10429, "", "Failed key store file write. %s"},
    {196, -10429, "", "The key store password provided is incorrect. %s"},
    {197, -10429, "", "A password is required to open or create the key store. %s"},
    {198, -10429, "",
        "Weak key store password. The password must be at least eight characters long and "
        "contain at least one lower case character, one upper case character, and one number. "
        "%s"},
    {199, -10429, "", "Unknown key store file version. The key store could not be read. %s"},
    {200, -10429, "", "Key not found in key store. %s"},
    {201, -10429, "", "Key store file is invalid or corrupt (%d). %s"},
    {202, -10429, "", "Key store file is not owned by the current user. %s"},
    {203, -10429, "", "An unexpected key store error occured (%d). %s"},
    {204, -10429, "", "Altering of Column failed."},
    {205, -10429, "", "Altering of Column failed. %s"},
    {206, -10429, "", "Failed to load the crypto provider."},
    {207, -10429, "", "Failed to create cipher. %s"},
    {208, -10724, "", "Could not connect to a server of the requested siteType: %s"},
    {209, -10725, "", "You cannot specify siteType along with: %s"},
    {210, -10923, "",
        "Internal Error: BUG189280 Trailing blank not chopped as expected\n"
        "everCorvid: %d\n"
        "SQLMODE: %s\n"
        "setSqlMode#: %d\n"
        "conn.chop: %d\n"
        "tran.chop: %d\n"
        "init#: %d\n"
        "initial  connect at: %s\n"
        "last [re]connect at: %s\n"
        "disconnect at: %s\n"
        "lastCommErr at: %s \n"
        "conn.dfv: %d\n"
        "conn.prop.dfv: %s\n"
        "conn.prop.sqlmode: %s\n"
        "conn.prop.chop: %s\n"
        "7bit: %d\n"
        "param index: %d\n"
        "CESU8 bytes: %d\n"
        "str: %s\n"
        "hex:%s"},
    {211, -10924, "", "Request packet too large (more than PACKETSIZELIMIT)"},
    {212, -10429, "", "Failed to create a new Client Keypair version. %s"},
    {213, -10429, "", "Failed to create a new Column Encryption Key version. %s"},
    {214, -10925, "",
        "Internal Error: Failed adding parameter metadata with index %d to an internal table "
        "parameter map"},
    {215, -10926, "",
        "Internal Error: Received unexpected table parameter metadata with index %d while the "
        "feature is disabled"},
    {216, -10927, "", "Parameter %d is not a table parameter"},
    {217, -10928, "",
        "Support for table parameter is either not requested or not supported by the server"},
    {218, -10929, "",
        "Table parameter does not support %s; This is happening on metadata index %d, parameter "
        "index %d, column index %d"},
    {219, -10930, "",
        "Table parameter does not support %s; This is happening on metadata index %d, parameter "
        "index %d, column index %d, row index %d"},
};
// clang-format on

inline constexpr std::size_t RUNTIME_ERROR_ROWS = std::size(RUNTIME_ERROR_TABLE);

// The row of `index`, or row 0 ("Unknown error") when no row carries it.
constexpr const RuntimeErrorRow& findRuntimeError(std::int32_t index) noexcept {
  for (const RuntimeErrorRow& row : RUNTIME_ERROR_TABLE) {
    if (row.index == index) return row;
  }
  return RUNTIME_ERROR_TABLE[0];
}

}  // namespace ORVEX
