// The chief header of the connectivity library: every exported header,
// for applications that include the whole interface at once. Each of them
// can also be included alone; none includes anything but other exported
// headers and the standard library, and none of the library's inside
// (impl/) is part of the interface.
//
// An application takes a runtime (runtime_getters.h), builds an
// ORVEX_Environment on it, creates connections there and reads the outcome
// of every call in its return code and the item's error handle.
//
// The library orvex_public (interfaces/orvex/*.h) holds the library's exported interface, all that
// applications include (orvex.h includes every header, each includes only the others and the
// standard library): the types ORVEX_Retcode, ORVEX_HostType, ORVEX_SQLType,
// ORVEX_StringEncodingType, ORVEX_SQLMode, VersionIdRanges and the trace callback
// ORVEX::ExternalTraceCallback; the handles ORVEX_Environment, ORVEX_Connection,
// ORVEX_ConnectProperties, ORVEX_ClientInfo, ORVEX_ErrorHndl, the statement and result handles
// (orvex_statement.h, orvex_result_set.h, orvex_result_set_metadata.h, orvex_parameter_metadata.h,
// and the internal-table descriptors and handles of orvex_itab.h, defined by
// orvex_statement_interface), the values ORVEX_Xid, ORVEX_XidList, ORVEX_SQLWarning, ORVEX_LOB
// (defined by orvex_statement_interface), ORVEX_Profile, the unsupported shared-memory result
// ORVEX_ResultSetShm (orvex_result_set_shm.h, whole in its header), and the runtime getters
// ORVEX::GetClientRuntime and ORVEX::GetSingleThreadClientRuntime (runtime_getters.h), declared
// here and defined by orvex_interface and orvex_runtime.
#pragma once

#include "interfaces/orvex/external_trace_callback.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/orvex_client_info.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/orvex_itab.h"
#include "interfaces/orvex/orvex_lob.h"
#include "interfaces/orvex/orvex_parameter_metadata.h"
#include "interfaces/orvex/orvex_profile.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_result_set_metadata.h"
#include "interfaces/orvex/orvex_result_set_shm.h"
#include "interfaces/orvex/orvex_sql_mode.h"
#include "interfaces/orvex/orvex_sql_warning.h"
#include "interfaces/orvex/orvex_statement.h"
#include "interfaces/orvex/orvex_xid.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/runtime_getters.h"
#include "interfaces/orvex/sql_type.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "interfaces/orvex/version_id_ranges.h"
