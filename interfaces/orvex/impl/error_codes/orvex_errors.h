// The error definitions of the connectivity library (codes 200002 to
// 200611, names beginning ERR_ORVEX_). Codes between the listed ones are
// not defined.
//
// One getter per definition, named like it, in namespace ORVEX; each builds
// its record on first use, exactly once, and links it into the process-wide
// list of definitions (zqt/base/error_definition.h). Raise sites hand the
// record to the exception with their source file and line and add the
// parameters the template names ($filename$, $uri$, $file$, $sysrc$,
// $sysmsg$, $id$, $reason$, $nullindicator$). A parameter value lands in
// error texts and traces as given: a raise site that names a URI or another
// text built from connect properties masks the secrets in it first.
#pragma once

#include "zqt/base/error_definition.h"

namespace ORVEX {

// clang-format off
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_MISSING_FILE_PARAMETER,                  200002, "Capture Replay: missing CAPTUREREPLAYTESTNAME property")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_FILE_DNE,                                200003, "Capture Replay: file $filename$ does not exist")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL,                               200004, "Capture Replay: error reading binary files")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_WRITE_FAIL,                              200005, "Capture Replay: error writing binary files")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_SEND_PACKET_FAIL,                        200006, "Capture Replay: generated request packet is incorrect")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_BAD_STATE_ARG,                           200007, "Capture Replay: CAPTUREREPLAYSTATE must be one of: (capture, replay)")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_BUFFER_SIZE_FAIL,                        200008, "Capture Replay: Packet Size is larger than max buffer size")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_INVALID_COMMUNICATIONURI,                               200100, "Invalid communication URI: $uri$")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_SESSION_ALREADY_CONNECTED,                              200101, "Session already connected")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_SESSION_NOT_CONNECTED,                                  200102, "Session not connected")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_PROTOCOL_ERROR,                                         200104, "Protocol error")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION,                          200106, "Protocol error, invalid authentication packet")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_LOGON_CREDENTIAL_MISSING,                               200107, "Missing logon credential")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_REPLY_TOO_LARGE,                                        200108, "Server reply packet too large (more than PACKETSIZELIMIT)")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CONNECT_TIMEOUT,                                        200109, "Connect timeout")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CONNECT_NOT_CALDER_SERVER,                              200110, "Invalid connect reply (server may not be Tessan Calder)")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_PACKET_DECOMPRESS_FAILED,                               200111, "Internal error: packet decompression failed")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_INVALID_REQUESTPACKET,                                  200112, "Internal error: invalid request packet")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_TRACESHM_CANNOT_OPEN_FILE,                              200302, "Cannot open shared memory file $file$, rc=$sysrc$:$sysmsg$")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_TRACESHM_ALREADY_ATTACHED,                              200303, "Shared memory is already attached")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_TRANSACTION_STARTED_ON_OTHER_CONNECTION,                200501, "Write transaction already started on other connection")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_NO_TRANSACTION_STARTED,                                 200502, "Expected started transaction")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_NO_PRIMARY_CONNECTION_SET,                              200503, "No primary connection set")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_NO_XA_TRANSACTION_STARTED,                              200504, "Expected started distributed transaction")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CONNECTION_NOT_MEMBER_OF_TRANSACTION,                   200505, "Connection $id$ is not member of distributed transaction")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_CRYPTO_PROVIDER_NOT_INITIALIZED,                    200602, "Vaultcore Provider was not initialized because libtessancrypto was not found")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_TRANSLATOR_NOT_CREATED,                             200603, "Translator was not created due to inability to obtain associated Encryption Information")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_ALTER_TABLE_FAILED,                                 200604, "Error: $reason$")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_CEK_DECRYPT_FAILED,                                 200605, "$reason$")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY,      200606, "The provided Key is NULL or the incorrect size")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_IV,       200607, "The provided IV is NULL or the incorrect size")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_IV_NOT_SUPPORTED, 200608, "The provided IV is NULL or the incorrect size")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_INPUT,    200609, "The provided IV is NULL or the incorrect size")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_DATA_DECRYPTION_FAILED_BAD_PADDING,                 200610, "The final block was not properly padded")
ZQTC_ERROR_DEFINITION(ERR_ORVEX_CSE_DATA_DECRYPTION_FAILED_INVALID_NULL_INDICATOR,      200611, "Unexpected byte at null marker position: $nullindicator$")
// clang-format on

}  // namespace ORVEX
